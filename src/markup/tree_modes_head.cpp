// The tree construction's dispatch, and the insertion modes around the body: initial, before
// html, before head, in head, in head noscript (scripting is off), after head, text, after
// body, in frameset, after frameset, after after body and after after frameset.

#include "markup/doctype_quirks.h"
#include "markup/tree_builder.h"

namespace tagwright::markup::detail {

// Entry point for one token. token_ and acknowledged_ are set first because the handlers rely on
// them: processChars reads the token back, and a handler that accepts a trailing slash sets the
// flag. Characters take their own path; other tokens go to the foreign content rules or to the
// current mode.
void TreeBuilder::process(const Token& t) {
  token_ = &t;
  acknowledged_ = false;
  if (t.type == TokenType::Characters) {
    processChars({t.chars, t.span});
  } else if (useForeignRules(t)) {
    foreignContent(t);
  } else {
    dispatch(t);
  }
  // Checked after handling, since only then is it known whether anything accepted the slash. A div
  // written with one is reported and still stays open.
  if (t.type == TokenType::StartTag && t.selfClosing && !acknowledged_)
    error(ErrorCode::NonVoidHtmlElementStartTagWithTrailingSolidus, {t.span.begin, t.span.end});
  // CDATA sections are allowed only in foreign content. This must follow the handling, because the
  // token may have changed the current element.
  tokenizer_.setAllowCdata(foreignAtCurrent());
}

// No text node is built for characters. What counts is their effect on the tree: reported nulls,
// the framesetOk flag, formatting to reopen and elements they imply.
void TreeBuilder::processChars(Chars c) {
  // Pending table text is kept out of the foreign branch so that it always reaches the collecting
  // code in charsInMode.
  if (s_.mode != Mode::InTableText && useForeignRules(*token_)) {
    if (c.kind == CharKind::Null) {
      error(ErrorCode::UnexpectedNullInTree, c.span);
    } else if (c.kind == CharKind::Text) {
      bool nonSpace = false;
      for (std::size_t i = c.span.begin; i < c.span.end; ++i) {
        // A Text run can contain nulls here, so each is reported at its own one-character span,
        // and none counts as visible content.
        if (text_[i] == 0) error(ErrorCode::UnexpectedNullInTree, {i, i + 1});
        else if (!isSpace(static_cast<unsigned char>(text_[i]))) nonSpace = true;
      }
      if (nonSpace) s_.framesetOk = false;
    } else if (c.kind == CharKind::Other) {
      s_.framesetOk = false;
    }
    return;
  }
  charsInMode(c);
}

// Only a Text run has to be scanned, as it may mix spaces and other characters; the other kinds
// answer by themselves. An empty Text run counts as all space.
bool TreeBuilder::allSpace(Chars c) const {
  if (c.kind != CharKind::Text) return c.kind == CharKind::Space;
  for (std::size_t i = c.span.begin; i < c.span.end; ++i)
    if (!isSpace(static_cast<unsigned char>(text_[i]))) return false;
  return true;
}

// A Null run is neither space nor content, hence the separate test.
bool TreeBuilder::anyNonSpace(Chars c) const { return !allSpace(c) && c.kind != CharKind::Null; }

// Cuts `c` down to its leading whitespace and puts the remainder in `rest`; both keep the kind of
// the original run. For a Text run "  ab" at 10 to 14, `c` becomes 10 to 12, `rest` 12 to 14, and
// the result is true. The result tells whether there was any leading space.
bool TreeBuilder::splitLeadingSpace(Chars& c, Chars& rest) const {
  rest = c;
  if (c.kind == CharKind::Space) {
    rest.span.begin = rest.span.end;
    return true;
  }
  if (c.kind != CharKind::Text) {
    // Null and Other runs have no leading space: `c` becomes empty and `rest` keeps the whole run.
    c.span.end = c.span.begin;
    return false;
  }
  std::size_t i = c.span.begin;
  while (i < c.span.end && isSpace(static_cast<unsigned char>(text_[i]))) ++i;
  c.span.end = i;
  rest.span.begin = i;
  return i > c.span.begin;
}

// Each round handles the part the current mode accepts, then either returns or changes the mode
// and tries again with the rest. An "x" as the very first input runs from Initial through
// BeforeHtml, BeforeHead, InHead and AfterHead to InBody, creating html, head and body on the way,
// and ends in charsInBody.
void TreeBuilder::charsInMode(Chars c) {
  for (;;) {
    Chars rest;
    switch (s_.mode) {
      case Mode::Initial:
      case Mode::BeforeHtml:
      case Mode::BeforeHead:
      case Mode::InHead:
      case Mode::InHeadNoscript:
      case Mode::AfterHead:
      case Mode::InColumnGroup:
      case Mode::InFrameset:
      case Mode::AfterFrameset:
        // These modes pass over leading whitespace and act only on what follows it. A Null run
        // always goes on to the second switch, even if its span is empty.
        splitLeadingSpace(c, rest);
        if (rest.span.empty() && rest.kind != CharKind::Null) return;
        break;
      case Mode::InBody:
      case Mode::InCaption:
      case Mode::InCell:
      case Mode::InTemplate: charsInBody(c); return;
      case Mode::Text: return;
      case Mode::InTable:
      case Mode::InTableBody:
      case Mode::InRow: charsInTable(c); return;
      case Mode::InTableText:
        if (c.kind == CharKind::Null) {
          error(ErrorCode::UnexpectedNullInTree, c.span);
          return;
        }
        // pendingBegin starts at the first run and moves once, to the first run with visible
        // content. A space run at 40 followed by text at 45 gives 40, then 45; later runs leave it
        // alone.
        if (!s_.pendingText) s_.pendingBegin = c.span.begin;
        s_.pendingText = true;
        if (!s_.pendingNonSpace && anyNonSpace(c)) {
          s_.pendingNonSpace = true;
          s_.pendingBegin = c.span.begin;
        }
        return;
      case Mode::InSelect:
      case Mode::InSelectInTable:
        if (c.kind == CharKind::Null) error(ErrorCode::UnexpectedNullInTree, c.span);
        return;
      case Mode::AfterBody:
      case Mode::AfterAfterBody:
      case Mode::AfterAfterFrameset:
        // Whitespace after the body is treated as body text without leaving the mode; only a
        // visible character sends the parser back.
        splitLeadingSpace(c, rest);
        if (!c.span.empty()) charsInBody(c);
        if (rest.span.empty() && rest.kind != CharKind::Null) return;
        break;
    }
    // `rest` starts with a character that is not whitespace.
    c = rest;
    // Does what the mode requires before the remaining characters can be handled. A `break` means
    // the mode has changed and the loop goes round again; a `return` drops the characters.
    switch (s_.mode) {
      case Mode::Initial:
        error(ErrorCode::MissingDoctype, c.span);
        s_.quirks = true;
        s_.mode = Mode::BeforeHtml;
        break;
      case Mode::BeforeHtml:
        // The html element is created and pushed rather than inserted, as there is no open element
        // yet to be its parent.
        push(createImplied(Tag::Html, "html"));
        s_.mode = Mode::BeforeHead;
        break;
      case Mode::BeforeHead:
        // Remembered in s_.head because modeAfterHead may have to open the head again.
        s_.head = insertImplied(Tag::Head, "head");
        s_.mode = Mode::InHead;
        break;
      case Mode::InHead:
        pop();
        s_.mode = Mode::AfterHead;
        break;
      case Mode::InHeadNoscript:
        error(ErrorCode::UnexpectedCharacters, c.span);
        pop();
        s_.mode = Mode::InHead;
        break;
      case Mode::AfterHead:
        insertImplied(Tag::Body, "body");
        s_.mode = Mode::InBody;
        break;
      case Mode::InColumnGroup:
        // The current element may not be a colgroup, for instance in a template. Then there is
        // nothing to close and the characters are dropped.
        if (!currentIs(Tag::Colgroup)) {
          error(ErrorCode::UnexpectedCharacters, c.span);
          return;
        }
        pop();
        s_.mode = Mode::InTable;
        break;
      case Mode::InFrameset:
      case Mode::AfterFrameset:
      case Mode::AfterAfterFrameset:
        if (c.kind == CharKind::Null) error(ErrorCode::UnexpectedNullInTree, c.span);
        else error(ErrorCode::UnexpectedCharacters, c.span);
        // The mode stays as it is here, so going round the loop again would never end.
        return;
      default:  // after body, after after body
        error(ErrorCode::UnexpectedCharacters, c.span);
        s_.mode = Mode::InBody;
        break;
    }
  }
}

// Whitespace also reopens formatting elements, but only visible characters clear framesetOk. A
// null returns early and does neither.
void TreeBuilder::charsInBody(Chars c) {
  if (c.kind == CharKind::Null) {
    error(ErrorCode::UnexpectedNullInTree, c.span);
    return;
  }
  reconstructFormatting();
  if (s_.framesetOk && anyNonSpace(c)) s_.framesetOk = false;
}

// Hands a token to the handler of the current mode. A handler that cannot use the token closes or
// creates an element, sets s_.mode and calls this again, so it must change the mode before doing
// so or the recursion would not end.
void TreeBuilder::dispatch(const Token& t) {
  switch (s_.mode) {
    case Mode::Initial: modeInitial(t); break;
    case Mode::BeforeHtml: modeBeforeHtml(t); break;
    case Mode::BeforeHead: modeBeforeHead(t); break;
    case Mode::InHead: modeInHead(t); break;
    case Mode::InHeadNoscript: modeInHeadNoscript(t); break;
    case Mode::AfterHead: modeAfterHead(t); break;
    case Mode::InBody: modeInBody(t); break;
    case Mode::Text: modeText(t); break;
    case Mode::InTable: modeInTable(t); break;
    case Mode::InTableText:
      // Any token other than characters ends the collected table text. It is flushed first, then
      // the mode that was interrupted gets the token.
      flushPendingText();
      s_.mode = s_.originalMode;
      dispatch(t);
      break;
    case Mode::InCaption: modeInCaption(t); break;
    case Mode::InColumnGroup: modeInColumnGroup(t); break;
    case Mode::InTableBody: modeInTableBody(t); break;
    case Mode::InRow: modeInRow(t); break;
    case Mode::InCell: modeInCell(t); break;
    case Mode::InSelect: modeInSelect(t); break;
    case Mode::InSelectInTable: modeInSelectInTable(t); break;
    case Mode::InTemplate: modeInTemplate(t); break;
    case Mode::AfterBody: modeAfterBody(t); break;
    case Mode::InFrameset: modeInFrameset(t); break;
    case Mode::AfterFrameset: modeAfterFrameset(t); break;
    case Mode::AfterAfterBody:
    case Mode::AfterAfterFrameset: modeAfterAfter(t); break;
  }
}

void TreeBuilder::doctype(const Token& t) { error(ErrorCode::UnexpectedDoctype, t.span); }

void TreeBuilder::modeInitial(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) {
    const DocumentMode mode = documentMode(t);
    // Conformance and quirks are judged separately, so a doctype can be reported here without
    // switching quirks mode on.
    if (!isConformingDoctype(t)) error(ErrorCode::QuirksModeDoctype, t.span);
    s_.quirks = mode == DocumentMode::Quirks;
    s_.mode = Mode::BeforeHtml;
    return;
  }
  // An empty span marks the place where the doctype should have stood: a token at 7 to 20 gives 7
  // to 7.
  error(ErrorCode::MissingDoctype, {t.span.begin, t.span.begin});
  s_.quirks = true;
  s_.mode = Mode::BeforeHtml;
  dispatch(t);
}

void TreeBuilder::modeBeforeHtml(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag && tag == Tag::Html) {
    push(create(t, Namespace::Html, Tag::Html));
    s_.mode = Mode::BeforeHead;
    return;
  }
  // Only head, body, html and br end tags imply the html element; any other end tag is reported
  // and dropped without changing the mode.
  if (t.type == TokenType::EndTag && tag != Tag::Head && tag != Tag::Body &&
      tag != Tag::Html && tag != Tag::Br) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  push(createImplied(Tag::Html, "html"));
  s_.mode = Mode::BeforeHead;
  dispatch(t);
}

void TreeBuilder::modeBeforeHead(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  // modeInBody is borrowed only to report the extra html tag; s_.mode is untouched, so the parser
  // stays before the head.
  if (t.type == TokenType::StartTag && tag == Tag::Html) return modeInBody(t);
  if (t.type == TokenType::StartTag && tag == Tag::Head) {
    s_.head = insertHtml(t);
    s_.mode = Mode::InHead;
    return;
  }
  if (t.type == TokenType::EndTag && tag != Tag::Head && tag != Tag::Body &&
      tag != Tag::Html && tag != Tag::Br) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  s_.head = insertImplied(Tag::Head, "head");
  s_.mode = Mode::InHead;
  dispatch(t);
}

// Inserts the element and has the tokenizer read its content as text up to the end tag. The
// current mode is saved before it is replaced, so modeText can return to it, and that works from
// whichever mode called.
void TreeBuilder::rawText(const Token& t, TokenizerState state) {
  insertHtml(t);
  tokenizer_.setState(state);
  s_.originalMode = s_.mode;
  s_.mode = Mode::Text;
}

// Other modes call this too for the tags that belong in a head, with s_.mode still their own. A
// title in the body therefore returns to InBody after its end tag.
void TreeBuilder::modeInHead(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag) {
    switch (tag) {
      case Tag::Html: return modeInBody(t);
      case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
        insertVoid(t);
        return;
      case Tag::Title: return rawText(t, TokenizerState::Rcdata);
      case Tag::Noframes: case Tag::Style: return rawText(t, TokenizerState::Rawtext);
      case Tag::Noscript:
        if (kScripting) return rawText(t, TokenizerState::Rawtext);
        insertHtml(t);
        s_.mode = Mode::InHeadNoscript;
        return;
      case Tag::Script: return rawText(t, TokenizerState::ScriptData);
      case Tag::Template:
        insertHtml(t);
        // The marker and the templateModes entry are pushed together, and the template end tag
        // removes both; they must stay in step with the open templates.
        pushMarker();
        s_.framesetOk = false;
        s_.mode = Mode::InTemplate;
        s_.templateModes.push_back(Mode::InTemplate);
        return;
      case Tag::Head:
        error(ErrorCode::UnexpectedStartTag);
        return;
      default: break;
    }
  } else if (t.type == TokenType::EndTag) {
    switch (tag) {
      case Tag::Head:
        pop();
        s_.mode = Mode::AfterHead;
        return;
      // These three leave the switch and, like an unknown start tag or the end of the file, close
      // the head below.
      case Tag::Body: case Tag::Html: case Tag::Br: break;
      case Tag::Template:
        if (topOf(Tag::Template) < 0) {
          error(ErrorCode::UnexpectedEndTag);
          return;
        }
        // The thorough form also closes table parts such as td or tr, which may be left open at
        // the end of a template.
        generateImpliedEndTagsThoroughly();
        if (!currentIs(Tag::Template)) error(ErrorCode::UnclosedElements, current());
        popUntil(Tag::Template);
        clearToLastMarker();
        // The entry must be gone before resetInsertionMode, so that the new mode is chosen for the
        // context around the template and not for the template just closed.
        s_.templateModes.pop_back();
        resetInsertionMode();
        return;
      default:
        error(ErrorCode::UnexpectedEndTag);
        return;
    }
  }
  // Takes the current element to be the head. A caller in another mode must therefore pass only
  // tags that return above, or it would lose an element of its own.
  pop();
  s_.mode = Mode::AfterHead;
  dispatch(t);
}

void TreeBuilder::modeInHeadNoscript(const Token& t) {
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::StartTag) {
    switch (tag) {
      case Tag::Html: return modeInBody(t);
      case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
      case Tag::Noframes: case Tag::Style:
        return modeInHead(t);
      case Tag::Head: case Tag::Noscript:
        error(ErrorCode::UnexpectedStartTag);
        return;
      default: break;
    }
  } else if (t.type == TokenType::EndTag) {
    if (tag == Tag::Noscript) {
      pop();
      s_.mode = Mode::InHead;
      return;
    }
    // A br end tag goes on to the bottom like a stray start tag: it closes the noscript and is
    // handled again in the head.
    if (tag != Tag::Br) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
  }
  if (t.type == TokenType::EndOfFile) error(ErrorCode::UnexpectedEndOfFile, current());
  else error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                           : ErrorCode::UnexpectedEndTag);
  // Closes the noscript and retries. A p start tag here then closes the head too, and ends up in
  // an implied body.
  pop();
  s_.mode = Mode::InHead;
  dispatch(t);
}

void TreeBuilder::modeAfterHead(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag) {
    switch (tag) {
      case Tag::Html: return modeInBody(t);
      case Tag::Body:
        insertHtml(t);
        // A written body tag rules out a later frameset. The implied body below leaves the flag
        // alone, so a frameset may still replace it.
        s_.framesetOk = false;
        s_.mode = Mode::InBody;
        return;
      case Tag::Frameset:
        insertHtml(t);
        s_.mode = Mode::InFrameset;
        return;
      case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
      case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template:
      case Tag::Title: {
        error(ErrorCode::UnexpectedStartTag);
        // Puts the closed head back on the stack, so that the late element becomes its child.
        // s_.mode remains AfterHead, which rawText saves as the mode to return to.
        push(s_.head);
        modeInHead(t);
        // The head goes from the stack wherever it now is.
        if (info_[s_.head].stackPos >= 0) {
          const int pos = info_[s_.head].stackPos;
          unindexFrom(pos);
          s_.open.erase(s_.open.begin() + pos);
          indexFrom(pos);
          info_[s_.head].stackPos = -1;
        }
        return;
      }
      case Tag::Head:
        error(ErrorCode::UnexpectedStartTag);
        return;
      default: break;
    }
  } else if (t.type == TokenType::EndTag) {
    if (tag == Tag::Template) return modeInHead(t);
    if (tag != Tag::Body && tag != Tag::Html && tag != Tag::Br) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
  }
  insertImplied(Tag::Body, "body");
  s_.mode = Mode::InBody;
  dispatch(t);
}

void TreeBuilder::modeText(const Token& t) {
  if (t.type == TokenType::EndOfFile) {
    // The element never got its end tag. It is closed, and the saved mode then deals with the end
    // of the file.
    error(ErrorCode::UnexpectedEndOfFile, current());
    pop();
    s_.mode = s_.originalMode;
    dispatch(t);
    return;
  }
  if (t.type == TokenType::EndTag) {
    // The tag name is not compared, because in these states the tokenizer yields an end tag only
    // when it matches the open element.
    pop();
    s_.mode = s_.originalMode;
  }
}

void TreeBuilder::modeAfterBody(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag && tag == Tag::Html) return modeInBody(t);
  if (t.type == TokenType::EndTag && tag == Tag::Html) {
    s_.mode = Mode::AfterAfterBody;
    if (!s_.open.empty() && isHtml(s_.open[0], Tag::Html)) {
      // Records how the elements ended without popping them, as content after this point can still
      // return to the open body. The body counts as ended by the tag of another element.
      endsWith(s_.open[0], Closed::ByEndTag);
      if (s_.open.size() > 1) endsWith(s_.open[1], Closed::ByOtherEndTag);
    }
    return;
  }
  if (t.type == TokenType::EndOfFile) return endOfFile(t);
  error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                      : ErrorCode::UnexpectedEndTag);
  // Stray content after the body is reported, then handled as if the body had not ended; it is
  // still on the stack.
  s_.mode = Mode::InBody;
  dispatch(t);
}

void TreeBuilder::modeInFrameset(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag) {
    switch (tag) {
      case Tag::Html: return modeInBody(t);
      case Tag::Frameset: insertHtml(t); return;
      case Tag::Frame: insertVoid(t); return;
      case Tag::Noframes: return modeInHead(t);
      default: break;
    }
  } else if (t.type == TokenType::EndTag && tag == Tag::Frameset) {
    // With html as the current element there is no frameset to close, and the root must not be
    // popped.
    if (currentIs(Tag::Html)) {
      error(ErrorCode::UnexpectedEndTag);
      return;
    }
    pop();
    // After an inner frameset closes, its parent is current and the mode stays. Only the end of
    // the outermost one moves on.
    if (!currentIs(Tag::Frameset)) s_.mode = Mode::AfterFrameset;
    return;
  } else if (t.type == TokenType::EndOfFile) {
    if (!currentIs(Tag::Html)) error(ErrorCode::UnexpectedEndOfFile, current());
    return endOfFile(t);
  }
  error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                      : ErrorCode::UnexpectedEndTag);
}

void TreeBuilder::modeAfterFrameset(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag && tag == Tag::Html) return modeInBody(t);
  if (t.type == TokenType::EndTag && tag == Tag::Html) {
    s_.mode = Mode::AfterAfterFrameset;
    return;
  }
  // rawText saves AfterFrameset as the mode to return to, so the noframes content does not disturb
  // the state.
  if (t.type == TokenType::StartTag && tag == Tag::Noframes) return modeInHead(t);
  if (t.type == TokenType::EndOfFile) return endOfFile(t);
  error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                      : ErrorCode::UnexpectedEndTag);
}

// Serves both final modes. They treat comments, doctypes, html start tags and the end of the file
// alike, and differ only in how they meet other tags.
void TreeBuilder::modeAfterAfter(const Token& t) {
  if (t.type == TokenType::Comment) return;
  const Tag tag = t.tag;
  if (t.type == TokenType::Doctype) return modeInBody(t);
  if (t.type == TokenType::StartTag && tag == Tag::Html) return modeInBody(t);
  if (t.type == TokenType::EndOfFile) return endOfFile(t);
  // After a frameset there is no body to return to, so a stray tag is dropped. After a body the
  // parser goes back to InBody and handles the tag there.
  if (s_.mode == Mode::AfterAfterFrameset) {
    if (t.type == TokenType::StartTag && tag == Tag::Noframes) return modeInHead(t);
    error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                        : ErrorCode::UnexpectedEndTag);
    return;
  }
  error(t.type == TokenType::StartTag ? ErrorCode::UnexpectedStartTag
                                      : ErrorCode::UnexpectedEndTag);
  s_.mode = Mode::InBody;
  dispatch(t);
}

// The end of the text: what is still open ends there.
void TreeBuilder::endOfFile(const Token&) {
  while (!s_.open.empty()) pop();
}

}  // namespace tagwright::markup::detail
