/*
 * Gives callers one table of functions that open a browser window, show a preview and find a
 * window's PreviewView. That view is a thin adapter: its calls go on to the window's
 * BrowserComponent or to that component's PreviewPointer.
 */
#include "browser/browser_module.h"

#include <QObject>

#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "browser/preview.h"
#include "browser/preview_pointer.h"

namespace tagwright::browser {

namespace {

constexpr char kPreviewViewName[] = "previewView";

// A browser window's view for the pointer, a child of the window.
class WindowPreviewView final : public QObject, public PreviewView {
 public:
  // The window, as parent, deletes this object; the name lets previewViewOf find it again.
  explicit WindowPreviewView(BrowserWindow& window) : QObject(&window), window_(window) {
    setObjectName(QLatin1String(kPreviewViewName));
  }

  bool shows(const QString& path) const override { return window_.webView().Shows(path); }
  void setLinked(bool linked) override { window_.webView().pointer().setLinked(linked); }
  void outline(int ordinal, const QByteArray& name, bool scroll) override {
    window_.webView().pointer().outline(ordinal, name, scroll);
  }
  void clearOutline() override { window_.webView().pointer().clear(); }
  void watch(QObject* context, std::function<void()> loaded,
             std::function<void(int, const QByteArray&)> clicked) override {
    // loaded also runs for loads that were stopped or failed. Both connections end with context,
    // and a second call adds to the first.
    BrowserComponent& view = window_.webView();
    QObject::connect(&view, &BrowserComponent::DownloadComplete, context, std::move(loaded));
    QObject::connect(&view.pointer(), &PreviewPointer::elementClicked, context,
                     std::move(clicked));
  }

 private:
  BrowserWindow& window_;
};

PreviewView* previewViewOf(platform::ChildWindow& child) {
  // A child window of another kind gives null, so callers must check.
  auto* window = dynamic_cast<BrowserWindow*>(&child);
  if (window == nullptr) return nullptr;
  QObject* view = window->findChild<QObject*>(QLatin1String(kPreviewViewName),
                                              Qt::FindDirectChildrenOnly);
  if (view == nullptr) return new WindowPreviewView(*window);
  // The cast is unchecked: no other direct child of the window may bear this name.
  return static_cast<WindowPreviewView*>(view);
}

}  // namespace

}  // namespace tagwright::browser

const tagwright::browser::BrowserModule* tagwright_browser_module() {
  using namespace tagwright::browser;
  // Built on the first call; later calls return the same address.
  static const BrowserModule module{
      [](const BrowserServices& services, const QString& address) {
        openBrowser(services, address);
      },
      [](const PreviewServices& services) { showPreview(services); },
      previewViewOf,
  };
  return &module;
}
