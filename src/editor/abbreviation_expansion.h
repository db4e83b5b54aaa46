#pragma once

#include <vector>

#include <QObject>

class QsciScintilla;

namespace tagwright::documents {

// Tab after an abbreviation in the page's text (ul>li*3, .note, a) replaces it with the markup
// it stands for, indented as its line, as one step to undo, and puts the caret in the first
// empty place (an empty attribute value or element content). Tab then goes to the next empty
// place of that markup and Shift+Tab to the one before (what was typed there selected, to be
// typed over), as long as the caret stays inside it;
// past the last one, Tab is Tab again. Nothing happens in tags, comments, scripts, styles or
// attribute values, to text that is no abbreviation, with a selection, or while a list of
// names is open (Tab takes the name): Tab then does what it always does.
class AbbreviationExpansion final : public QObject {
  Q_OBJECT

 public:
  explicit AbbreviationExpansion(QsciScintilla& editor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool expand();
  bool goToPlace(bool forward, long from);
  void edited(long position, int type, long length);
  // Ends the places when the caret is outside their markup.
  void leftBehind();
  void end() { places_.clear(); }
  bool active() const { return !places_.empty(); }

  QsciScintilla& editor_;
  // The places of the markup last put in (empty at first, then what was typed there), and
  // where that markup starts and ends; all follow the edits made inside it.
  struct Place {
    long start = 0;
    long end = 0;
  };
  std::vector<Place> places_;
  long start_ = 0;
  long end_ = 0;
};

}  // namespace tagwright::documents
