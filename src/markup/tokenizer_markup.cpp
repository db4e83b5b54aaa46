// The tokenizer's comments and DOCTYPEs.

#include "markup/tokenizer.h"

#include "markup/text_scan.h"

namespace tagwright::markup::detail {
namespace {

using S = TokenizerState;

}  // namespace

// Opens a comment token in tag_, the buffer that DOCTYPEs use too. The span's end equals its begin
// until emitComment() moves it to pos_.
void Tokenizer::startComment(std::size_t lessThan) {
  tag_.type = TokenType::Comment;
  tag_.tag = Tag::Unknown;
  tag_.span = {lessThan, lessThan};
}

// Callers step past a closing '>' first, so the span takes it in. ready_ points at tag_ itself, so
// the token has to be read before the next one is started there.
bool Tokenizer::emitComment() {
  state_ = S::Data;
  tag_.type = TokenType::Comment;
  tag_.span.end = pos_;
  ready_ = &tag_;
  return true;
}

// Clears the DOCTYPE fields because tag_ is reused: an identifier or flag left from an earlier
// token would otherwise show up in this one.
void Tokenizer::startDoctype() {
  tag_.type = TokenType::Doctype;
  tag_.tag = Tag::Unknown;
  tag_.span = {tokenStart_, tokenStart_};
  tag_.name.clear();
  tag_.publicId.clear();
  tag_.systemId.clear();
  tag_.forceQuirks = tag_.hasName = tag_.hasPublicId = tag_.hasSystemId = false;
}

bool Tokenizer::emitDoctype() {
  state_ = S::Data;
  tag_.type = TokenType::Doctype;
  tag_.span.end = pos_;
  // The repair waits until the name is whole, since a multi-byte character is added to it one byte
  // at a time.
  if (nameHasHighBytes_) replaceInvalidUtf8(tag_.name);
  ready_ = &tag_;
  return true;
}

// Runs one step of the comment states. True means a token is ready; false means the tokenizer must
// be stepped again. A branch that leaves pos_ alone hands the same character to the next state.
bool Tokenizer::stepComment() {
  const int c = at(pos_);
  if (state_ == S::MarkupDeclarationOpen) {
    if (startsWith("--", true)) {
      pos_ += 2;
      startComment(tokenStart_);
      state_ = S::CommentStart;
    } else if (startsWith("doctype", false)) {
      pos_ += 7;
      state_ = S::Doctype;
    } else if (startsWith("[CDATA[", true)) {
      if (allowCdata_) {
        pos_ += 7;
        // The run begins after the seven characters of "[CDATA[", which keeps the opener out of
        // the section's text.
        runStart_ = pos_;
        state_ = S::CdataSection;
      } else {
        // Here pos_ + 6 is the second '[', the last character of the opener. The comment still
        // begins at tokenStart_, so skipping the opener does not shorten its span.
        error(ErrorCode::CdataInHtmlContent, pos_ + 6);
        startComment(tokenStart_);
        pos_ += 7;
        state_ = S::BogusComment;
      }
    } else {
      error(ErrorCode::IncorrectlyOpenedComment);
      // Nothing is consumed, because the character here may already be the end: in "<!>" the '>'
      // closes the comment on the next step.
      startComment(tokenStart_);
      state_ = S::BogusComment;
    }
    return false;
  }
  if (state_ == S::BogusComment) {
    for (;; ++pos_) {
      const int d = at(pos_);
      if (d == '>') {
        ++pos_;
        return emitComment();
      }
      // The end of the text closes a bogus comment without an error, so this state has to be
      // handled before the end check below.
      if (d == -1) return emitComment();
      if (d == 0) error(ErrorCode::UnexpectedNullCharacter);
    }
  }
  // The five states named here pass the check because at the end each falls back to another state
  // without reading. The next step finds the end in that state, so EofInComment is still reported,
  // and once.
  if (c == -1 && state_ != S::CommentStart && state_ != S::CommentLessThan &&
      state_ != S::CommentLessThanBang && state_ != S::CommentLessThanBangDash &&
      state_ != S::CommentLessThanBangDashDash) {
    error(ErrorCode::EofInComment);
    return emitComment();
  }
  switch (state_) {
    case S::CommentStart:
    case S::CommentStartDash:
      if (c == '-') {
        ++pos_;
        // Two dashes right after the opener already count as a closing pair: "<!---->" goes
        // through CommentStartDash to CommentEnd, where '>' emits an empty comment.
        state_ = state_ == S::CommentStart ? S::CommentStartDash : S::CommentEnd;
      } else if (c == '>') {
        error(ErrorCode::AbruptClosingOfEmptyComment);
        ++pos_;
        return emitComment();
      } else {
        state_ = S::Comment;
      }
      return false;
    case S::Comment:
      for (;; ++pos_) {
        const int d = at(pos_);
        if (d == '<' || d == '-' || d == -1) break;
        if (d == 0) error(ErrorCode::UnexpectedNullCharacter);
      }
      // State and position stay as they are, so the next call reports the end in the check above.
      if (at(pos_) == -1) return false;
      state_ = at(pos_) == '<' ? S::CommentLessThan : S::CommentEndDash;
      ++pos_;
      return false;
    case S::CommentLessThan:
      if (c == '!') {
        ++pos_;
        state_ = S::CommentLessThanBang;
      } else if (c == '<') {
        // Staying in this state lets the last '<' of a row count, so "<<!--" is still noticed as a
        // nested opener.
        ++pos_;
      } else {
        state_ = S::Comment;
      }
      return false;
    case S::CommentLessThanBang:
    case S::CommentLessThanBangDash:
      if (c == '-') {
        ++pos_;
        state_ = state_ == S::CommentLessThanBang ? S::CommentLessThanBangDash
                                                  : S::CommentLessThanBangDashDash;
      } else {
        // After "<!-" one dash has been read that may be the first of a closing pair, hence
        // CommentEndDash. After "<!" alone there is no dash to remember.
        state_ = state_ == S::CommentLessThanBang ? S::Comment : S::CommentEndDash;
      }
      return false;
    case S::CommentLessThanBangDashDash:
      // An inner "<!-->" is not reported as nested, since its own dashes and '>' close the
      // comment. The character is left for CommentEnd, which takes the two dashes as read.
      if (c != '>' && c != -1) error(ErrorCode::NestedComment);
      state_ = S::CommentEnd;
      return false;
    case S::CommentEndDash:
      if (c == '-') {
        ++pos_;
        state_ = S::CommentEnd;
      } else {
        state_ = S::Comment;
      }
      return false;
    case S::CommentEnd:
      if (c == '>') {
        ++pos_;
        return emitComment();
      }
      if (c == '!') {
        ++pos_;
        state_ = S::CommentEndBang;
      } else if (c == '-') {
        ++pos_;
      } else {
        state_ = S::Comment;
      }
      return false;
    default:  // CommentEndBang
      if (c == '-') {
        ++pos_;
        // A dash after "--!" may start a new closing pair, so "--!-->" closes without the error
        // that "--!>" gets.
        state_ = S::CommentEndDash;
      } else if (c == '>') {
        error(ErrorCode::IncorrectlyClosedComment);
        ++pos_;
        return emitComment();
      } else {
        state_ = S::Comment;
      }
      return false;
  }
}

// Reads a DOCTYPE up to the character after PUBLIC or SYSTEM; stepDoctypeIdentifiers() handles the
// states that follow. BogusDoctype comes before the end check because running out of text there
// adds no error and leaves forceQuirks as it was.
bool Tokenizer::stepDoctype() {
  const int c = at(pos_);
  if (state_ == S::BogusDoctype) {
    for (;; ++pos_) {
      const int d = at(pos_);
      if (d == '>') {
        ++pos_;
        return emitDoctype();
      }
      if (d == -1) return emitDoctype();
      if (d == 0) error(ErrorCode::UnexpectedNullCharacter);
    }
  }
  if (c == -1) {
    // When the text ends right after "doctype", the Doctype case has not run and tag_ still holds
    // an earlier token, so it is reset before being emitted.
    if (state_ == S::Doctype) startDoctype();
    error(ErrorCode::EofInDoctype);
    tag_.forceQuirks = true;
    return emitDoctype();
  }
  switch (state_) {
    case S::Doctype:
      startDoctype();
      nameHasHighBytes_ = false;
      if (isSpace(c)) ++pos_;
      else if (c != '>') error(ErrorCode::MissingWhitespaceBeforeDoctypeName);
      state_ = S::BeforeDoctypeName;
      return false;
    case S::BeforeDoctypeName:
      if (isSpace(c)) {
        ++pos_;
        return false;
      }
      if (c == '>') {
        error(ErrorCode::MissingDoctypeName);
        tag_.forceQuirks = true;
        ++pos_;
        return emitDoctype();
      }
      // Set before the name is read, so even a name that is a single null character counts as
      // present.
      tag_.hasName = true;
      state_ = S::DoctypeName;
      return false;
    case S::DoctypeName:
      for (;; ++pos_) {
        const int d = at(pos_);
        if (d == -1) return false;
        if (isSpace(d)) {
          ++pos_;
          state_ = S::AfterDoctypeName;
          return false;
        }
        if (d == '>') {
          ++pos_;
          return emitDoctype();
        }
        if (d == 0) {
          error(ErrorCode::UnexpectedNullCharacter);
          tag_.name += "\xEF\xBF\xBD";
        } else {
          appendName(tag_.name, d);
        }
      }
    case S::AfterDoctypeName:
      if (isSpace(c)) {
        ++pos_;
      } else if (c == '>') {
        ++pos_;
        return emitDoctype();
      } else if (startsWith("public", false) || startsWith("system", false)) {
        // One of the two keywords has matched, so c is a P or an S in either case. Setting bit
        // 0x20 folds 'P' to 'p', and that one letter tells them apart.
        state_ = (c | 0x20) == 'p' ? S::AfterDoctypePublicKeyword : S::AfterDoctypeSystemKeyword;
        pos_ += 6;
      } else {
        error(ErrorCode::InvalidCharacterSequenceAfterDoctypeName);
        tag_.forceQuirks = true;
        state_ = S::BogusDoctype;
      }
      return false;
    default: {  // after the PUBLIC or SYSTEM keyword
      const bool isPublic = state_ == S::AfterDoctypePublicKeyword;
      if (isSpace(c)) {
        ++pos_;
        state_ = isPublic ? S::BeforeDoctypePublicIdentifier : S::BeforeDoctypeSystemIdentifier;
      } else if (c == '"' || c == '\'') {
        error(isPublic ? ErrorCode::MissingWhitespaceAfterDoctypePublicKeyword
                       : ErrorCode::MissingWhitespaceAfterDoctypeSystemKeyword);
        // The quote is not consumed: the state entered here must read it to choose the quote kind
        // and set the identifier's flag.
        state_ = isPublic ? S::BeforeDoctypePublicIdentifier : S::BeforeDoctypeSystemIdentifier;
      } else if (c == '>') {
        error(isPublic ? ErrorCode::MissingDoctypePublicIdentifier
                       : ErrorCode::MissingDoctypeSystemIdentifier);
        tag_.forceQuirks = true;
        ++pos_;
        return emitDoctype();
      } else {
        error(isPublic ? ErrorCode::MissingQuoteBeforeDoctypePublicIdentifier
                       : ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier);
        tag_.forceQuirks = true;
        state_ = S::BogusDoctype;
      }
      return false;
    }
  }
}

bool Tokenizer::stepDoctypeIdentifiers() {
  const int c = at(pos_);
  if (c == -1) {
    error(ErrorCode::EofInDoctype);
    tag_.forceQuirks = true;
    return emitDoctype();
  }
  switch (state_) {
    case S::BeforeDoctypePublicIdentifier:
    case S::BeforeDoctypeSystemIdentifier:
    case S::BetweenDoctypePublicAndSystemIdentifiers: {
      const bool isPublic = state_ == S::BeforeDoctypePublicIdentifier;
      if (isSpace(c)) {
        ++pos_;
      } else if (c == '"' || c == '\'') {
        // The flag is set at the opening quote, so an empty identifier can be told from an absent
        // one.
        ++pos_;
        (isPublic ? tag_.hasPublicId : tag_.hasSystemId) = true;
        state_ = isPublic ? (c == '"' ? S::DoctypePublicIdentifierDoubleQuoted
                                      : S::DoctypePublicIdentifierSingleQuoted)
                          : (c == '"' ? S::DoctypeSystemIdentifierDoubleQuoted
                                      : S::DoctypeSystemIdentifierSingleQuoted);
      } else if (c == '>') {
        ++pos_;
        // Once a public identifier has been read the system one is optional, so '>' is a normal
        // end in the Between state.
        if (state_ != S::BetweenDoctypePublicAndSystemIdentifiers) {
          error(isPublic ? ErrorCode::MissingDoctypePublicIdentifier
                         : ErrorCode::MissingDoctypeSystemIdentifier, pos_ - 1);
          tag_.forceQuirks = true;
        }
        return emitDoctype();
      } else {
        error(isPublic ? ErrorCode::MissingQuoteBeforeDoctypePublicIdentifier
                       : ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier);
        tag_.forceQuirks = true;
        state_ = S::BogusDoctype;
      }
      return false;
    }
    case S::DoctypePublicIdentifierDoubleQuoted:
    case S::DoctypePublicIdentifierSingleQuoted:
    case S::DoctypeSystemIdentifierDoubleQuoted:
    case S::DoctypeSystemIdentifierSingleQuoted: return stepDoctypeQuotedIdentifier(c);
    case S::AfterDoctypePublicIdentifier:
      if (isSpace(c)) {
        ++pos_;
        state_ = S::BetweenDoctypePublicAndSystemIdentifiers;
      } else if (c == '>') {
        ++pos_;
        return emitDoctype();
      } else if (c == '"' || c == '\'') {
        error(ErrorCode::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers);
        state_ = S::BetweenDoctypePublicAndSystemIdentifiers;
      } else {
        error(ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier);
        tag_.forceQuirks = true;
        state_ = S::BogusDoctype;
      }
      return false;
    default:  // AfterDoctypeSystemIdentifier
      if (isSpace(c)) {
        ++pos_;
      } else if (c == '>') {
        ++pos_;
        return emitDoctype();
      } else {
        error(ErrorCode::UnexpectedCharacterAfterDoctypeSystemIdentifier);
        // Unlike the other ways into BogusDoctype, this one leaves forceQuirks alone, as the
        // system identifier is already complete.
        state_ = S::BogusDoctype;
      }
      return false;
  }
}

// Inside a quoted public or system identifier; c is the character there (not the end).
bool Tokenizer::stepDoctypeQuotedIdentifier(int c) {
  const bool isPublic = state_ == S::DoctypePublicIdentifierDoubleQuoted ||
                        state_ == S::DoctypePublicIdentifierSingleQuoted;
  const char quote = state_ == S::DoctypePublicIdentifierDoubleQuoted ||
                             state_ == S::DoctypeSystemIdentifierDoubleQuoted
                         ? '"'
                         : '\'';
  std::string& id = isPublic ? tag_.publicId : tag_.systemId;
  // The character is consumed before it is tested, so the errors below point at pos_ - 1 and an
  // early '>' falls inside the emitted span.
  ++pos_;
  if (c == quote) {
    state_ = isPublic ? S::AfterDoctypePublicIdentifier : S::AfterDoctypeSystemIdentifier;
  } else if (c == 0) {
    error(ErrorCode::UnexpectedNullCharacter, pos_ - 1);
    id += "\xEF\xBF\xBD";
  } else if (c == '>') {
    error(isPublic ? ErrorCode::AbruptDoctypePublicIdentifier
                   : ErrorCode::AbruptDoctypeSystemIdentifier,
          pos_ - 1);
    // A '>' ends the DOCTYPE even between quotes: PUBLIC "ab> gives the public identifier ab and
    // forces quirks.
    tag_.forceQuirks = true;
    return emitDoctype();
  } else {
    id += static_cast<char>(c);
  }
  return false;
}

}  // namespace tagwright::markup::detail
