#pragma once

#include <functional>

#include <QObject>
#include <QUrl>

class QDropEvent;
class QWidget;

namespace tagwright::browser {

// Makes a widget take the links and files dropped on it from outside it (a file manager,
// another program, another window), in place of what it would do with them itself; a drag that
// starts inside the widget (a link dragged within its page) is left to the widget. The handler
// gets the first link of a drop once the drop is over: the program the drag came from waits
// for its end.
class UrlDrops final : public QObject {
 public:
  using Handler = std::function<void(const QUrl& url)>;
  UrlDrops(QWidget* target, Handler handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool takes(const QDropEvent& event) const;

  QWidget* target_;
  Handler handler_;
};

}  // namespace tagwright::browser
