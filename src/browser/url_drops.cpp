/*
 * An event filter on the target sees its drag events first: those that qualify are accepted and
 * stopped here, the rest go on to the widget's own handling.
 */
#include "browser/url_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace tagwright::browser {

UrlDrops::UrlDrops(QWidget* target, Handler handler)
    : QObject(target), target_(target), handler_(std::move(handler)) {
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool UrlDrops::takes(const QDropEvent& event) const {
  if (!event.mimeData()->hasUrls() || event.mimeData()->urls().isEmpty()) return false;
  const auto* source = qobject_cast<const QWidget*>(event.source());
  // Null when the drag began in another program; isAncestorOf is false for the widget itself,
  // hence the separate comparison.
  return source == nullptr || (source != target_ && !target_->isAncestorOf(source));
}

bool UrlDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != target_ ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return false;
  // Enter and move events derive from QDropEvent, so the cast holds for all three types.
  auto* drop = static_cast<QDropEvent*>(event);
  if (!takes(*drop)) return false;
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    const QUrl url = drop->mimeData()->urls().constFirst();
    // The URL is copied because the event is gone by then; with this as context, destruction
    // cancels the call.
    QTimer::singleShot(0, this, [this, url] { handler_(url); });
  }
  return true;
}

}  // namespace tagwright::browser
