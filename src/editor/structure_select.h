#pragma once

#include <utility>
#include <vector>

#include <QObject>

class QsciScintilla;

namespace tagwright::documents {

// Selecting by the page's structure, as the HTML parser reads it: the element around the
// selection (its start tag to its end tag, or to the end of its content where something else
// ended it), or the comment around it; again, the element around that, and so on; and back
// one step at a time, to the selection each step began with. Going to the partner of the tag
// at the caret: from a start tag to the end tag that closed its element and back, the pairs
// that tag matching marks.
class StructureSelect final : public QObject {
  Q_OBJECT

 public:
  explicit StructureSelect(QsciScintilla& editor);

  static StructureSelect* of(QsciScintilla& editor);

  // False (and the selection stays) when there is nothing around it, or no step to go back.
  bool selectAround();
  bool selectBack();
  // Puts the caret at the start of the partner tag's name; false when the caret is in no tag
  // with a partner.
  bool goToPartner();

 private:
  std::pair<long, long> selection() const;  // anchor, caret
  void select(std::pair<long, long> selection);

  QsciScintilla& editor_;
  // The selections the steps began with, and the one the last step made: the steps go on only
  // from that one.
  std::vector<std::pair<long, long>> steps_;
  std::pair<long, long> made_{-1, -1};
};

}  // namespace tagwright::documents
