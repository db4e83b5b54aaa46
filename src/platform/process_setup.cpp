#include "platform/process_setup.h"

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "platform/app_info.h"
#include "platform/caret_blink.h"

namespace tagwright::platform {

void prepareProcess() {
  if (geteuid() == 0) {
    // The engine's sandbox cannot run as root; an ordinary user keeps it.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
      if (!flags.isEmpty()) flags += ' ';
      flags += "--no-sandbox";
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // Web views draw in software (browser/engine_setup), and nothing else draws through GL. The
  // web engine would still make a shared GL context, which loads the GL stack (some 50 MB
  // resident with a software driver) for nothing; without the window system's GL integration
  // it makes none.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
    qputenv("QT_XCB_GL_INTEGRATION", "none");
  // The engine, loaded after the application object exists, expects the application's shared
  // GL context to be there (an object, even one that cannot be made current).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void prepareApplication(QApplication& app) {
  app.setApplicationName(appTitle());
  app.setOrganizationName(appTitle());
  app.setApplicationVersion(QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor));
  app.setWindowIcon(QIcon(QStringLiteral(":/icons/tagwright.svg")));
  // So that the desktop matches the program's windows to its entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tagwright.Tagwright"));
  // The main window ends the process itself, after its shutdown sequence; a hidden About
  // dialog must not keep it alive, nor the splash closing end it.
  app.setQuitOnLastWindowClosed(false);

  // The windows were designed with these fonts; Liberation has metric-compatible faces.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));

  // Outside a desktop session there is no icon theme; Tango has every icon the toolbars use.
  QIcon::setFallbackThemeName(QStringLiteral("Tango"));

  CaretBlink::install(app);
}

}  // namespace tagwright::platform
