#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "editor/editor_language.h"
#include "editor/editor_search.h"
#include "editor/editor_style_map.h"
#include "editor/editor_styles.h"
#include "documents/pages/page.h"
#include "platform/files/error.h"

class QPrinter;
class QsciLexer;
class QsciPrinter;
class QsciScintilla;

namespace tagwright::documents {

class BackgroundStyling;
class FindReplaceDialog;
class GoToLineDialog;
class ReferenceCheck;
class ReferenceSite;
class SourceEdit;

// The HTML source editing component: QScintilla with the HTML lexer, the program's colour items
// and font-style items, its own find, replace and go-to-line dialogs, printing, and files read
// and written byte for byte as they were. The files themselves are its page's, the searching
// editor_search's and the colouring editor_styles'; this is the widget that joins them.
// The QScintilla editor inside is its only child and its focus proxy; what the program does with
// the text goes through the operations below.
//
// The component shows the text of one page, which it is given or, standing alone, makes
// itself: its file operations go through that page (which keeps the format and the record of
// the file), it tells the page of every change of the text, and it follows the page's name
// (what a print job is called, what a screen reader says the text is, and the language: a
// style sheet or a script is coloured as one, without the help with the markup).
class EditorComponent final : public QWidget {
  Q_OBJECT

 public:
  // ExecuteCmd numbers.
  static constexpr qint32 kCmdSelectAll = 137;
  static constexpr qint32 kCmdGoToLine = 168;
  static constexpr qint32 kCmdReplace = 170;
  static constexpr qint32 kCmdFindNext = 176;
  static constexpr qint32 kCmdFind = 178;

  static constexpr quint32 kNoColour = EditorStyles::kNoColour;
  // Font-style values.
  static constexpr quint32 kStyleNormal = EditorStyles::kStyleNormal;
  static constexpr quint32 kStyleBold = EditorStyles::kStyleBold;
  static constexpr quint32 kStyleItalic = EditorStyles::kStyleItalic;

  // The character height of the text, in pixels.
  static constexpr int kFontPixelHeight = EditorStyles::kFontPixelHeight;

  // Standing alone, with a page of its own.
  explicit EditorComponent(QWidget* parent = nullptr);
  // Showing the text of a page that outlives it.
  explicit EditorComponent(Page& page, QWidget* parent = nullptr);
  ~EditorComponent() override;

  Page& page() { return *page_; }
  const Page& page() const { return *page_; }

  // Whether each Edit command can act now. Cutting and pasting also need a writable text, and
  // pasting text on the clipboard; both are asked on every toolbar poll, so the clipboard's
  // answer is kept rather than asked each time.
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanCut() const;
  bool CanCopy() const;
  bool CanPaste() const;
  void Undo();
  void Redo();
  void Cut();
  void Copy();
  void Paste();

  // Runs a numbered command; false for a number the component does not know.
  bool ExecuteCmd(qint32 command);

  // Replaces the text with the file's content, which the page reads. On failure the text is
  // left as it was.
  std::optional<platform::Error> OpenFile(const QString& path);
  // Reads the file again in place of the text: the caret keeps its line and column and the
  // view its first line, as far as the new text has them. On failure nothing changes.
  std::optional<platform::Error> ReloadFile(const QString& path);
  // Has the page write the text to the file, in the encoding, byte-order mark and line endings
  // it was opened with. On failure the file on disk is left as it was.
  std::optional<platform::Error> SaveFile(const QString& path);

  // The printer that the printer dialog sets up and PrintContents prints on.
  QPrinter& Printer();
  // Prints the whole text, coloured, on Printer().
  std::optional<platform::Error> PrintContents();

  // Colour items take 0x00BBGGRR values or kNoColour; font-style items take kStyleNormal, kStyleBold
  // or kStyleItalic. An item number out of range, or another style value, is ignored.
  void SetColour(int item, quint32 colour);
  void SetFontStyle(int item, quint32 style);
  quint32 Colour(int item) const;
  quint32 FontStyle(int item) const;

  // Places the component in its parent, in twips; false (and nothing moves) for a negative size.
  bool Move(double left, double top, double width, double height);

  // The text as UTF-8 bytes, NUL bytes included, and its replacement.
  QByteArray TextBytes() const;
  void SetTextBytes(const QByteArray& utf8);
  qint64 TextLength() const;

  // Told of every change of the text as it is made, in bytes of the UTF-8 text: at a position,
  // so many bytes taken out, or these bytes put in. The text of an insertion is known only once
  // it is in: the hook hears of it before the next change, at the save point, or when
  // FlushEditHook asks.
  using EditHook = std::function<void(qint64 position, qint64 removed, QByteArrayView inserted)>;
  void SetEditHook(EditHook hook);
  void FlushEditHook();

  // Whether the whole text is coloured yet (colouring goes on in idle time), and colouring it
  // all now.
  bool ColouredToEnd() const;
  void ColourToEnd();

  // Searching, as the find and replace dialogs do it. Find selects the next match.
  bool Find(const SearchRequest& request);
  // Replaces the selection when it is a match, then finds the next one; true when one was
  // replaced.
  bool ReplaceSelection(const SearchRequest& request, const QString& replacement);
  // Replaces every match in the text as one undoable step; the number replaced.
  int ReplaceAll(const SearchRequest& request, const QString& replacement);
  const std::optional<SearchRequest>& LastSearch() const { return search_.last(); }
  // Moves the caret to the start of a line (one-based); false when there is no such line.
  bool GoToLine(int line);

  // Bookmarks: Ctrl+F2 sets or clears one on the caret's line, F2 and Shift+F2 go to the next
  // and previous.
  void ToggleBookmark(int line);
  bool HasBookmark(int line) const;
  bool GoToBookmark(bool forward);

  // The component's own dialogs, created when first shown.
  FindReplaceDialog* FindDialog() const { return findDialog_; }
  GoToLineDialog* GoToDialog() const { return goToDialog_; }
  // The search follows the page the user turns to: this page finds again what the previous
  // one searched for last, and when the previous page's find or replace dialog is open, this
  // page's takes its place, as it was. HideSearch puts the dialog away while the user is in
  // something that cannot be searched; it comes back in the next page the user turns to, this
  // one included.
  void ContinueSearchFrom(EditorComponent& previous);
  void HideSearch();

  // What the text is written in, from the page's name; the help with the markup is there only
  // for HTML.
  EditorLanguage Language() const { return language_; }

  // What opens the files and pages that the text's references name (Ctrl+click, F12), and
  // gives the text of other open pages for the #fragments into them.
  void SetReferenceSite(ReferenceSite* site);

  // The editor inside, for tests that look at what the operations above do not show.
  QsciScintilla& scintillaForTests();

 signals:
  // The text changes: typing, undo, a file opened. Raised as the change is made, before the
  // text shows it.
  void Change();
  // What the Edit commands can do may have changed: the text, the selection, or whether
  // anything can be copied.
  void CommandStateChanged();
  // A file or link was dropped onto the text: for the program to open, not text to insert.
  void urlDropped(const QUrl& url);
  // The text is at its save point: just loaded or saved, or undone back to that.
  void SavePointReached();
  // The page was named for a file of another language (Language() tells which); the help with
  // the markup has started or stopped.
  void LanguageChanged();

 private:
  friend class SourceEdit;

  EditorComponent(Page* page, QWidget* parent);
  // The set-up of the QScintilla editor inside, in the order the constructor calls them
  // (editor_setup.cpp).
  void setUpText();
  // What the component sets of a lexer, after QScintilla's own settings for it.
  void setLexerProperties();
  void setUpMargins();
  void takeInsertKey();
  void followCaretBlink();
  void connectText();
  // New lines get the line ending of the page's format.
  void followLineEnding();
  void followName();
  // Colours the text with the lexer of the page's language, and starts or stops the help with
  // the markup.
  void followLanguage();
  // The help with the markup while typing (tag marks, names offered, problems marked, folds),
  // kept in markupHelp_, and its end, which takes its marks away.
  void startMarkupHelp();
  void stopMarkupHelp();

  // The editor's own keys, besides QScintilla's editing keys: true for one it took.
  bool runKey(QKeyEvent* event);
  void followInsertMode();
  void updateLineNumberWidth();
  void updateBraceHighlight();
  void showFindDialog(bool replace);
  void showGoToDialog();
  void findNextOfLastSearch(bool reverse);

  SourceEdit* text_;
  QsciLexer* lexer_;
  EditorLanguage language_ = EditorLanguage::Html;
  std::vector<QPointer<QObject>> markupHelp_;
  // After the lexer, which it colours.
  EditorStyles styles_;
  EditorSearch search_;
  BackgroundStyling* styling_ = nullptr;
  // The check of the references while the markup help is on, and what it opens them with.
  QPointer<ReferenceCheck> references_;
  ReferenceSite* referenceSite_ = nullptr;
  std::unique_ptr<Page> ownPage_;
  Page* page_;
  FindReplaceDialog* findDialog_ = nullptr;
  GoToLineDialog* goToDialog_ = nullptr;
  std::unique_ptr<QsciPrinter> printer_;
  // The find dialog was open when HideSearch put it away.
  bool searchPutAway_ = false;
  int lineNumberDigits_ = 0;
  EditHook editHook_;
  // An insertion the hook has not heard of yet.
  qint64 unreportedAt_ = -1;
  qint64 unreportedLength_ = 0;
};

}  // namespace tagwright::documents
