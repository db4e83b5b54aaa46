/*
 * Prepares the process before QApplication exists, then starts the program and runs the event
 * loop.
 */
#include <QApplication>

#include "app/startup.h"
#include "platform/process_setup.h"

int main(int argc, char* argv[]) {
  tagwright::platform::prepareProcess();
  QApplication app(argc, argv);
  tagwright::platform::prepareApplication(app);

  tagwright::app::Startup startup;
  startup.start();
  return app.exec();
}
