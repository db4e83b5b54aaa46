/*
 * Owns the settings store and dialogs the main window uses, and chains the windows: the splash's
 * closed signal creates the main window, whose shutDown signal quits the application.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"

namespace tagwright::app {

Startup::Startup()
    : settings_(std::make_unique<platform::IniSettingsStore>()),
      dialogs_(std::make_unique<platform::QtDialogs>()) {}

Startup::~Startup() = default;

void Startup::start() {
  splash_ = std::make_unique<SplashWindow>();
  connect(splash_.get(), &SplashWindow::closed, this, &Startup::showMainWindow);
  splash_->show();
}

void Startup::showMainWindow() {
  if (main_) return;
  main_ = std::make_unique<MainWindow>(*settings_, *dialogs_);
  dialogs_->setOwner(main_.get());
  // Queued, so quit runs from the event loop after the code emitting the signal has returned.
  connect(main_.get(), &MainWindow::shutDown, QCoreApplication::instance(), &QCoreApplication::quit,
          Qt::QueuedConnection);
  main_->show();
}

}  // namespace tagwright::app
