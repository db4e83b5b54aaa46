#pragma once

#include <utility>

#include <QObject>

class QsciScintilla;

namespace tagwright::documents {

// Shows which tag closes the one the caret is in, as the HTML parser reads the page: while the
// caret is in a start or end tag's name, that tag and its partner are marked, in the colours of matching brackets; a tag with no
// partner is marked in red, as problems are.
class TagHighlight final : public QObject {
  Q_OBJECT

 public:
  // The editor's indicators that mark the tags.
  static constexpr int kMatchedIndicator = 9;
  static constexpr int kUnmatchedIndicator = 10;

  explicit TagHighlight(QsciScintilla& editor);

  // Marks the tags for where the caret is now.
  void update();

  // The tag at the caret and its partner, as the parser read them: a start tag's partner is
  // the end tag that closed its element; an end tag that closed nothing has none.
  struct Match {
    enum Kind {
      None,       // not in a tag's name, or a void element's
      Matched,    // partner is the other tag
      Implicit,   // a start tag whose element ends without an end tag, as HTML allows
      Unmatched,  // no partner: an element never closed, or a stray end tag
    } kind = None;
    // The marked part of each tag: a start tag up to its name's end, an end tag whole.
    std::pair<long, long> tag;
    std::pair<long, long> partner;
  };
  Match matchAt(long caret);

 private:
  void mark(int indicator, long from, long to);

  QsciScintilla& editor_;
  bool marked_ = false;
  // What the marks were made for: marking a tag is itself a change of the view's content, and
  // must not start the next update.
  quint64 changes_ = 0;
  quint64 changesMarked_ = ~quint64(0);
  long caretMarked_ = -1;
  long anchorMarked_ = -1;
};

}  // namespace tagwright::documents
