#include "browser/engine_setup.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "browser/local_pages.h"

namespace tagwright::browser {

void prepareEngine() {
  static const bool prepared = [] {
    // The web views draw through Qt Quick. On its default OpenGL backend, the first web view
    // turns the whole main window into a GL-composited surface: Qt recreates the window (a new
    // window id, the activation lost), every later repaint of a caret or the clock redraws the
    // window entire, and the GL stack is loaded for the shared context. Drawn in software, a
    // web view is one more raster widget; the engine composites its pages in software too.
    // Qt Quick reads this when it makes its first window, which the first web view does.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    registerLocalScheme();
    return true;
  }();
  (void)prepared;
}

}  // namespace tagwright::browser
