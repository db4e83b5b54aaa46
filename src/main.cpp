#include <QApplication>

#include "app/startup.h"
#include "platform/process_setup.h"

int main(int argc, char* argv[]) {
  tagwright::platform::PrepareProcess();
  QApplication app(argc, argv);
  tagwright::platform::PrepareApplication(app);

  tagwright::app::Startup startup;
  startup.Begin();
  return app.exec();
}
