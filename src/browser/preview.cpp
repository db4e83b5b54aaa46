#include "browser/preview.h"

#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "platform/app_info.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"

namespace tagwright::browser {

void showPreview(const PreviewServices& services) {
  platform::ChildWindow* active = services.children.activeChild();
  if (active == nullptr || active->kind() == platform::WindowKind::Browser) {
    services.openBrowser(startAddress(services.settings));
    return;
  }
  if (services.filePath(*active).isEmpty()) {
    // Whatever made Save As fail, the page has no file a browser could show.
    if (!services.saveAs(*active)) {
      platform::showMessage(services.dialogs, QStringLiteral("File must be saved first"),
                            platform::MessageButtons::OK, platform::MessageIcon::None);
      return;
    }
  } else if (!services.upToDate(*active) && !services.save(*active)) {
    // The failure was reported; the browser would show the file as it was before, as if saved.
    return;
  }
  const QString path = services.filePath(*active);
  if (platform::ChildWindow* shown = services.children.findBrowser(path)) {
    services.children.activate(shown);
    if (auto* window = dynamic_cast<BrowserWindow*>(shown)) {
      BrowserComponent& view = window->webView();
      // After a link was followed in it, the window shows another page: back to this one.
      if (view.Shows(path))
        view.Refresh();
      else
        view.Navigate(path);
    }
    return;
  }
  services.openBrowser(path);
}

}  // namespace tagwright::browser
