#pragma once

#include <functional>

#include <QString>

#include "browser/browser_settings.h"
#include "platform/child_window.h"

namespace tagwright::platform {
class Dialogs;
class SettingsStore;
}  // namespace tagwright::platform

namespace tagwright::browser {

// What the preview command needs of the program around it.
struct PreviewServices {
  platform::ChildWindowRegistry& children;
  platform::Dialogs& dialogs;
  platform::SettingsStore& settings;
  // Save and Save As of the file commands on an editor window; true when the page was written.
  std::function<bool(platform::ChildWindow& editor)> save;
  std::function<bool(platform::ChildWindow& editor)> saveAs;
  // True when the page has nothing to save: its file holds what it shows.
  std::function<bool(platform::ChildWindow& editor)> upToDate;
  // The file of the page in an editor window; empty while the page is untitled.
  std::function<QString(platform::ChildWindow& editor)> filePath;
  std::function<void(const QString& address)> openBrowser;
};

// View > In Browser: saves the active page and shows it in a browser window: the first one
// whose address is that path, reloaded (or taken back to the page when a link led it away);
// with no page active, a browser on the start address. A page with nothing to save is shown
// without writing it (its file may be read-only); one whose save failed is not shown.
void showPreview(const PreviewServices& services);

}  // namespace tagwright::browser
