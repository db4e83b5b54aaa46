#pragma once

#include <memory>

#include <QObject>

class QSessionManager;

namespace tagwright::platform {
class EndSignals;
class QtDialogs;
class SettingsStore;
}  // namespace tagwright::platform

namespace tagwright::app {

class MainWindow;
class SplashWindow;

// Start-up: the splash window first; when it closes, the main window is loaded and shown, and
// then the pages an earlier run left unsaved are offered. The process ends when the main
// window's shutdown sequence has run, or at a signal that ends it, once every recovery journal
// is up to date.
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
  void onEndSignal(int signalNumber);
  void onCommitData(QSessionManager& manager);

  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<platform::QtDialogs> dialogs_;
  platform::EndSignals* endSignals_ = nullptr;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<MainWindow> main_;
};

}  // namespace tagwright::app
