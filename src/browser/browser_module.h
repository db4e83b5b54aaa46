#pragma once

#include <QString>

namespace tagwright::browser {

struct BrowserServices;
struct PreviewServices;

// The browser's entry points for the layers above, as one table. The program itself does not
// link the browser: it loads it, and the web engine with it, when the first browser window
// opens, so that a session that never browses never pays for the engine (a fifth of the
// program's memory at start).
struct BrowserModule {
  // Opens a browser window at the address (see openBrowser in browser_window.h).
  void (*openBrowser)(const BrowserServices& services, const QString& address);
  // View > In Browser (see showPreview in preview.h).
  void (*showPreview)(const PreviewServices& services);
};

}  // namespace tagwright::browser

// What the loader looks up in the browser's library.
extern "C" const tagwright::browser::BrowserModule* tagwright_browser_module();
