#include "browser/browser_module.h"

#include "browser/browser_window.h"
#include "browser/preview.h"

const tagwright::browser::BrowserModule* tagwright_browser_module() {
  using namespace tagwright::browser;
  static const BrowserModule module{
      [](const BrowserServices& services, const QString& address) {
        openBrowser(services, address);
      },
      [](const PreviewServices& services) { showPreview(services); },
  };
  return &module;
}
