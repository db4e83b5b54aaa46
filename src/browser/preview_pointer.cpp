#include "browser/preview_pointer.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include "browser/local_pages.h"

namespace tagwright::browser {
namespace {

// Runs in the pointer's world as each top-level document of a local file is made, before any
// of the page's scripts. It keeps the elements the HTML parser made, in the order it made
// them: each insertion while the document loads is seen by a mutation observer, whose
// notices come in batches at the microtask checkpoints. The parser's batches come with no
// script running; what a script made while it ran (appendChild, document.write) is reported at
// the checkpoint that ends that script, while it is still the current script; and after the
// parse every insertion is a script's, and none is watched. A node the parser moved keeps its
// first place.
const char* const kPointerScript = R"JS((function () {
  'use strict';
  if (location.protocol !== 'tagwright-file:' && location.protocol !== 'file:') return;
  var parsed = [];
  var ordinals = new WeakMap();
  var scripted = new WeakSet();
  var parsing = true;
  var outlined = null;
  function take(element, byParser) {
    if (ordinals.has(element) || scripted.has(element)) return;
    if (byParser) {
      ordinals.set(element, parsed.length);
      parsed.push(element);
    } else {
      scripted.add(element);
    }
  }
  function takeTree(node, byParser) {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    take(node, byParser);
    var inside = node.getElementsByTagName('*');
    for (var i = 0; i < inside.length; ++i) take(inside[i], byParser);
  }
  function note(records) {
    var byParser = parsing && document.currentScript === null;
    for (var r = 0; r < records.length; ++r) {
      var added = records[r].addedNodes;
      for (var n = 0; n < added.length; ++n) takeTree(added[n], byParser);
    }
  }
  var observer = new MutationObserver(note);
  if (document.documentElement) takeTree(document.documentElement, true);
  observer.observe(document, {childList: true, subtree: true});
  document.addEventListener('readystatechange', function () {
    if (!parsing || document.readyState === 'loading') return;
    // What the parser inserted last, before any script hears that the parse is over. What
    // comes later is the scripts', which have no ordinals: nothing more to watch.
    note(observer.takeRecords());
    parsing = false;
    observer.disconnect();
  }, true);
  function onScreen(r) {
    return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  }
  function box(element) {
    var r = element.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  }
  function shown() {
    return outlined !== null && outlined.isConnected ? outlined : null;
  }
  globalThis.tagwrightPointer = Object.freeze({
    outline: function (ordinal, name, scroll) {
      var element = parsed[ordinal];
      outlined = element && element.isConnected && element.localName === name ? element : null;
      if (outlined === null) return null;
      // Off screen: into the middle of the view; partly shown: just far enough to be whole,
      // where it fits.
      var r = outlined.getBoundingClientRect();
      if (!scroll) {
        // Left where the user scrolled to.
      } else if (!onScreen(r))
        outlined.scrollIntoView({block: 'center', inline: 'nearest', behavior: 'instant'});
      else if (r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth)
        outlined.scrollIntoView({block: 'nearest', inline: 'nearest', behavior: 'instant'});
      return box(outlined);
    },
    box: function () {
      var element = shown();
      return element === null ? null : box(element);
    },
    clear: function () { outlined = null; },
    outlined: function () { return shown(); },
    at: function (x, y) {
      var element = document.elementFromPoint(x, y);
      while (element && !ordinals.has(element)) element = element.parentElement;
      return element ? [ordinals.get(element), element.localName] : null;
    }
  });
})())JS";

// A JavaScript string literal of the text, whatever it holds.
QString jsString(const QString& text) {
  QString literal = QStringLiteral("'");
  for (const QChar c : text)
    literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  return literal + QLatin1Char('\'');
}

}  // namespace

// A frame of kOutlineWidth pixels: the widget is masked to it, so that the page shows through
// and the mouse reaches the page everywhere.
class PreviewPointer::Overlay final : public QWidget {
 public:
  explicit Overlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Screen readers list every widget; this one says what it is rather than nothing.
    setAccessibleName(QStringLiteral("Outline of the element being edited"));
    hide();
  }

  void frame(const QRect& rect) {
    shown_ = rect;
    if (rect.isEmpty()) {
      hide();
      return;
    }
    setGeometry(rect);
    const QRect all(QPoint(0, 0), rect.size());
    setMask(QRegion(all).subtracted(QRegion(all.adjusted(kOutlineWidth, kOutlineWidth,
                                                         -kOutlineWidth, -kOutlineWidth))));
    // Above the view, which it was made after, and below the info bar.
    show();
  }

  const QRect& shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(26, 115, 232));
  }

 private:
  QRect shown_;
};

PreviewPointer::PreviewPointer(QWidget& component, QWebEngineView& view, QWebEnginePage& page)
    : QObject(&component), component_(component), view_(view), page_(page),
      overlay_(new Overlay(&component)) {
  QWebEngineScript script;
  script.setName(QStringLiteral("tagwright-pointer"));
  script.setWorldId(kPointerWorld);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(QString::fromLatin1(kPointerScript));
  page_.scripts().insert(script);

  // What the next page outlines is for its editor to say, once it has loaded: this one's
  // element may be no element there, or the page no editor's.
  connect(&page_, &QWebEnginePage::loadStarted, this, [this] {
    ordinal_ = -1;
    ++request_;
    overlay_->frame({});
  });
  connect(&page_, &QWebEnginePage::scrollPositionChanged, this, &PreviewPointer::follow);
  connect(&page_, &QWebEnginePage::contentsSizeChanged, this, &PreviewPointer::follow);
  // Clicks reach the surface the view draws on, which each renderer makes anew.
  view_.installEventFilter(this);
  for (QObject* child : view_.children())
    if (child->isWidgetType()) child->installEventFilter(this);
}

PreviewPointer::~PreviewPointer() = default;

bool PreviewPointer::showsLocalPage() const {
  const QUrl url = page_.url();
  return isLocalPageUrl(url) || url.isLocalFile();
}

void PreviewPointer::setLinked(bool linked) {
  linked_ = linked;
  if (!linked_) clear();
}

void PreviewPointer::outline(int ordinal, const QByteArray& name, bool scroll) {
  ordinal_ = ordinal;
  if (ordinal < 0 || !showsLocalPage()) {
    ordinal_ = -1;
    clear();
    return;
  }
  const int request = ++request_;
  std::weak_ptr<bool> alive = alive_;
  page_.runJavaScript(QStringLiteral("tagwrightPointer.outline(%1, %2, %3)")
                          .arg(ordinal)
                          .arg(jsString(QString::fromUtf8(name)))
                          .arg(scroll ? QStringLiteral("true") : QStringLiteral("false")),
                      kPointerWorld, [this, alive, request](const QVariant& box) {
                        if (!alive.expired() && request == request_) place(box);
                      });
}

void PreviewPointer::clear() {
  ordinal_ = -1;
  ++request_;
  if (showsLocalPage())
    page_.runJavaScript(QStringLiteral("tagwrightPointer.clear()"), kPointerWorld);
  if (!overlay_->shown().isEmpty()) {
    overlay_->frame({});
    emit outlineChanged();
  }
}

QRect PreviewPointer::outlineRect() const { return overlay_->shown(); }

QWidget& PreviewPointer::overlay() const { return *overlay_; }

void PreviewPointer::follow() {
  if (ordinal_ < 0 || !showsLocalPage()) return;
  const int request = ++request_;
  std::weak_ptr<bool> alive = alive_;
  page_.runJavaScript(QStringLiteral("tagwrightPointer.box()"), kPointerWorld,
                      [this, alive, request](const QVariant& box) {
                        if (!alive.expired() && request == request_) place(box);
                      });
}

void PreviewPointer::place(const QVariant& box) {
  const QVariantList values = box.toList();
  QRect rect;
  if (values.size() == 4) {
    // CSS pixels of the viewport, in the view's pixels; the outline goes round the box.
    const double zoom = page_.zoomFactor();
    const QRectF css(values[0].toDouble(), values[1].toDouble(), values[2].toDouble(),
                     values[3].toDouble());
    rect = QRectF(css.topLeft() * zoom, css.size() * zoom)
               .toAlignedRect()
               .adjusted(-kOutlineWidth, -kOutlineWidth, kOutlineWidth, kOutlineWidth)
               .intersected(view_.geometry());
    if (rect.width() <= 2 * kOutlineWidth || rect.height() <= 2 * kOutlineWidth) rect = {};
  }
  overlay_->frame(rect);
  emit outlineChanged();
}

bool PreviewPointer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (watched == &view_) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
      }
      break;
    case QEvent::Resize:
      if (watched == &view_) follow();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (watched == &view_) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier) ||
          !linked_ || !showsLocalPage())
        break;
      // The page never hears of this click: it is the pointer's alone.
      eatingClick_ = true;
      if (event->type() == QEvent::MouseButtonPress) clicked(mouse->position());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (watched != &view_ && eatingClick_ &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        eatingClick_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void PreviewPointer::clicked(QPointF at) {
  const double zoom = page_.zoomFactor();
  std::weak_ptr<bool> alive = alive_;
  page_.runJavaScript(QStringLiteral("tagwrightPointer.at(%1, %2)")
                          .arg(at.x() / zoom)
                          .arg(at.y() / zoom),
                      kPointerWorld, [this, alive](const QVariant& hit) {
                        if (alive.expired()) return;
                        const QVariantList values = hit.toList();
                        if (values.size() != 2) return;
                        emit elementClicked(values[0].toInt(), values[1].toString().toUtf8());
                      });
}

}  // namespace tagwright::browser
