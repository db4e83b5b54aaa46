// The insertion modes of tables (in table, in table text, in caption, in column group, in
// table body, in row, in cell), of select (in select, in select in table) and in template.

#include "markup/tree_builder.h"

#include <algorithm>

namespace tagwright::markup::detail {
namespace {

bool isTableSection(Tag t) { return t == Tag::Tbody || t == Tag::Tfoot || t == Tag::Thead; }
bool isCell(Tag t) { return t == Tag::Td || t == Tag::Th; }

// Compares without regard to ASCII case: OR with 0x20 turns 'H' (0x48) into 'h' (0x68) and leaves
// lower case as it is, so "HIDDEN" matches. The size test comes first, which keeps the loop inside
// the string and refuses a value with spaces around it.
bool isHiddenInput(const Token& t) {
  const std::string* type = t.attribute("type");
  if (!type || type->size() != 6) return false;
  for (int i = 0; i < 6; ++i)
    if (((*type)[i] | 0x20) != "hidden"[i]) return false;
  return true;
}

}  // namespace

// Directly inside a table element, text can't be judged by its first run, so the current mode is
// saved, the pending flags are cleared and the run is handed to the table text mode. Under another
// current element, the text follows the body rules at once with foster parenting on.
void TreeBuilder::charsInTable(Chars c) {
  const Tag t = currentTag();
  if (t == Tag::Table || t == Tag::Tbody || t == Tag::Template || t == Tag::Tfoot ||
      t == Tag::Thead || t == Tag::Tr) {
    s_.pendingText = false;
    s_.pendingNonSpace = false;
    // Has to be saved before the next line overwrites it, or the way back to the table mode is
    // lost.
    s_.originalMode = s_.mode;
    s_.mode = Mode::InTableText;
    charsInMode(c);
    return;
  }
  error(ErrorCode::FosterParented, c.span);
  s_.fosterParenting = true;
  charsInBody(c);
  s_.fosterParenting = false;
}

// Ends a stretch of table text. Blank text only has its flags cleared; text with a non-space
// character reports one error, on the single character at pendingBegin, and reopens the formatting
// elements with foster parenting on, so that they don't land inside the table.
void TreeBuilder::flushPendingText() {
  if (s_.pendingNonSpace) {
    error(ErrorCode::FosterParented, {s_.pendingBegin, s_.pendingBegin + 1});
    s_.fosterParenting = true;
    reconstructFormatting();
    s_.framesetOk = false;
    s_.fosterParenting = false;
  }
  s_.pendingText = false;
  s_.pendingNonSpace = false;
}

// Also the fallback of modeInTableBody and modeInRow for tokens they have no rule for. Cases that
// return have dealt with the token; those that break reach the foster parenting at the end.
void TreeBuilder::modeInTable(const Token& t) {
  const Tag tag = t.tag;
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  if (t.type == TokenType::EndOfFile) return modeInBody(t);
  if (t.type == TokenType::StartTag) {
    switch (tag) {
      case Tag::Caption:
        clearToTableContext();
        // The marker separates formatting opened in the caption from that outside it;
        // modeInCaption clears back to it when the caption closes.
        pushMarker();
        insertHtml(t);
        s_.mode = Mode::InCaption;
        return;
      case Tag::Colgroup:
        clearToTableContext();
        insertHtml(t);
        s_.mode = Mode::InColumnGroup;
        return;
      case Tag::Col:
        clearToTableContext();
        // A col needs a colgroup around it, so one is implied and the same token is sent again,
        // now to modeInColumnGroup, which inserts it.
        insertImplied(Tag::Colgroup, "colgroup");
        s_.mode = Mode::InColumnGroup;
        return dispatch(t);
      case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
        clearToTableContext();
        insertHtml(t);
        s_.mode = Mode::InTableBody;
        return;
      case Tag::Td: case Tag::Th: case Tag::Tr:
        clearToTableContext();
        // Missing levels are added one per dispatch: for a td straight in a table, this step
        // implies the tbody, modeInTableBody implies the tr, and modeInRow inserts the cell.
        insertImplied(Tag::Tbody, "tbody");
        s_.mode = Mode::InTableBody;
        return dispatch(t);
      case Tag::Table:
        error(ErrorCode::UnexpectedStartTag);
        // A table start tag directly in a table closes the open one and is then handled afresh, so
        // the two become neighbours, not nested. Without a table in scope there is nothing to
        // close and the tag is dropped.
        if (!inScope(Tag::Table, Scope::Table)) return;
        popUntil(Tag::Table);
        resetInsertionMode();
        return dispatch(t);
      case Tag::Style: case Tag::Script: case Tag::Template: return modeInHead(t);
      case Tag::Input:
        // A hidden input shows nothing and may stay in the table; any other input leaves the
        // switch and is foster parented.
        if (!isHiddenInput(t)) break;
        error(ErrorCode::UnexpectedStartTag);
        insertVoid(t);
        return;
      case Tag::Form:
        error(ErrorCode::UnexpectedStartTag);
        // A form is ignored inside a template or while another form is recorded in s_.form.
        if (topOf(Tag::Template) >= 0 || s_.form >= 0) return;
        s_.form = insertHtml(t);
        // The form leaves the stack at once, so what follows stays in the table and not in the
        // form, while s_.form still refers to it. Its end is therefore recorded here as an empty
        // range behind the start tag: a tag spanning 10 to 16 gives an end tag of {16, 16}.
        pop();
        info_[s_.form].stackPos = -1;
        doc_.elements[s_.form].closed = Closed::Implied;
        doc_.elements[s_.form].endTag = {t.span.end, t.span.end};
        return;
      default: break;
    }
  } else if (t.type == TokenType::EndTag) {
    switch (tag) {
      case Tag::Table:
        if (!inScope(Tag::Table, Scope::Table)) {
          error(ErrorCode::UnexpectedEndTag);
          return;
        }
        popUntil(Tag::Table);
        resetInsertionMode();
        return;
      case Tag::Body: case Tag::Caption: case Tag::Col: case Tag::Colgroup: case Tag::Html:
      case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead:
      case Tag::Tr:
        error(ErrorCode::UnexpectedEndTag);
        return;
      case Tag::Template: return modeInHead(t);
      default: break;
    }
  }
  error(ErrorCode::FosterParented);
  // The flag holds for this one token only. Left on, it would also redirect the insertions of
  // later tokens that belong where they stand.
  s_.fosterParenting = true;
  modeInBody(t);
  s_.fosterParenting = false;
}

void TreeBuilder::modeInCaption(const Token& t) {
  const Tag tag = t.tag;
  const bool tableStart = t.type == TokenType::StartTag &&
                          (tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
                           isTableSection(tag) || isCell(tag) || tag == Tag::Tr);
  // These tokens close the caption: its own end tag, the table's end tag, and start tags that
  // can't stand inside a caption.
  if ((t.type == TokenType::EndTag && (tag == Tag::Caption || tag == Tag::Table)) ||
      tableStart) {
    if (!inScope(Tag::Caption, Scope::Table)) {
      error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                          : ErrorCode::UnexpectedEndTag);
      return;
    }
    generateImpliedEndTags();
    if (!currentIs(Tag::Caption)) error(ErrorCode::UnclosedElements, current());
    popUntil(Tag::Caption);
    clearToLastMarker();
    s_.mode = Mode::InTable;
    // Only the caption's end tag is used up by the closing. The others go on to the table mode set
    // above, so a second caption start tag opens a new caption and a table end tag closes the
    // table too.
    if (tag != Tag::Caption || t.type == TokenType::StartTag) dispatch(t);
    return;
  }
  if (t.type == TokenType::EndTag &&
      (tag == Tag::Body || tag == Tag::Col || tag == Tag::Colgroup || tag == Tag::Html ||
       isTableSection(tag) || isCell(tag) || tag == Tag::Tr)) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  modeInBody(t);
}

void TreeBuilder::modeInColumnGroup(const Token& t) {
  const Tag tag = t.tag;
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  if (t.type == TokenType::StartTag && tag == Tag::Html) return modeInBody(t);
  // A void element doesn't stay open, so the colgroup is still the current element for the next
  // col.
  if (t.type == TokenType::StartTag && tag == Tag::Col) return insertVoid(t);
  if (t.type == TokenType::StartTag && tag == Tag::Template) return modeInHead(t);
  if (t.type == TokenType::EndTag && tag == Tag::Template) return modeInHead(t);
  if (t.type == TokenType::EndOfFile) return modeInBody(t);
  if (t.type == TokenType::EndTag && tag == Tag::Col) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  if (t.type == TokenType::EndTag && tag == Tag::Colgroup) {
    if (!currentIs(Tag::Colgroup)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    pop();
    s_.mode = Mode::InTable;
    return;
  }
  // Other tokens close the colgroup and are handled again in the table. The current element may be
  // something else, as when modeInTemplate chose this mode for a col directly in a template; then
  // there is no colgroup to pop and the token is dropped.
  if (!currentIs(Tag::Colgroup)) {
    error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                        : ErrorCode::UnexpectedEndTag);
    return;
  }
  pop();
  s_.mode = Mode::InTable;
  dispatch(t);
}

void TreeBuilder::modeInTableBody(const Token& t) {
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag && tag == Tag::Tr) {
    clearToTableBodyContext();
    insertHtml(t);
    s_.mode = Mode::InRow;
    return;
  }
  if (t.type == TokenType::StartTag && isCell(tag)) {
    error(ErrorCode::UnexpectedStartTag);
    clearToTableBodyContext();
    // A cell without a row gets an implied tr, and modeInRow then inserts the cell from the same
    // token.
    insertImplied(Tag::Tr, "tr");
    s_.mode = Mode::InRow;
    return dispatch(t);
  }
  if (t.type == TokenType::EndTag && isTableSection(tag)) {
    if (!inScope(tag, Scope::Table)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    // Clearing first makes the section the current element, so that pop() removes the section and
    // not something left open inside it.
    clearToTableBodyContext();
    pop();
    s_.mode = Mode::InTable;
    return;
  }
  const bool leaves =
      (t.type == TokenType::StartTag &&
       (tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
        isTableSection(tag))) ||
      (t.type == TokenType::EndTag && tag == Tag::Table);
  if (leaves) {
    // parse5 looks past a template here, down to the table.
    const int section = std::max({topOf(Tag::Tbody), topOf(Tag::Thead), topOf(Tag::Tfoot)});
    if (section < 0 || section < std::max(topOf(Tag::Table), topOf(Tag::Html))) {
      error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                          : ErrorCode::UnexpectedEndTag);
      return;
    }
    clearToTableBodyContext();
    pop();
    s_.mode = Mode::InTable;
    // The section is gone and the mode is in table, so a table end tag now closes the table and a
    // section start tag opens the next section.
    return dispatch(t);
  }
  if (t.type == TokenType::EndTag &&
      (tag == Tag::Body || tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
       tag == Tag::Html || isCell(tag) || tag == Tag::Tr)) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  modeInTable(t);
}

void TreeBuilder::modeInRow(const Token& t) {
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag && isCell(tag)) {
    clearToTableRowContext();
    insertHtml(t);
    s_.mode = Mode::InCell;
    // Keeps formatting opened in the cell from leaking into the next one; modeInCell clears back
    // to this marker at the cell's end tag.
    pushMarker();
    return;
  }
  const bool endsRow =
      (t.type == TokenType::EndTag && (tag == Tag::Tr || tag == Tag::Table)) ||
      (t.type == TokenType::StartTag &&
       (tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
        isTableSection(tag) || tag == Tag::Tr));
  if (endsRow) {
    if (!inScope(Tag::Tr, Scope::Table)) {
      error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                          : ErrorCode::UnexpectedEndTag);
      return;
    }
    clearToTableRowContext();
    pop();
    s_.mode = Mode::InTableBody;
    // The row's own end tag is finished here. Others still have work to do one level up: a tr
    // start tag opens the next row in modeInTableBody.
    if (!(t.type == TokenType::EndTag && tag == Tag::Tr)) dispatch(t);
    return;
  }
  if (t.type == TokenType::EndTag && isTableSection(tag)) {
    // parse5 goes on when either is in scope; the standard asks for both.
    if (!inScope(tag, Scope::Table) && !inScope(Tag::Tr, Scope::Table)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    clearToTableRowContext();
    pop();
    s_.mode = Mode::InTableBody;
    return dispatch(t);
  }
  if (t.type == TokenType::EndTag &&
      (tag == Tag::Body || tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
       tag == Tag::Html || isCell(tag))) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  modeInTable(t);
}

void TreeBuilder::modeInCell(const Token& t) {
  const Tag tag = t.tag;
  if (t.type == TokenType::EndTag && isCell(tag)) {
    if (!inScope(tag, Scope::Table)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    // Elements whose end tag may be left out are closed silently; if the cell is still not current
    // after that, something was left unclosed and is reported before popUntil() removes it.
    generateImpliedEndTags();
    if (!currentIs(tag)) error(ErrorCode::UnclosedElements, current());
    popUntil(tag);
    clearToLastMarker();
    s_.mode = Mode::InRow;
    return;
  }
  if (t.type == TokenType::StartTag &&
      (tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
       isTableSection(tag) || isCell(tag) || tag == Tag::Tr)) {
    // Either kind of cell will do, since the start tag doesn't say which one is open. With neither
    // in scope, closeCell() would have nothing to close.
    if (!inScope(Tag::Td, Scope::Table) && !inScope(Tag::Th, Scope::Table)) {
      error(ErrorCode::UnexpectedStartTag);
      return;
    }
    closeCell();
    return dispatch(t);
  }
  if (t.type == TokenType::EndTag &&
      (tag == Tag::Body || tag == Tag::Caption || tag == Tag::Col || tag == Tag::Colgroup ||
       tag == Tag::Html)) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  if (t.type == TokenType::EndTag &&
      (tag == Tag::Table || isTableSection(tag) || tag == Tag::Tr)) {
    // The element named must itself be open: a tfoot end tag in a cell of a tbody is dropped and
    // the cell stays open. Otherwise the cell closes first and the token climbs through the row
    // and section modes to the element it ends.
    if (!inScope(tag, Scope::Table)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    closeCell();
    return dispatch(t);
  }
  modeInBody(t);
}

// A select takes little besides options and groups: comments and text add nothing to the tree
// here, and tags without a case of their own are reported and dropped.
void TreeBuilder::modeInSelect(const Token& t) {
  const Tag tag = t.tag;
  switch (t.type) {
    case TokenType::Comment: return;
    case TokenType::Doctype: return doctype(t);
    case TokenType::EndOfFile: return modeInBody(t);
    case TokenType::Characters: return;
    case TokenType::StartTag:
      switch (tag) {
        case Tag::Html: return modeInBody(t);
        case Tag::Option:
          if (currentIs(Tag::Option)) pop();
          insertHtml(t);
          return;
        case Tag::Optgroup:
          // The order matters: an open option lies above its optgroup, and the group becomes
          // current, and so can be closed, only once the option is popped.
          if (currentIs(Tag::Option)) pop();
          if (currentIs(Tag::Optgroup)) pop();
          insertHtml(t);
          return;
        case Tag::Select:
          error(ErrorCode::UnexpectedStartTag);
          // A select inside a select acts as an end tag: it closes the open one and, unlike the
          // input case below, is not dispatched again, so no second select appears.
          if (!inSelectScope(Tag::Select)) return;
          popUntil(Tag::Select);
          resetInsertionMode();
          return;
        case Tag::Input: case Tag::Keygen: case Tag::Textarea:
          error(ErrorCode::UnexpectedStartTag);
          if (!inSelectScope(Tag::Select)) return;
          popUntil(Tag::Select);
          resetInsertionMode();
          // The control can't live in a select, so it is handled again once the select is closed
          // and ends up behind it.
          return dispatch(t);
        case Tag::Script: case Tag::Template: return modeInHead(t);
        default:
          error(ErrorCode::UnexpectedStartTag);
          return;
      }
    case TokenType::EndTag:
      switch (tag) {
        case Tag::Optgroup:
          // An optgroup end tag may also close an option that is its direct child: with select,
          // optgroup, option on the stack, both upper ones are popped. With select, option nothing
          // is popped and the tag is an error. The size test keeps the unsigned size() - 2 from
          // wrapping around.
          if (currentIs(Tag::Option) && s_.open.size() > 1 &&
              isHtml(s_.open[s_.open.size() - 2], Tag::Optgroup)) {
            pop();
          }
          if (currentIs(Tag::Optgroup)) pop();
          else error(ErrorCode::UnexpectedEndTag);
          return;
        case Tag::Option:
          if (currentIs(Tag::Option)) pop();
          else error(ErrorCode::UnexpectedEndTag);
          return;
        case Tag::Select:
          if (!inSelectScope(Tag::Select)) {
            error(ErrorCode::UnexpectedEndTag);
            return;
          }
          popUntil(Tag::Select);
          resetInsertionMode();
          return;
        case Tag::Template: return modeInHead(t);
        default:
          error(ErrorCode::UnexpectedEndTag);
          return;
      }
  }
}

// Table tags get out of the select instead of being dropped as modeInSelect would do, so an
// unclosed select can't swallow the rest of the table. Other tokens follow the plain select rules.
void TreeBuilder::modeInSelectInTable(const Token& t) {
  const Tag tag = t.tag;
  const bool tableTag = tag == Tag::Caption || tag == Tag::Table || isTableSection(tag) ||
                        tag == Tag::Tr || isCell(tag);
  if (tableTag && t.type == TokenType::StartTag) {
    error(ErrorCode::UnexpectedStartTag);
    popUntil(Tag::Select);
    resetInsertionMode();
    return dispatch(t);
  }
  if (tableTag && t.type == TokenType::EndTag) {
    error(ErrorCode::UnexpectedEndTag);
    // An end tag closes the select only if it can end something outside it; a stray td end tag
    // with no such cell in scope leaves the select open.
    if (!inScope(tag, Scope::Table)) return;
    popUntil(Tag::Select);
    resetInsertionMode();
    return dispatch(t);
  }
  modeInSelect(t);
}

void TreeBuilder::modeInTemplate(const Token& t) {
  const Tag tag = t.tag;
  switch (t.type) {
    case TokenType::Characters:
    case TokenType::Comment:
    case TokenType::Doctype: return modeInBody(t);
    case TokenType::EndOfFile:
      // Every insertion mode sends the end of the file here while templates are open: one
      // loop, not a call per template (a million nested templates would overflow the stack).
      for (;;) {
        if (topOf(Tag::Template) < 0) return endOfFile(t);
        error(ErrorCode::UnexpectedEndOfFile, current());
        popUntil(Tag::Template);
        clearToLastMarker();
        // templateModes holds one entry per open template, so it shrinks together with the stack,
        // and before resetInsertionMode() chooses a mode. With two nested templates the first pass
        // leaves one entry and goes round again; the second empties the list and sends the token
        // to the mode just chosen.
        s_.templateModes.pop_back();
        resetInsertionMode();
        if (s_.templateModes.empty()) return dispatch(t);
      }
    case TokenType::EndTag:
      if (tag == Tag::Template) return modeInHead(t);
      error(ErrorCode::UnexpectedEndTag);
      return;
    case TokenType::StartTag: break;
  }
  Mode next;
  switch (tag) {
    case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
    case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template: case Tag::Title:
      // These elements fit any kind of content, so they leave the template's mode undecided for a
      // later tag.
      return modeInHead(t);
    case Tag::Caption: case Tag::Colgroup: case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
      next = Mode::InTable;
      break;
    case Tag::Col: next = Mode::InColumnGroup; break;
    case Tag::Tr: next = Mode::InTableBody; break;
    case Tag::Td: case Tag::Th: next = Mode::InRow; break;
    default: next = Mode::InBody; break;
  }
  // Replaces the template's own entry and the current mode alike, then handles the tag again. A tr
  // picks the table body mode and so is inserted without an implied tbody; a td picks the row mode
  // and needs no implied tr.
  s_.templateModes.back() = next;
  s_.mode = next;
  dispatch(t);
}

}  // namespace tagwright::markup::detail
