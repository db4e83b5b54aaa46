#pragma once

#include <functional>

#include "editor/reference_site.h"
#include "platform/child_window.h"
#include "platform/dialogs.h"

namespace tagwright::documents {
class FileCommands;
}

namespace tagwright::app {

// Opens what a reference in a page names, as the program opens files: a page in code view
// (the window that shows it already, if one does), a style sheet or a script in an editor
// window, anything else (an image, a folder, a web address) in a browser window. A file that
// is not there is made, empty, when the user says so.
class ReferenceOpening final : public documents::ReferenceSite {
 public:
  ReferenceOpening(platform::ChildWindowRegistry& children, platform::Dialogs& dialogs,
                   documents::FileCommands& files, std::function<void(const QString&)> openBrowser);

  QStringList openPages() const override;
  std::optional<QByteArray> openPageText(const QString& path) const override;
  void openReference(const QUrl& target) override;

 private:
  platform::ChildWindowRegistry& children_;
  platform::Dialogs& dialogs_;
  documents::FileCommands& files_;
  std::function<void(const QString&)> openBrowser_;
};

}  // namespace tagwright::app
