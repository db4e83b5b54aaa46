#include "app/startup.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include "app/main_window.h"
#include "app/recovery.h"
#include "app/splash_window.h"
#include "documents/pages/journal_folder.h"
#include "platform/dialogs.h"
#include "platform/end_signals.h"
#include "platform/settings_store.h"

namespace tagwright::app {

Startup::Startup()
    : settings_(std::make_unique<platform::IniSettingsStore>()),
      dialogs_(std::make_unique<platform::QtDialogs>()) {}

Startup::~Startup() = default;

void Startup::start() {
  endSignals_ = new platform::EndSignals(this);
  connect(endSignals_, &platform::EndSignals::received, this, &Startup::onEndSignal);
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &Startup::onCommitData,
          Qt::DirectConnection);
  splash_ = std::make_unique<SplashWindow>();
  connect(splash_.get(), &SplashWindow::closed, this, &Startup::showMainWindow);
  splash_->show();
}

void Startup::showMainWindow() {
  if (main_) return;
  main_ = std::make_unique<MainWindow>(*settings_, *dialogs_);
  dialogs_->setOwner(main_.get());
  connect(main_.get(), &MainWindow::shutDown, qGuiApp, &QCoreApplication::quit,
          Qt::QueuedConnection);
  main_->show();
  QTimer::singleShot(0, main_.get(), [this] { offerRecovery(*main_); });
}

void Startup::onEndSignal(int signalNumber) {
  // The session or the terminal is ending the program: what was typed is kept for the next
  // start, and nothing else is done (no question could be answered now).
  if (main_) {
    main_->journals()->flushAll();
    main_->journals()->keepJournals();
  }
  platform::EndSignals::endNow(signalNumber);
}

void Startup::onCommitData(QSessionManager& manager) {
  if (!main_) return;
  main_->journals()->flushAll();
  // Where the session manager lets the program ask, the session's end closes it as Exit does,
  // each modified page asking first; a Cancel there cancels the end of the session.
  if (manager.allowsInteraction()) {
    const bool closed = main_->close();
    manager.release();
    if (!closed) manager.cancel();
  }
}

}  // namespace tagwright::app
