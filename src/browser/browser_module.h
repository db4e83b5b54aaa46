#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QObject;

namespace tagwright::platform {
class ChildWindow;
}

namespace tagwright::browser {

struct BrowserServices;
struct PreviewServices;

// What the program sees of a browser window for pointing at the element being edited (see
// PreviewPointer): called through its virtual functions, so that it needs nothing linked.
class PreviewView {
 public:
  virtual ~PreviewView() = default;
  // Whether the window shows the local file at the path.
  virtual bool shows(const QString& path) const = 0;
  // Whether the window's page belongs to an editor window, which its Ctrl+click goes to.
  virtual void setLinked(bool linked) = 0;
  // Outlines the ordinal-th element (counted in document order from 0) named so, scrolled into
  // view when `scroll` says so and it is off screen; clears it.
  virtual void outline(int ordinal, const QByteArray& name, bool scroll) = 0;
  virtual void clearOutline() = 0;
  // Calls `loaded` whenever the window has shown a page, and `clicked` with the element of each
  // Ctrl+click, while `context` lives.
  virtual void watch(QObject* context, std::function<void()> loaded,
                     std::function<void(int ordinal, const QByteArray& name)> clicked) = 0;
};

// The browser's entry points for the layers above, as one table. The program itself does not
// link the browser: it loads it, and the web engine with it, when the first browser window
// opens, so that a session that never browses never pays for the engine (a fifth of the
// program's memory at start).
struct BrowserModule {
  // Opens a browser window at the address (see openBrowser in browser_window.h).
  void (*openBrowser)(const BrowserServices& services, const QString& address);
  // View > In Browser (see showPreview in preview.h).
  void (*showPreview)(const PreviewServices& services);
  // The browser window's view for the pointer, which the window owns; null for a child window
  // that is not a browser window.
  PreviewView* (*previewViewOf)(platform::ChildWindow& child);
};

}  // namespace tagwright::browser

// What the loader looks up in the browser's library.
extern "C" const tagwright::browser::BrowserModule* tagwright_browser_module();
