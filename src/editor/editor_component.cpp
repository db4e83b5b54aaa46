#include "editor/editor_component.h"

#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include "editor/background_styling.h"
#include "editor/editor_dialogs.h"
#include "editor/help_marks.h"
#include "editor/html_checker.h"
#include "editor/html_completion.h"
#include "editor/html_lexer.h"
#include "editor/tag_highlight.h"
#include "platform/deferred_work.h"
#include "platform/keyboard_indicators.h"
#include "platform/twips.h"

namespace tagwright::documents {
namespace {

// The error number of a failed print job: a printer error.
constexpr int kPrinterErrorNumber = 482;
// Page margins of a print, on every side.
constexpr qreal kPrintMarginMm = 15;
constexpr int kTabWidth = 4;
constexpr double kLeftMarginWidthTwips = 240;
constexpr int kDividerMarginWidthPixels = 1;
constexpr int kPositionCacheEntries = 65536;

// Whether the clipboard holds text, kept from the clipboard's change signal so that asking
// costs nothing: on X11 looking at the clipboard is a round trip to the owner.
bool clipboardHasText = false;

void watchClipboard() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto update = [clipboard] {
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    clipboardHasText = data != nullptr && data->hasText();
  };
  QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, update);
  update();
}

// For a benchmark that waits for everything a key sets off: the check is put off from a change
// of the text until its marks are shown.
void reportCheck(QsciScintilla& text, HtmlChecker& checker) {
  if (!platform::DeferredWork::reported()) return;
  QObject::connect(&text, &QsciScintillaBase::SCN_MODIFIED, &checker,
                   [&checker](int, int type, const char*, int, int, int, int, int, int, int) {
                     if (type & (QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                 QsciScintillaBase::SC_MOD_BEFOREDELETE))
                       platform::DeferredWork::set(&checker, true);
                   });
  QObject::connect(&checker, &HtmlChecker::marked, &checker,
                   [&checker] { platform::DeferredWork::set(&checker, false); });
  const void* owner = &checker;
  QObject::connect(&checker, &QObject::destroyed,
                   [owner] { platform::DeferredWork::set(owner, false); });
}

// The keys the editor answers itself, besides QScintilla's editing keys.
enum class KeyAction {
  None,
  Find,
  FindNext,
  FindPrevious,
  Replace,
  GoToLine,
  ToggleBookmark,
  NextBookmark,
  PreviousBookmark
};

KeyAction actionForKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                            Qt::MetaModifier);
  switch (event->key()) {
    case Qt::Key_F:
      return mods == Qt::ControlModifier ? KeyAction::Find : KeyAction::None;
    case Qt::Key_H:
      return mods == Qt::ControlModifier ? KeyAction::Replace : KeyAction::None;
    case Qt::Key_G:
      return mods == Qt::ControlModifier ? KeyAction::GoToLine : KeyAction::None;
    case Qt::Key_F3:
      if (mods == Qt::NoModifier) return KeyAction::FindNext;
      return mods == Qt::ShiftModifier ? KeyAction::FindPrevious : KeyAction::None;
    case Qt::Key_F2:
      if (mods == Qt::ControlModifier) return KeyAction::ToggleBookmark;
      if (mods == Qt::NoModifier) return KeyAction::NextBookmark;
      return mods == Qt::ShiftModifier ? KeyAction::PreviousBookmark : KeyAction::None;
    default:
      return KeyAction::None;
  }
}

// What an input method is shown around the caret: its line, at most this many characters
// either side (QScintilla hands over the whole paragraph, which in a page without blank lines
// is the whole text, on every key).
constexpr int kInputMethodContext = 1000;

bool isBracket(int c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

// The QScintilla editor inside the component. It takes the component's own keys before
// QScintilla sees them, and answers input methods with less than QScintilla would.
class SourceEdit final : public QsciScintilla {
  Q_OBJECT

 public:
  explicit SourceEdit(EditorComponent& component)
      : QsciScintilla(&component), component_(component) {}

  // What an input method is told about the text: the caret's line (a window of it around the
  // caret when the line is very long), not the whole paragraph.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void newLineKeepingIndent(QKeyEvent* event);

  EditorComponent& component_;
};

namespace {

// QScintilla's accessibility support counts the characters from the start of the text up to
// the caret on every edit and every caret move, which makes typing near the end of a large page
// take a tenth of a second per key. Unless assistive technology is running when an editor is
// made, it gets Qt's plain widget interface instead, and the edit notifications that feed
// QScintilla's counting are not asked for.
bool useFullAccessibility() { return QAccessible::isActive(); }

QAccessibleInterface* editorAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(SourceEdit::staticMetaObject.className()) ||
      object == nullptr || !object->isWidgetType() || useFullAccessibility())
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

void installEditorAccessible() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(editorAccessible);
}

}  // namespace

EditorComponent::EditorComponent(QWidget* parent) : EditorComponent(nullptr, parent) {}

EditorComponent::EditorComponent(Page& page, QWidget* parent) : EditorComponent(&page, parent) {}

EditorComponent::EditorComponent(Page* page, QWidget* parent)
    : QWidget(parent),
      text_(new SourceEdit(*this)),
      lexer_(new HtmlLexer(this)),
      styles_(*text_, *lexer_),
      search_(*text_),
      ownPage_(page == nullptr ? std::make_unique<Page>() : nullptr),
      page_(page == nullptr ? ownPage_.get() : page) {
  setObjectName(QStringLiteral("cmxHTML"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  setFocusProxy(text_);

  QsciScintilla& text = *text_;
  text.setUtf8(true);
  lexer_->setDefaultFont(styles_.baseFont());
  text.setLexer(lexer_);
  // Folding levels cost time on every restyle and no margin shows them.
  text.SendScintilla(QsciScintilla::SCI_SETPROPERTY, "fold", "0");
  text.setTabWidth(kTabWidth);

  // Large pages: keep the layout of the visible lines. The editor colours what it shows; the
  // rest is coloured in idle time, and after an edit only as far as the edit changes colours.
  // The horizontal scroll bar follows the widest line shown so far instead of a fixed width.
  text.SendScintilla(QsciScintilla::SCI_SETLAYOUTCACHE, QsciScintilla::SC_CACHE_PAGE);
  text.SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1UL);
  text.SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  styling_ = new BackgroundStyling(text);
  // Minified pages are one long line, laid out again on every key; measured pieces of text
  // are kept for reuse, far more of them than QScintilla keeps by default.
  text.SendScintilla(QsciScintilla::SCI_SETPOSITIONCACHE,
                     static_cast<unsigned long>(kPositionCacheEntries));

  // Margins, left to right: bookmarks, line numbers, a one-pixel divider line.
  text.setMarginType(kLeftMargin, QsciScintilla::SymbolMarginColor);
  text.setMarginWidth(kLeftMargin, platform::twipsToPixelsX(kLeftMarginWidthTwips));
  text.setMarginMarkerMask(kLeftMargin, 1 << kBookmarkMarker);
  text.setMarginSensitivity(kLeftMargin, true);
  text.setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
  text.setMarginLineNumbers(kLineNumberMargin, true);
  text.setMarginMarkerMask(kLineNumberMargin, 0);
  text.setMarginType(kDividerMargin, QsciScintilla::SymbolMarginColor);
  text.setMarginWidth(kDividerMargin, kDividerMarginWidthPixels);
  text.setMarginMarkerMask(kDividerMargin, 0);
  for (int margin = kDividerMargin + 1; margin < text.margins(); ++margin) {
    text.setMarginWidth(margin, 0);
    text.setMarginMarkerMask(margin, 0);
  }
  // The divider and highlight markers take their colour items; nothing places them yet.
  text.markerDefine(QsciScintilla::Bookmark, kBookmarkMarker);
  text.markerDefine(QsciScintilla::Underline, kDividerMarker);
  text.markerDefine(QsciScintilla::Background, kHighlightMarker);

  styles_.applyAll();

  // The Insert key belongs to the program: it flips one insert/overtype mode for every editor
  // and the status bar, so QScintilla must not flip its own.
  for (QsciCommand* command : text.standardCommands()->commands()) {
    if (command->key() == Qt::Key_Insert) command->setKey(0);
    if (command->alternateKey() == Qt::Key_Insert) command->setAlternateKey(0);
  }
  followInsertMode();
  connect(&platform::KeyboardIndicators::instance(), &platform::KeyboardIndicators::changed, this,
          &EditorComponent::followInsertMode);

  watchClipboard();

  // The caret blinks as the application's text fields do, and rests with them (a period of 0
  // shows it without blinking).
  connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, text_,
          [this](int flashTime) {
            text_->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD,
                                 static_cast<unsigned long>(qMax(0, flashTime / 2)));
          });

  // The change notification comes from Scintilla's notice that text is about to go in or out;
  // the notices after the change are asked for only where the accessibility support needs them.
  installEditorAccessible();
  const bool fullAccessibility = useFullAccessibility();
  if (!fullAccessibility)
    text.SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK,
                       static_cast<unsigned long>(QsciScintilla::SC_MOD_BEFOREINSERT |
                                                  QsciScintilla::SC_MOD_BEFOREDELETE));
  connect(text_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this, fullAccessibility](int position, int type, const char*, int length, int, int,
                                    int, int, int, int) {
            if (!(type & (QsciScintilla::SC_MOD_BEFOREINSERT | QsciScintilla::SC_MOD_BEFOREDELETE)))
              return;
            if (editHook_) {
              FlushEditHook();
              if (type & QsciScintilla::SC_MOD_BEFOREINSERT) {
                unreportedAt_ = position;
                unreportedLength_ = length;
              } else {
                editHook_(position, length, {});
              }
            }
            emit Change();
            // QScintilla's own signal comes only from the notices not asked for.
            if (!fullAccessibility) emit text_->textChanged();
          });
  connect(text_, &QsciScintillaBase::SCN_URIDROPPED, this, &EditorComponent::urlDropped);
  connect(text_, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
    FlushEditHook();
    emit SavePointReached();
  });
  connect(text_, &QsciScintilla::textChanged, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintilla::selectionChanged, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintilla::copyAvailable, this, &EditorComponent::CommandStateChanged);
  connect(text_, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
    updateLineNumberWidth();
    updateBraceHighlight();
  });
  connect(text_, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == kLeftMargin) ToggleBookmark(line);
          });

  connect(this, &EditorComponent::Change, page_, &Page::noteTextChanged);
  connect(page_, &Page::formatChanged, this, &EditorComponent::followLineEnding);
  connect(page_, &Page::nameChanged, this, &EditorComponent::followName);
  followLineEnding();
  followName();
  updateLineNumberWidth();

  // Help with the markup while typing: matching tags, names offered, problems marked.
  new TagHighlight(text);
  new HtmlCompletion(text);
  reportCheck(text, *new HtmlChecker(text));
}

EditorComponent::~EditorComponent() = default;

QsciScintilla& EditorComponent::scintillaForTests() { return *text_; }

// --- Edit commands -------------------------------------------------------------------------

bool EditorComponent::CanUndo() const { return text_->isUndoAvailable(); }
bool EditorComponent::CanRedo() const { return text_->isRedoAvailable(); }
bool EditorComponent::CanCut() const { return text_->hasSelectedText() && !text_->isReadOnly(); }
bool EditorComponent::CanCopy() const { return text_->hasSelectedText(); }
bool EditorComponent::CanPaste() const { return clipboardHasText && !text_->isReadOnly(); }

// From a menu or the toolbar, as its key would: an open name list closes first, or Enter
// would then take a name offered for a text that has changed.
void EditorComponent::Undo() {
  text_->cancelList();
  text_->undo();
}
void EditorComponent::Redo() {
  text_->cancelList();
  text_->redo();
}
void EditorComponent::Cut() {
  text_->cancelList();
  text_->cut();
}
void EditorComponent::Copy() {
  text_->cancelList();
  text_->copy();
}
void EditorComponent::Paste() {
  text_->cancelList();
  text_->paste();
}

bool EditorComponent::ExecuteCmd(qint32 command) {
  switch (command) {
    case kCmdSelectAll:
      text_->cancelList();
      text_->selectAll(true);
      return true;
    case kCmdGoToLine: showGoToDialog(); return true;
    case kCmdReplace: showFindDialog(true); return true;
    case kCmdFindNext: findNextOfLastSearch(false); return true;
    case kCmdFind: showFindDialog(false); return true;
    default: return false;
  }
}

// --- Files -------------------------------------------------------------------------------

std::optional<platform::Error> EditorComponent::ReloadFile(const QString& path) {
  QsciScintilla& text = *text_;
  const long caret = text.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  const long line = text.SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, caret);
  const long column = text.SendScintilla(QsciScintilla::SCI_GETCOLUMN, caret);
  const int firstVisible = text.firstVisibleLine();
  if (std::optional<platform::Error> failure = OpenFile(path)) return failure;
  // The same line and column, or the nearest the new text has.
  const long lastLine = std::max(0L, text.lines() - 1L);
  text.SendScintilla(QsciScintilla::SCI_GOTOPOS,
                     text.SendScintilla(QsciScintilla::SCI_FINDCOLUMN, std::min(line, lastLine),
                                        column));
  text.setFirstVisibleLine(static_cast<int>(std::min<long>(firstVisible, lastLine)));
  return std::nullopt;
}

std::optional<platform::Error> EditorComponent::OpenFile(const QString& path) {
  if (std::optional<platform::Error> error =
          page_->load(path, [this](const QByteArray& utf8) { SetTextBytes(utf8); }))
    return error;
  text_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
  return std::nullopt;
}

std::optional<platform::Error> EditorComponent::SaveFile(const QString& path, bool) {
  if (std::optional<platform::Error> error = page_->save(path, TextBytes())) return error;
  text_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
  return std::nullopt;
}

QByteArray EditorComponent::TextBytes() const {
  const long length = text_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  // The document's own buffer, NUL bytes included (text() would stop at the first one).
  const char* text = static_cast<const char*>(
      text_->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
  return QByteArray(text, length);
}

qint64 EditorComponent::TextLength() const {
  return text_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
}

void EditorComponent::SetEditHook(EditHook hook) {
  editHook_ = std::move(hook);
  unreportedAt_ = -1;
}

void EditorComponent::FlushEditHook() {
  if (unreportedAt_ < 0 || !editHook_) return;
  const qint64 at = unreportedAt_;
  unreportedAt_ = -1;
  // Right behind the gap the insertion left: no text moves to make the range whole.
  const char* bytes = reinterpret_cast<const char*>(
      text_->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(at),
                           static_cast<long>(unreportedLength_)));
  editHook_(at, 0, QByteArrayView(bytes, unreportedLength_));
}

void EditorComponent::SetTextBytes(const QByteArray& utf8) {
  QsciScintilla& text = *text_;
  // Loading is not an edit the user could undo, and a large page must not be kept twice.
  text.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
  text.SendScintilla(QsciScintilla::SCI_CLEARALL);
  // Appended behind the caret, which stays at the start: nothing is laid out yet. A long line
  // takes long to lay out, and is laid out once, in the first paint, when it is coloured.
  text.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                     utf8.constData());
  text.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 1UL);
  text.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  // Before anything is laid out: a new margin width lays every line out again.
  updateLineNumberWidth();
  text.SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, 0UL);
  text.SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, 0UL);
  text.SendScintilla(QsciScintilla::SCI_SETXOFFSET, 0UL);
}

bool EditorComponent::ColouredToEnd() const { return styling_->finished(); }

void EditorComponent::ColourToEnd() { styling_->finish(); }

void EditorComponent::followLineEnding() {
  switch (page_->format().lineEnding) {
    case LineEnding::CRLF: text_->setEolMode(QsciScintilla::EolWindows); break;
    case LineEnding::LF: text_->setEolMode(QsciScintilla::EolUnix); break;
    case LineEnding::CR: text_->setEolMode(QsciScintilla::EolMac); break;
  }
}

// --- Printing ------------------------------------------------------------------------------

QPrinter& EditorComponent::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QsciPrinter>();
    printer_->setColorMode(QPrinter::Color);
    // Clear of the edges that printers cannot reach, as the user may change them in the dialog.
    printer_->setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm,
                                       kPrintMarginMm),
                             QPageLayout::Millimeter);
  }
  return *printer_;
}

std::optional<platform::Error> EditorComponent::PrintContents() {
  const platform::Error failed{kPrinterErrorNumber,
                               QStringLiteral("The page could not be printed.")};
  Printer();
  QsciPrinter& printer = *printer_;
  printer.setDocName(page_->name());
  ColourToEnd();
  // QsciPrinter would go on without a working painter and report success.
  QPainter painter;
  if (!painter.begin(&printer)) return failed;
  const HelpMarksHidden hidden(*text_);
  // An empty page prints as a blank sheet.
  const bool printed = text_->SendScintilla(QsciScintilla::SCI_GETLENGTH) == 0 ||
                       printer.printRange(text_, painter);
  if (!painter.end() || !printed) return failed;
  return std::nullopt;
}

void EditorComponent::followName() {
  // What a screen reader says of the text area: whose source it is.
  const QString& name = page_->name();
  text_->setAccessibleName(name.isEmpty() ? QString() : QStringLiteral("HTML source of ") + name);
}

// --- Colours and font styles ---------------------------------------------------------------

void EditorComponent::SetColour(int item, quint32 colour) { styles_.setColour(item, colour); }

void EditorComponent::SetFontStyle(int item, quint32 style) {
  if (!styles_.setFontStyle(item, style)) return;
  // The line numbers' width is measured in their font.
  if (item == kFontLineNumber) {
    lineNumberDigits_ = 0;
    updateLineNumberWidth();
  }
}

quint32 EditorComponent::Colour(int item) const { return styles_.colour(item); }

quint32 EditorComponent::FontStyle(int item) const { return styles_.fontStyle(item); }

// --- Layout and display --------------------------------------------------------------------

bool EditorComponent::Move(double left, double top, double width, double height) {
  if (width < 0 || height < 0) return false;
  setGeometry(platform::twipsToPixelsRect(left, top, width, height));
  return true;
}

void EditorComponent::followInsertMode() {
  text_->setOverwriteMode(!platform::KeyboardIndicators::instance().insertMode());
}

void EditorComponent::updateLineNumberWidth() {
  int digits = 1;
  for (int n = qMax(1, text_->lines()); n >= 10; n /= 10) ++digits;
  if (digits == lineNumberDigits_) return;
  lineNumberDigits_ = digits;
  text_->setMarginWidth(kLineNumberMargin, QString(qMax(2, digits) + 1, QLatin1Char('9')));
}

void EditorComponent::updateBraceHighlight() {
  QsciScintilla& text = *text_;
  const long caret = text.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  long brace = -1;
  if (caret > 0 && isBracket(int(text.SendScintilla(QsciScintilla::SCI_GETCHARAT, caret - 1))))
    brace = caret - 1;
  else if (isBracket(int(text.SendScintilla(QsciScintilla::SCI_GETCHARAT, caret))))
    brace = caret;
  const long other = brace >= 0 ? text.SendScintilla(QsciScintilla::SCI_BRACEMATCH, brace, 0L) : -1;
  if (other >= 0)
    text.SendScintilla(QsciScintilla::SCI_BRACEHIGHLIGHT, brace, other);
  else
    text.SendScintilla(QsciScintilla::SCI_BRACEHIGHLIGHT, -1L, -1L);
}

// --- Bookmarks -----------------------------------------------------------------------------

void EditorComponent::ToggleBookmark(int line) {
  if (line < 0 || line >= text_->lines()) return;
  if (HasBookmark(line))
    text_->markerDelete(line, kBookmarkMarker);
  else
    text_->markerAdd(line, kBookmarkMarker);
}

bool EditorComponent::HasBookmark(int line) const {
  return (text_->markersAtLine(line) & (1u << kBookmarkMarker)) != 0;
}

bool EditorComponent::GoToBookmark(bool forward) {
  QsciScintilla& text = *text_;
  int line = 0, index = 0;
  text.getCursorPosition(&line, &index);
  const unsigned mask = 1u << kBookmarkMarker;
  int found =
      forward ? text.markerFindNext(line + 1, mask) : text.markerFindPrevious(line - 1, mask);
  if (found < 0)
    found = forward ? text.markerFindNext(0, mask) : text.markerFindPrevious(text.lines() - 1, mask);
  if (found < 0) return false;
  text.setCursorPosition(found, 0);
  text.ensureLineVisible(found);
  return true;
}

// --- Keys and input methods ----------------------------------------------------------------

QVariant SourceEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition &&
      query != Qt::ImAnchorPosition)
    return QsciScintilla::inputMethodQuery(query);
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
  long from = SendScintilla(SCI_POSITIONFROMLINE, line);
  long to = SendScintilla(SCI_GETLINEENDPOSITION, line);
  // Clip a very long line to a window around the caret, on character boundaries.
  if (caret - from > kInputMethodContext * 4)
    from = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), -kInputMethodContext);
  if (to - caret > kInputMethodContext * 4) {
    const long end = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret),
                                   kInputMethodContext);
    if (end > 0) to = end;
  }
  QByteArray bytes(to - from + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
  bytes.chop(1);
  if (query == Qt::ImSurroundingText) return QString::fromUtf8(bytes);
  const long target = query == Qt::ImCursorPosition ? caret : SendScintilla(SCI_GETANCHOR);
  const long within = qBound(0L, target - from, long(bytes.size()));
  return int(QString::fromUtf8(bytes.constData(), within).size());
}

bool SourceEdit::event(QEvent* event) {
  // The editor's own keys win over any shortcut elsewhere in the window.
  if (event->type() == QEvent::ShortcutOverride &&
      actionForKey(static_cast<QKeyEvent*>(event)) != KeyAction::None) {
    event->accept();
    return true;
  }
  return QsciScintilla::event(event);
}

void SourceEdit::keyPressEvent(QKeyEvent* event) {
  const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // With a list of names open, Enter accepts the name.
  const bool listOpen = SendScintilla(SCI_AUTOCACTIVE) != 0;
  if (newLine && !listOpen &&
      (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
    newLineKeepingIndent(event);
    return;
  }
  if (component_.runKey(event)) return;
  // A key with Alt, Meta or Super held is a command, never text: Alt with a letter that opens
  // no menu types nothing (AltGr characters come without Alt, and go in).
  if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty()) {
    QKeyEvent command(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                      event->isAutoRepeat(), event->count());
    QsciScintilla::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void SourceEdit::newLineKeepingIndent(QKeyEvent* event) {
  // The new line starts with the spaces and tabs that start this one, exactly as they are
  // (QScintilla's own indenting turns them into its tab width, and looks back over many lines
  // for each new one).
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, start);
  const long from = SendScintilla(SCI_POSITIONFROMLINE, line);
  const long to = qMin(start, long(SendScintilla(SCI_GETLINEINDENTPOSITION, line)));
  if (isReadOnly() || to <= from) {
    QsciScintilla::keyPressEvent(event);
    return;
  }
  QByteArray indent(to - from + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, from, to, indent.data());
  // One step to undo, the line and its indent together.
  SendScintilla(SCI_BEGINUNDOACTION);
  QsciScintilla::keyPressEvent(event);
  SendScintilla(SCI_REPLACESEL, 0UL, indent.constData());
  SendScintilla(SCI_ENDUNDOACTION);
}

bool EditorComponent::runKey(QKeyEvent* event) {
  switch (actionForKey(event)) {
    case KeyAction::None: return false;
    case KeyAction::Find: ExecuteCmd(kCmdFind); break;
    case KeyAction::FindNext: ExecuteCmd(kCmdFindNext); break;
    case KeyAction::FindPrevious: findNextOfLastSearch(true); break;
    case KeyAction::Replace: ExecuteCmd(kCmdReplace); break;
    case KeyAction::GoToLine: ExecuteCmd(kCmdGoToLine); break;
    case KeyAction::ToggleBookmark: {
      int line = 0, index = 0;
      text_->getCursorPosition(&line, &index);
      ToggleBookmark(line);
      break;
    }
    case KeyAction::NextBookmark: GoToBookmark(true); break;
    case KeyAction::PreviousBookmark: GoToBookmark(false); break;
  }
  event->accept();
  return true;
}

// --- Find, replace, go to ------------------------------------------------------------------

void EditorComponent::showFindDialog(bool replace) {
  if (findDialog_ == nullptr) findDialog_ = new FindReplaceDialog(*this, *text_);
  findDialog_->present(replace);
}

void EditorComponent::ContinueSearchFrom(EditorComponent& previous) {
  FindReplaceDialog* open = previous.findDialog_;
  const bool shown = open != nullptr && (open->isVisible() || previous.searchPutAway_);
  previous.searchPutAway_ = false;
  if (&previous == this) {
    // Back from something that cannot be searched.
    if (shown && !open->isVisible()) open->showBesideThePage();
    return;
  }
  if (previous.search_.last()) search_.setLast(previous.search_.last());
  if (!shown) return;
  if (findDialog_ == nullptr) findDialog_ = new FindReplaceDialog(*this, *text_);
  findDialog_->continueFrom(*open);
  open->hide();
}

void EditorComponent::HideSearch() {
  if (findDialog_ == nullptr || !findDialog_->isVisible()) return;
  findDialog_->hide();
  searchPutAway_ = true;
}

void EditorComponent::showGoToDialog() {
  if (goToDialog_ == nullptr) goToDialog_ = new GoToLineDialog(*this, *text_);
  goToDialog_->present();
}

void EditorComponent::findNextOfLastSearch(bool reverse) {
  if (!search_.last()) {
    showFindDialog(false);
    return;
  }
  if (!search_.findAgain(reverse)) QApplication::beep();
}

bool EditorComponent::Find(const SearchRequest& request) { return search_.find(request); }

bool EditorComponent::ReplaceSelection(const SearchRequest& request, const QString& replacement) {
  return search_.replaceSelection(request, replacement);
}

int EditorComponent::ReplaceAll(const SearchRequest& request, const QString& replacement) {
  return search_.replaceAll(request, replacement);
}

bool EditorComponent::GoToLine(int line) { return search_.goToLine(line); }

}  // namespace tagwright::documents

#include "editor_component.moc"
