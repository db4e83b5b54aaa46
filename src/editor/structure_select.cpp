/*
 * Grows the selection to the enclosing comment or element, shrinks it again step by step, and
 * jumps between paired tags. Positions come from the parse that EditorMarkup keeps for the editor.
 * Growing pushes the old selection on a stack and shrinking pops it. The stack counts only while
 * the text is unchanged and the selection is still the one last made here.
 */
#include "editor/structure_select.h"

#include <algorithm>
#include <optional>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "editor/element_extent.h"

namespace tagwright::documents {

StructureSelect::StructureSelect(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  setObjectName(QStringLiteral("structureSelect"));
  // The steps' selections are positions in the text as it was.
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            // Clearing steps_ is enough: with no steps, selectBack refuses whatever made_ still
            // holds.
            if (type &
                (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
              steps_.clear();
          });
}

StructureSelect* StructureSelect::of(QsciScintilla& editor) {
  return editor.findChild<StructureSelect*>(QString(), Qt::FindDirectChildrenOnly);
}

std::pair<long, long> StructureSelect::selection() const {
  return {long(editor_.SendScintilla(QsciScintillaBase::SCI_GETANCHOR)),
          long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS))};
}

void StructureSelect::select(std::pair<long, long> selection) {
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(selection.first),
                        selection.second);
  made_ = selection;
}

// In <p>a<b>x</b></p> with the caret at 7, the first call selects 4 to 12, the b element. The
// second finds that span no larger than the selection, climbs to the parent and selects 0 to 16.
bool StructureSelect::selectAround() {
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::Document& document = markup.parse().document();
  const std::string_view text = markup.text();
  const std::pair<long, long> now = selection();
  // A selection changed by other means starts a new history.
  if (now != made_) steps_.clear();
  const std::size_t from = std::size_t(std::min(now.first, now.second));
  const std::size_t to = std::size_t(std::max(now.first, now.second));
  // Around the selection and more than it; a caret at an element's very end is past it.
  auto around = [&](markup::Span span) {
    if (from == to) return span.begin <= from && from < span.end;
    return span.begin <= from && to <= span.end && (span.begin < from || to < span.end);
  };
  std::optional<markup::Span> found;
  // A comment holds no element: one around the selection is the innermost.
  auto comment = std::upper_bound(document.comments.begin(), document.comments.end(), from,
                                  [](std::size_t v, const markup::Span& c) { return v < c.begin; });
  if (comment != document.comments.begin() && around(*(comment - 1))) found = *(comment - 1);
  // The innermost element around it is the last one begun before it, or one around that.
  for (int e = found ? -1 : lastStartingAtOrBefore(document, from); e >= 0;
       e = document.elements[std::size_t(e)].parent) {
    const std::optional<markup::Span> extent = extentOf(document.elements[std::size_t(e)], text);
    if (extent && around(*extent)) {
      found = extent;
      break;
    }
  }
  if (!found) return false;
  // Anchor and caret are kept in order, so stepping back also restores which end the caret was on.
  steps_.push_back(now);
  select({long(found->begin), long(found->end)});
  return true;
}

bool StructureSelect::selectBack() {
  if (steps_.empty() || selection() != made_) {
    steps_.clear();
    return false;
  }
  const std::pair<long, long> previous = steps_.back();
  steps_.pop_back();
  // This also updates made_, so a further step back passes the check above.
  select(previous);
  return true;
}

bool StructureSelect::goToPartner() {
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::IncrementalParse& parse = markup.parse();
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  // In a tag, or just after its '>'.
  long at = caret;
  int index = parse.elementAtTag(std::size_t(at));
  // The decremented position is kept for the test below. In <b>x</b> with the caret at 8, position
  // 7 lies in the end tag, so the caret goes to 1, the start of the name; from the start tag it
  // goes to 6.
  if (index < 0 && caret > 0) index = parse.elementAtTag(std::size_t(--at));
  if (index < 0) return false;
  const markup::Element& element = parse.document().elements[std::size_t(index)];
  // Both tags must be written in the text, or there is no position to jump to.
  if (element.closed != markup::Closed::ByEndTag || element.opened != markup::Opened::ByStartTag)
    return false;
  const long to = element.endTag.contains(std::size_t(at)) ? long(element.startTag.begin) + 1
                                                           : long(element.endTag.begin) + 2;
  editor_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(to));
  steps_.clear();
  return true;
}

}  // namespace tagwright::documents
