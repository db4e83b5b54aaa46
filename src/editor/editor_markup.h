#pragma once

#include <string_view>

#include <QByteArrayList>
#include <QObject>

#include "editor/pending_edit.h"
#include "markup/html_parser.h"

class QsciScintilla;

namespace tagwright::documents {

// The HTML parser's reading of an editor's text, for the help that answers at the caret (tag
// matching, the names offered). The parse is brought up to date only when asked: the edits
// since the last answer are gathered from the editor's notices into one, and the parse goes
// again from its last checkpoint before that edit until its state meets the old one, so an
// answer anywhere in a large page costs a few kilobytes of parsing (the first one, a parse of
// the whole text). What is open at a position comes from a parse of the text before it, from
// the parse's last checkpoint before the position.
class EditorMarkup final : public QObject {
  Q_OBJECT

 public:
  // The one of that editor, made when first asked for.
  static EditorMarkup& of(QsciScintilla& editor);

  // The text as it is now, in one piece (valid until the text next changes).
  std::string_view text();
  // The parse of the text as it is now.
  const markup::IncrementalParse& parse();
  // What the parser holds at a position of the text as it is now: what the tokenizer reads
  // there, and the names of the elements open there, innermost first.
  struct Place {
    markup::Context context = markup::Context::Text;
    QByteArrayList open;
  };
  Place placeAt(long position);

 signals:
  // The parse was brought up to date with the text: its results can differ from those before
  // only in [from, to) of the text now.
  void reparsed(long from, long to);

 private:
  explicit EditorMarkup(QsciScintilla& editor);

  QsciScintilla& editor_;
  markup::IncrementalParse parse_;
  bool parsed_ = false;
  long parsedLength_ = 0;
  PendingEdit pending_;
};

}  // namespace tagwright::documents
