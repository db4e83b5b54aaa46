// The tokenizer's raw text: RCDATA, RAWTEXT, PLAINTEXT and script data with its escapes. The
// text is one run from where it began; only an end tag of the element that holds it, a
// character reference (RCDATA) or the end of the text ends the run.

#include "markup/tokenizer.h"

#include <algorithm>

namespace tagwright::markup::detail {
namespace {

// Setting bit 0x20 folds 'A' to 'a', so one range covers both cases. The end marker -1 stays -1
// and is no letter.
bool isAlpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

using S = TokenizerState;

}  // namespace

// Starts a new run at pos_. The steps below assign state_ directly instead, which leaves runStart_
// alone and so keeps a failed end tag inside the text around it.
void Tokenizer::setState(TokenizerState state) {
  state_ = state;
  runStart_ = pos_;
}

// Scans raw text up to a byte that may end it; true when a token is ready.
bool Tokenizer::textRun(TokenizerState state) {
  const bool references = state == S::Rcdata;
  const bool tags = state != S::Plaintext;
  // A failed end tag may have carried pos_ past the cap, and the inner max keeps the limit from
  // falling behind it. With a cap of 10, runStart_ 0 and pos_ 12 in a longer text, the limit is
  // 12: the loop does not run and 12 bytes go out.
  const std::size_t limit = std::min(text_.size(), std::max(runStart_ + kMaxRun, pos_));
  std::size_t p = pos_;
  for (; p < limit; ++p) {
    const char b = text_[p];
    if ((b == '<' && tags) || (b == '&' && references)) break;
    if (b == 0) error(ErrorCode::UnexpectedNullCharacter, p);
  }
  pos_ = p;
  if (p >= text_.size()) {
    if (pos_ > runStart_) {
      const std::size_t begin = runStart_;
      // The run is emptied before its text goes out, so the next call finds pos_ equal to
      // runStart_ and emits the end of file.
      runStart_ = pos_;
      return emitText(begin, pos_);
    }
    return emitEndOfFile();
  }
  if (p == limit) {
    const std::size_t begin = runStart_;
    runStart_ = pos_;
    return emitText(begin, pos_);
  }
  if (text_[p] == '<') {
    // The '<' is stepped over but stays in the run, since it is plain text unless an end tag
    // follows. endTagStart_ remembers where such a tag would begin.
    endTagStart_ = pos_++;
    state_ = state == S::Rcdata ? S::RcdataLessThan
             : state == S::Rawtext ? S::RawtextLessThan
                                   : S::ScriptDataLessThan;
    return false;
  }
  // Text before the '&' goes out first and pos_ stays on the '&'. The next call then has an empty
  // run and reads the reference.
  if (pos_ > runStart_) {
    const std::size_t begin = runStart_;
    runStart_ = pos_;
    return emitText(begin, pos_);
  }
  returnState_ = S::Rcdata;
  const bool ready = characterReference();
  runStart_ = pos_;
  return ready;
}

// The name of a possible end tag in raw text: an end tag if it is the open element's.
bool Tokenizer::endTagNameInRawText(TokenizerState textState) {
  for (;;) {
    const int c = at(pos_);
    if (isAlpha(c)) {
      tag_.name += static_cast<char>(c | 0x20);
      ++pos_;
      continue;
    }
    if (appropriateEndTag()) {
      if (isSpace(c)) {
        ++pos_;
        state_ = S::BeforeAttributeName;
        return false;
      }
      if (c == '/') {
        ++pos_;
        state_ = S::SelfClosingStartTag;
        return false;
      }
      if (c == '>') {
        ++pos_;
        return emitTag();
      }
    }
    // Neither pos_ nor runStart_ is moved back, so the "</" and the letters read so far simply
    // remain text. The character that ended the name is read again in textState.
    rawEndTag_ = false;
    state_ = textState;
    return false;
  }
}

bool Tokenizer::stepRawText() {
  const int c = at(pos_);
  switch (state_) {
    case S::Rcdata:
    case S::Rawtext:
    case S::Plaintext: return textRun(state_);
    case S::RcdataLessThan:
    case S::RawtextLessThan:
      if (c == '/') {
        ++pos_;
        state_ = state_ == S::RcdataLessThan ? S::RcdataEndTagOpen : S::RawtextEndTagOpen;
      } else {
        state_ = state_ == S::RcdataLessThan ? S::Rcdata : S::Rawtext;
      }
      return false;
    case S::RcdataEndTagOpen:
    case S::RawtextEndTagOpen: {
      const bool rcdata = state_ == S::RcdataEndTagOpen;
      if (isAlpha(c)) {
        // The letter is left unread, because the name state collects the whole name from its first
        // letter.
        startTag(TokenType::EndTag, endTagStart_);
        rawEndTag_ = true;
        state_ = rcdata ? S::RcdataEndTagName : S::RawtextEndTagName;
      } else {
        state_ = rcdata ? S::Rcdata : S::Rawtext;
      }
      return false;
    }
    case S::RcdataEndTagName: return endTagNameInRawText(S::Rcdata);
    default: return endTagNameInRawText(S::Rawtext);
  }
}

// Steps script data, where "<!--" opens an escaped stretch and "<script" inside that a
// double-escaped one. An end tag can close the element in the plain and escaped states, but not in
// the double-escaped ones.
bool Tokenizer::stepScript() {
  const int c = at(pos_);
  switch (state_) {
    case S::ScriptData: return textRun(S::ScriptData);
    case S::ScriptDataLessThan:
      if (c == '/') {
        ++pos_;
        state_ = S::ScriptDataEndTagOpen;
      } else if (c == '!') {
        ++pos_;
        state_ = S::ScriptDataEscapeStart;
      } else {
        state_ = S::ScriptData;
      }
      return false;
    case S::ScriptDataEndTagOpen:
    case S::ScriptDataEscapedEndTagOpen: {
      const bool escaped = state_ == S::ScriptDataEscapedEndTagOpen;
      if (isAlpha(c)) {
        startTag(TokenType::EndTag, endTagStart_);
        rawEndTag_ = true;
        state_ = escaped ? S::ScriptDataEscapedEndTagName : S::ScriptDataEndTagName;
      } else {
        state_ = escaped ? S::ScriptDataEscaped : S::ScriptData;
      }
      return false;
    }
    case S::ScriptDataEndTagName: return endTagNameInRawText(S::ScriptData);
    case S::ScriptDataEscapedEndTagName: return endTagNameInRawText(S::ScriptDataEscaped);
    case S::ScriptDataEscapeStart:
    case S::ScriptDataEscapeStartDash:
      if (c == '-') {
        ++pos_;
        // The second dash leads straight to the DashDash state, so in "<!-->" the '>' already
        // returns to plain script data.
        state_ = state_ == S::ScriptDataEscapeStart ? S::ScriptDataEscapeStartDash
                                                    : S::ScriptDataEscapedDashDash;
      } else {
        state_ = S::ScriptData;
      }
      return false;
    case S::ScriptDataEscaped:
    case S::ScriptDataEscapedDash:
    case S::ScriptDataEscapedDashDash:
      if (c == -1) {
        error(ErrorCode::EofInScriptHtmlCommentLikeText);
        // Falling back to ScriptData lets textRun() send out the pending text and then the end of
        // file.
        state_ = S::ScriptData;
        return false;
      }
      if (c == 0) error(ErrorCode::UnexpectedNullCharacter);
      ++pos_;
      if (c == '-') {
        state_ = state_ == S::ScriptDataEscaped ? S::ScriptDataEscapedDash
                                                : S::ScriptDataEscapedDashDash;
      } else if (c == '<') {
        // The '<' has already been consumed, hence pos_ - 1.
        endTagStart_ = pos_ - 1;
        state_ = S::ScriptDataEscapedLessThan;
      } else if (c == '>' && state_ == S::ScriptDataEscapedDashDash) {
        state_ = S::ScriptData;
      } else {
        state_ = S::ScriptDataEscaped;
      }
      return false;
    case S::ScriptDataEscapedLessThan:
      if (c == '/') {
        ++pos_;
        state_ = S::ScriptDataEscapedEndTagOpen;
      } else if (isAlpha(c)) {
        // Marks where the word after '<' begins, so that it can be compared with "script" once a
        // delimiter is reached.
        tempStart_ = pos_;
        state_ = S::ScriptDataDoubleEscapeStart;
      } else {
        state_ = S::ScriptDataEscaped;
      }
      return false;
    case S::ScriptDataDoubleEscapeStart:
    case S::ScriptDataDoubleEscapeEnd: {
      const bool start = state_ == S::ScriptDataDoubleEscapeStart;
      if (isAlpha(c)) {
        ++pos_;
      } else if (isSpace(c) || c == '/' || c == '>') {
        std::string_view word = text_.substr(tempStart_, pos_ - tempStart_);
        const bool script = word.size() == 6 && [&] {
          for (int i = 0; i < 6; ++i)
            if ((word[i] | 0x20) != "script"[i]) return false;
          return true;
        }();
        ++pos_;
        // One comparison serves both directions. After an opening "<script>" both flags are true
        // and double escaping begins; after "</script>" script is true and start false, so it
        // drops back to single escaping. With another word the state stays at the level it came
        // from.
        state_ = script == start ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped;
      } else {
        state_ = start ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped;
      }
      return false;
    }
    case S::ScriptDataDoubleEscaped:
    case S::ScriptDataDoubleEscapedDash:
    case S::ScriptDataDoubleEscapedDashDash:
      if (c == -1) {
        error(ErrorCode::EofInScriptHtmlCommentLikeText);
        state_ = S::ScriptData;
        return false;
      }
      if (c == 0) error(ErrorCode::UnexpectedNullCharacter);
      ++pos_;
      if (c == '-') {
        state_ = state_ == S::ScriptDataDoubleEscaped ? S::ScriptDataDoubleEscapedDash
                                                      : S::ScriptDataDoubleEscapedDashDash;
      } else if (c == '<') {
        state_ = S::ScriptDataDoubleEscapedLessThan;
      } else if (c == '>' && state_ == S::ScriptDataDoubleEscapedDashDash) {
        state_ = S::ScriptData;
      } else {
        state_ = S::ScriptDataDoubleEscaped;
      }
      return false;
    default:  // ScriptDataDoubleEscapedLessThan
      if (c == '/') {
        ++pos_;
        // Set after the slash, so the word compared later is "script" and not "/script".
        tempStart_ = pos_;
        state_ = S::ScriptDataDoubleEscapeEnd;
      } else {
        state_ = S::ScriptDataDoubleEscaped;
      }
      return false;
  }
}

}  // namespace tagwright::markup::detail
