/*
 * Shows the page's outline as a filterable list laid over the editor and moves the caret to the
 * entry chosen. open() turns the parsed document into rows for the model, each with the offset of
 * its start tag, and selects the one around the caret. Typing in the filter narrows the model,
 * while the event filter passes the keys that move the selection on to the view. Enter or a click
 * ends in go(), which closes the list and scrolls to the element. A change to the text closes an
 * open list.
 */
#include "editor/outline_list.h"

#include <algorithm>
#include <vector>

#include <QAbstractListModel>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "markup/outline.h"

namespace tagwright::documents {
namespace {

// The list's size over the editor: this many rows, this wide at most, and clear of its edges.
constexpr int kRows = 14;
// An upper bound: place() makes the list narrower in a narrow editor.
constexpr int kWidestPixels = 640;
constexpr int kMarginPixels = 8;
// How far each level of nesting is indented.
constexpr int kIndentPixels = 14;

// Other modifier flags, such as the keypad's, are masked out, but the four tested must be exactly
// Ctrl and Shift.
bool isOutlineKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
  return event->key() == Qt::Key_O && mods == (Qt::ControlModifier | Qt::ShiftModifier);
}

// Rows indented by their depth, the selection across the whole row.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QWidget* view = option.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    // The panel is drawn over the full rectangle first; the contents follow in a copy of the
    // option whose left edge is moved in. A depth of 2 moves it 28 pixels.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() +
                          index.data(OutlineList::kDepthRole).toInt() * kIndentPixels);
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

}  // namespace

// The entries of an outline, those that match what is typed.
class OutlineModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  struct Row {
    QString entry;    // the element and its text
    QString flag;     // why it is flagged, or empty
    QString text;     // what the row shows: the entry, then why it is flagged (after a sign of
                      // its own: a heading's text may hold a dash)
    long offset = 0;  // where its start tag is
    int depth = 0;
  };

  // Starts with every row shown. The reset drops the view's current index, so whoever calls this
  // or filter() has to select a row afterwards.
  void setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    shown_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) shown_[i] = int(i);
    endResetModel();
  }

  // Goes through all of rows_ each time, so deleting a character brings rows back. The text
  // searched includes the flag, so typing part of a warning finds the entries that have it.
  void filter(const QString& typed) {
    beginResetModel();
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (typed.isEmpty() || rows_[i].text.contains(typed, Qt::CaseInsensitive))
        shown_.push_back(int(i));
    endResetModel();
  }

  // The last row shown whose start tag is at or before the offset.
  int rowAt(long offset) const {
    // Needs the offsets in ascending order, which shown_ keeps if rows_ has it. With offsets 10,
    // 50 and 90, an offset of 60 finds the third entry and gives row 1; an offset of 5 finds the
    // first and is held at row 0. An empty list gives 0 too, so the caller checks the count first.
    const auto after =
        std::upper_bound(shown_.begin(), shown_.end(), offset,
                         [this](long at, int row) { return at < rows_[std::size_t(row)].offset; });
    return std::max(0, int(after - shown_.begin()) - 1);
  }

  int rowCount(const QModelIndex& parent) const override {
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(shown_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    // The view's row numbers count only the rows shown; shown_ leads from them to the full list.
    const Row& row = rows_[std::size_t(shown_[std::size_t(index.row())])];
    switch (role) {
      case Qt::DisplayRole: return row.text;
      case Qt::AccessibleTextRole:
        // Says the warning in words, where the visible text has a sign.
        return row.flag.isEmpty() ? row.entry : row.entry + tr(", warning: ") + row.flag;
      case Qt::ToolTipRole:
      case Qt::AccessibleDescriptionRole:
        return row.flag.isEmpty() ? QVariant() : QVariant(row.flag);
      case Qt::DecorationRole:
        if (row.flag.isEmpty()) return {};
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      case OutlineList::kOffsetRole: return qlonglong(row.offset);
      case OutlineList::kDepthRole: return row.depth;
      case OutlineList::kFlagRole: return row.flag;
      default: return {};
    }
  }

 private:
  std::vector<Row> rows_;
  std::vector<int> shown_;  // indices into rows_, in order
};

OutlineList::OutlineList(QsciScintilla& editor)
    : QFrame(&editor),
      editor_(editor),
      filterEdit_(new QLineEdit(this)),
      pageFlag_(new QLabel(this)),
      view_(new QListView(this)),
      model_(new OutlineModel(this)) {
  setObjectName(QStringLiteral("fraOutline"));
  setAccessibleName(tr("Outline"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  setAutoFillBackground(true);
  // Hidden explicitly, or the frame would appear together with the editor it is a child of.
  hide();

  filterEdit_->setObjectName(QStringLiteral("txtOutlineFilter"));
  filterEdit_->setAccessibleName(tr("Filter the outline"));
  filterEdit_->setPlaceholderText(tr("Type to filter the outline"));
  filterEdit_->installEventFilter(this);

  pageFlag_->setObjectName(QStringLiteral("lblOutlineFlag"));
  // Plain text, so that an element name in angle brackets is shown and not read as markup.
  pageFlag_->setTextFormat(Qt::PlainText);

  view_->setObjectName(QStringLiteral("lstOutline"));
  view_->setAccessibleName(tr("Outline"));
  view_->setModel(model_);
  // The view does not take ownership of its delegate; having the view as parent is what deletes
  // it.
  view_->setItemDelegate(new IndentDelegate(view_));
  // Lets the view measure one row for them all; place() likewise sizes the list from row 0.
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTextElideMode(Qt::ElideRight);
  const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  view_->setIconSize(QSize(icon, icon));
  // The keys stay in the filter, which hands the list its moves.
  view_->setFocusPolicy(Qt::NoFocus);
  connect(view_, &QListView::clicked, this, &OutlineList::go);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(filterEdit_);
  layout->addWidget(pageFlag_);
  layout->addWidget(view_);
  setFocusProxy(filterEdit_);

  connect(filterEdit_, &QLineEdit::textChanged, this, &OutlineList::filter);
  editor_.installEventFilter(this);
  // The offsets are those of the text the list was made from.
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            // Only insertions and deletions move offsets; notices of styling or markers leave the
            // list open.
            if (isVisible() && (type & (QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                        QsciScintillaBase::SC_MOD_BEFOREDELETE)))
              dismiss();
          });
}

void OutlineList::open() {
  // A completion list or call tip still open would compete with the outline for the same space.
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
  editor_.SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::IncrementalParse& parse = markup.parse();
  const markup::Outline outline = markup::outlineOf(markup.text(), parse.document());
  std::vector<OutlineModel::Row> rows;
  rows.reserve(outline.entries.size());
  for (const markup::OutlineEntry& entry : outline.entries) {
    OutlineModel::Row row;
    row.entry = markup::outlineEntryText(entry);
    row.flag = markup::outlineFlagText(entry);
    row.text = row.flag.isEmpty() ? row.entry : row.entry + QStringLiteral("  \u26A0 ") + row.flag;
    row.offset = long(entry.offset);
    row.depth = entry.depth;
    rows.push_back(std::move(row));
  }
  model_->setRows(std::move(rows));
  const QString pageFlag = outline.hasH1 ? QString() : markup::outlineNoH1Text();
  pageFlag_->setText(pageFlag.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + pageFlag);
  pageFlag_->setAccessibleName(pageFlag.isEmpty() ? QString() : tr("Warning: ") + pageFlag);
  pageFlag_->setVisible(!pageFlag.isEmpty());
  // The focus is in the filter, so the page's warning is attached there as well for assistive
  // technology.
  filterEdit_->setAccessibleDescription(pageFlag.isEmpty() ? QString()
                                                           : tr("Warning: ") + pageFlag);
  {
    // setRows() already shows every row, so clearing the old text need not run filter() as well.
    const QSignalBlocker quiet(filterEdit_);
    filterEdit_->clear();
  }
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  // Opens at the element the caret is in or after, so the list begins where the user is working.
  if (model_->rowCount(QModelIndex()) > 0) {
    const QModelIndex current = model_->index(model_->rowAt(caret));
    view_->setCurrentIndex(current);
    view_->scrollTo(current, QAbstractItemView::PositionAtCenter);
  }
  // Placed before it is shown, so it does not appear first with its old geometry.
  place();
  show();
  raise();
  filterEdit_->setFocus(Qt::ShortcutFocusReason);
}

void OutlineList::place() {
  const QRect area = editor_.viewport()->geometry();
  // In an area 1000 pixels wide the list is 640 wide and starts 180 in; in one of 400 it is 384
  // wide and starts 8 in. An area narrower than both margins gives a negative width, which is
  // raised to 0 below.
  const int width = std::min(kWidestPixels, area.width() - 2 * kMarginPixels);
  // An empty list has no row to measure and hints -1; the font's height then stands in.
  const int rowHeight = std::max(view_->sizeHintForRow(0), fontMetrics().height());
  const int listHeight = kRows * rowHeight + 2 * view_->frameWidth();
  // The fixed numbers are the layout's: 4 for the spacing between widgets, 8 for the top and
  // bottom margins. isVisibleTo() is asked because open() calls this while the frame is still
  // hidden, when isVisible() would be false for the label.
  const int wanted = listHeight + filterEdit_->sizeHint().height() +
                     (pageFlag_->isVisibleTo(this) ? pageFlag_->sizeHint().height() + 4 : 0) + 4 +
                     8 + 2 * frameWidth();
  const int height = std::min(wanted, area.height() - 2 * kMarginPixels);
  setGeometry(area.left() + (area.width() - width) / 2, area.top() + kMarginPixels,
              std::max(width, 0), std::max(height, 0));
}

void OutlineList::filter(const QString& typed) {
  model_->filter(typed);
  // The first match becomes current, so Enter goes to it at once. With no match the index stays
  // invalid and go() does nothing.
  if (model_->rowCount(QModelIndex()) > 0) view_->setCurrentIndex(model_->index(0));
}

void OutlineList::go(const QModelIndex& index) {
  if (!index.isValid()) return;
  const long offset = long(index.data(kOffsetRole).toLongLong());
  dismiss();
  const long line = long(editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, offset));
  // Comes before the lines are counted, since opening a fold changes how many are displayed.
  editor_.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
  const long first = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
  const long onScreen = long(editor_.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
  const long shown = long(editor_.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line));
  // Off screen, the element comes to a third of the way down, with what is around it.
  if (shown < first || shown >= first + onScreen)
    editor_.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                          std::max(0L, shown - onScreen / 3));
  editor_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, offset);
}

void OutlineList::dismiss() {
  if (!isVisible()) return;
  // Asked before hide(), which takes the focus away. The editor gets it back only if the filter
  // had it, so a list closed by a text change does not pull the focus from another widget.
  const bool hadFocus = filterEdit_->hasFocus();
  hide();
  if (hadFocus) editor_.setFocus(Qt::OtherFocusReason);
}

bool OutlineList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &editor_) {
    // The key wins over any shortcut of the window, as the editor's own keys do.
    if (event->type() == QEvent::ShortcutOverride && isOutlineKey(static_cast<QKeyEvent*>(event))) {
      // Accepting the override makes Qt deliver the key as an ordinary key press, which the next
      // branch takes.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress && isOutlineKey(static_cast<QKeyEvent*>(event))) {
      open();
      return true;
    }
    if (event->type() == QEvent::Resize && isVisible()) place();
    return false;
  }
  if (watched != filterEdit_) return false;
  if (event->type() == QEvent::FocusOut) {
    // Gone elsewhere in the window: the list goes. Another window in front leaves it open.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Uses hide() and not dismiss(), because the focus has already gone where the user wanted it.
    // A popup, such as the filter's context menu, leaves the list open.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) hide();
    return false;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Escape and Enter are the list's, whatever the window makes of them.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
        isOutlineKey(static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Escape: dismiss(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: go(view_->currentIndex()); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    // The view never takes the focus, so the key is sent to it directly and the filter keeps its
    // text cursor.
    case Qt::Key_PageDown: QApplication::sendEvent(view_, key); return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      // Without Ctrl these keys move within the typed text; with it they move the list.
      if (!(key->modifiers() & Qt::ControlModifier)) return false;
      QApplication::sendEvent(view_, key);
      return true;
    default:
      if (isOutlineKey(key)) {
        // Pressed again, the shortcut selects the typed text, so the next character starts a new
        // filter.
        filterEdit_->selectAll();
        return true;
      }
      return false;
  }
}

}  // namespace tagwright::documents

#include "outline_list.moc"
