#include "editor/editor_component.h"

#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include "editor/abbreviation_expansion.h"
#include "editor/background_styling.h"
#include "editor/editor_dialogs.h"
#include "editor/end_tags.h"
#include "editor/folding.h"
#include "editor/help_marks.h"
#include "editor/html_checker.h"
#include "editor/html_completion.h"
#include "editor/html_lexer.h"
#include "editor/linked_rename.h"
#include "editor/outline_list.h"
#include "editor/reference_check.h"
#include "editor/source_edit.h"
#include "editor/structure_select.h"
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

bool isBracket(int c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

EditorComponent::EditorComponent(QWidget* parent) : EditorComponent(nullptr, parent) {}

EditorComponent::EditorComponent(Page& page, QWidget* parent) : EditorComponent(&page, parent) {}

EditorComponent::EditorComponent(Page* page, QWidget* parent)
    : QWidget(parent),
      text_(new SourceEdit(*this)),
      lexer_(makeLexer(EditorLanguage::Html, this)),
      styles_(*text_, *lexer_),
      search_(*text_),
      ownPage_(page == nullptr ? std::make_unique<Page>() : nullptr),
      page_(page == nullptr ? ownPage_.get() : page) {
  setObjectName(QStringLiteral("cmxHTML"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  setFocusProxy(text_);

  setUpText();
  setUpMargins();
  styles_.applyAll();
  takeInsertKey();
  watchClipboard();
  followCaretBlink();
  connectText();

  connect(this, &EditorComponent::Change, page_, &Page::noteTextChanged);
  connect(page_, &Page::formatChanged, this, &EditorComponent::followLineEnding);
  connect(page_, &Page::nameChanged, this, &EditorComponent::followName);
  followLineEnding();
  // The language too, which starts the help with the markup of a page.
  followName();
  updateLineNumberWidth();
}

void EditorComponent::followLanguage() {
  const EditorLanguage language = languageOfFile(page_->filePath());
  if (language == language_ && markupHelp_.empty() == (language != EditorLanguage::Html)) return;
  if (language != language_) {
    QsciLexer* previous = lexer_;
    lexer_ = makeLexer(language, this);
    lexer_->setDefaultFont(styles_.baseFont());
    styles_.setLexer(*lexer_, language);
    text_->setLexer(lexer_);
    setLexerProperties();
    delete previous;
    language_ = language;
    styling_->recolour(language);
  }
  if (!markupHelp_.empty()) stopMarkupHelp();
  if (language_ == EditorLanguage::Html) startMarkupHelp();
  emit LanguageChanged();
}

void EditorComponent::stopMarkupHelp() {
  for (const QPointer<QObject>& help : std::exchange(markupHelp_, {})) delete help.data();
  // Its marks, list, message and folds go with it.
  QsciScintilla& text = *text_;
  text.cancelList();
  text.SendScintilla(QsciScintilla::SCI_CALLTIPCANCEL);
  const long length = text.SendScintilla(QsciScintilla::SCI_GETLENGTH);
  for (int indicator : {TagHighlight::kMatchedIndicator, TagHighlight::kUnmatchedIndicator,
                        HtmlChecker::kIndicator, ReferenceCheck::kIndicator}) {
    text.SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, indicator);
    text.SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, length);
  }
  text.SendScintilla(QsciScintilla::SCI_FOLDALL, QsciScintilla::SC_FOLDACTION_EXPAND);
  text.SendScintilla(QsciScintilla::SCI_SETMARGINWIDTHN, kFoldMargin, 0L);
}

void EditorComponent::startMarkupHelp() {
  QsciScintilla& text = *text_;
  // Matching tags, names offered, abbreviations expanded, end tags put in and renamed with
  // their start tags, the outline list, problems marked; folding and selecting by the same
  // structure. Each is the editor's child, where the others find it.
  markupHelp_.push_back(new TagHighlight(text));
  markupHelp_.push_back(new HtmlCompletion(text));
  markupHelp_.push_back(new AbbreviationExpansion(text));
  markupHelp_.push_back(new EndTags(text));
  markupHelp_.push_back(new LinkedRename(text));
  markupHelp_.push_back(new OutlineList(text));
  auto* checker = new HtmlChecker(text);
  reportCheck(text, *checker);
  markupHelp_.push_back(checker);
  references_ = new ReferenceCheck(text, *checker, [this] { return page_->filePath(); });
  references_->setSite(referenceSite_);
  markupHelp_.push_back(references_.data());
  // Relative references point elsewhere from another file.
  connect(page_, &Page::nameChanged, checker, &HtmlChecker::recheck);
  markupHelp_.push_back(new Folding(text));
  markupHelp_.push_back(new StructureSelect(text));
}

EditorComponent::~EditorComponent() = default;

QsciScintilla& EditorComponent::scintillaForTests() { return *text_; }

void EditorComponent::SetReferenceSite(ReferenceSite* site) {
  referenceSite_ = site;
  if (references_) references_->setSite(site);
}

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

std::optional<platform::Error> EditorComponent::SaveFile(const QString& path) {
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
  followLanguage();
  // What a screen reader says of the text area: whose source it is.
  text_->setAccessibleName(sourceNameOf(language_, page_->name()));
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

