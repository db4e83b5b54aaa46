#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include "markup/html_parser.h"

class QsciScintilla;

namespace tagwright::documents {

class EditorComponent;

// The element at an editor's caret as a browser shows the page: the page's file as last
// saved, parsed as the browser parses it. Elements are named by their ordinal, their place
// among the elements the parse makes (in the order it makes them, those of template contents
// left out, which are no part of the document a browser shows), with their name to check by.
// While the text has edits that are not saved, the caret is taken to the saved text through
// those edits, and an element's start tag back from it.
class CaretPointer final : public QObject {
  Q_OBJECT

 public:
  // How long the caret rests before the element at it is pointed at.
  static constexpr int kRestMs = 250;

  struct Element {
    int ordinal = -1;
    QByteArray name;
    bool operator==(const Element&) const = default;
  };

  // The one of that editor, made when first asked for.
  static CaretPointer& of(EditorComponent& editor);

  // The innermost element at the caret (that of the tag the caret is in, if any); none where
  // no element is open (before <html>, in a comment before it).
  std::optional<Element> elementAtCaret();
  // Puts the caret at the start of that element's start tag (for an element without one, such
  // as an implied tbody, the first tag inside it), scrolled into view; false when the saved
  // text has no such element.
  bool goToElement(const Element& element);

  // For tests: where an offset of the text as it is now falls in the saved text, and back.
  long toSaved(long offset) const { return toSaved(offset, nullptr); }
  long fromSaved(long offset) const;

 signals:
  // The caret moved or the text changed, and it has rested since for kRestMs; afterEdit when
  // the text changed meanwhile (typing), not only the caret.
  void caretRested(bool afterEdit);

 private:
  explicit CaretPointer(EditorComponent& editor, QsciScintilla& text);

  struct Edit {
    long at = 0;
    QByteArray removed;
    long inserted = 0;
  };
  void noteInsert(long at, long length);
  void noteDelete(long at, long length);
  void onSavePoint();
  // Also says whether the offset is in text put in since (it then maps to where that went).
  long toSaved(long offset, bool* inNewText) const;
  // The parse of the saved text and that text; null while the text is as saved.
  const markup::IncrementalParse& savedParse(std::string_view& text);
  const std::vector<int>& ordinals(const markup::Document& document);

  QsciScintilla& text_;
  QTimer rest_;
  bool editedSinceRest_ = false;
  // Whether the saved text is known: from the first save point on.
  bool known_ = true;
  QList<Edit> edits_;
  bool haveSaved_ = false;
  std::string savedText_;
  markup::IncrementalParse savedParse_;
  bool haveOrdinals_ = false;
  std::vector<int> ordinals_;
};

}  // namespace tagwright::documents
