// Stands in for a file manager in the end-to-end scenarios: a window that drags the files
// named on its command line, as a file manager drags its selection, through the window
// system's own drag and drop (XDND on X11). Says on its output how each drag ended.
//
//     drag_source <file>...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource final : public QLabel {
 public:
  explicit DragSource(QList<QUrl> urls)
      : QLabel(QStringLiteral("Drag me")), urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("Drag source"));
    setAlignment(Qt::AlignCenter);
    resize(200, 150);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance())
      return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("dropped %s\n", done == Qt::IgnoreAction ? "nowhere" : "and taken");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
  QPoint pressedAt_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& path : app.arguments().mid(1)) urls << QUrl::fromLocalFile(path);
  DragSource window(urls);
  window.show();
  return app.exec();
}
