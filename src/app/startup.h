#pragma once

#include <memory>

#include <QObject>

namespace tagwright::platform {
class QtDialogs;
class SettingsStore;
}  // namespace tagwright::platform

namespace tagwright::app {

class MainWindow;
class SplashWindow;

// Start-up: the splash window first; when it closes, the main window is loaded and shown.
// The process ends when the main window's shutdown sequence has run.
class Startup final : public QObject {
  Q_OBJECT

 public:
  Startup();
  ~Startup() override;

  void start();
  SplashWindow* splashWindow() const { return splash_.get(); }
  MainWindow* mainWindow() const { return main_.get(); }

 private:
  void showMainWindow();

  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<platform::QtDialogs> dialogs_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<MainWindow> main_;
};

}  // namespace tagwright::app
