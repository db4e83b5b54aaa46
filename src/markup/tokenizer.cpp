/*
 * Runs a state machine over bytes that turns markup into tokens: next() repeats step(), which
 * passes the current state to the handler of its group, until an emit method points ready_ at a
 * finished token. Text leaves as spans of the input, while a tag's name and attributes gather in
 * one reused tag_. A tag that ends raw text takes two calls, the run before it first and then the
 * tag. Character references end up either as a token of their own or in the attribute value being
 * built, depending on returnState_.
 */
#include "markup/tokenizer.h"

#include "markup/named_references.h"
#include "markup/text_scan.h"

#include <algorithm>
#include <array>

namespace tagwright::markup::detail {
namespace {

// at() gives -1 at the end of the input, and -1 | 0x20 is still -1, so the end never passes for a
// letter.
bool isAlpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
// Folds ASCII only, so the bytes of a multi-byte UTF-8 character pass unchanged.
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c); }

// The bytes that end a run of text in the data state.
constexpr std::array<bool, 256> kDataStops = [] {
  std::array<bool, 256> stops{};
  stops['<'] = stops['&'] = stops[0] = true;
  return stops;
}();

// What windows-1252 has at 0x80-0x9F, where a numeric reference names a C1 control.
constexpr char32_t kC1Replacements[32] = {
    0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};

}  // namespace

bool isSpace(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r'; }

// Stops at attributeCount because later entries are left over from earlier tags. Null means the
// attribute is absent; one written without a value gives a pointer to an empty string. The pointer
// leads into the token's own storage.
const std::string* Token::attribute(std::string_view attributeName) const {
  for (std::size_t i = 0; i < attributeCount; ++i)
    if (attributes[i].name == attributeName) return &attributes[i].value;
  return nullptr;
}

Tokenizer::Tokenizer(std::string_view text, std::vector<ParseError>& errors)
    : text_(text), errors_(errors) {}

void Tokenizer::error(ErrorCode code, std::size_t offset) {
  // The span covers one byte, but is clamped to be empty at the end: in a 10-byte text, offset 10
  // gives {10, 10}.
  ParseError e{code, offset, {offset, std::min(offset + 1, text_.size())}, -1};
  errors_.push_back(e);
}

const Token& Tokenizer::next() {
  // emitTag has already completed tag_ and moved pos_ past it, so the tag is handed out without
  // another step.
  if (tagPending_) {
    tagPending_ = false;
    return tag_;
  }
  ready_ = nullptr;
  // A step may only change the state or drop input, as for "</>", so several can pass before a
  // token is ready.
  while (!step()) {
  }
  return *ready_;
}

bool Tokenizer::atCheckpoint() const {
  // pos_ is already past the pending tag, so resuming from it would lose that tag.
  if (tagPending_) return false;
  switch (state_) {
    case TokenizerState::Data: return true;
    case TokenizerState::Rcdata:
    case TokenizerState::Rawtext:
    case TokenizerState::ScriptData:
    // If the run began earlier than pos_, its text has been read but not handed out, and a
    // checkpoint does not record where the run began.
    case TokenizerState::Plaintext: return runStart_ == pos_;
    default: return false;
  }
}

TokenizerCheckpoint Tokenizer::checkpoint() const { return {pos_, state_, lastStartTag_}; }

// Brings back only what the checkpoint holds. The CDATA permission stays as it was last set, and
// errors already reported stay in the list.
void Tokenizer::restore(const TokenizerCheckpoint& checkpoint) {
  pos_ = checkpoint.position;
  state_ = checkpoint.state;
  lastStartTag_ = checkpoint.lastStartTag;
  // Starting an empty run at the restored position lets atCheckpoint() hold again at once in the
  // raw text states.
  runStart_ = pos_;
  tagPending_ = false;
  rawEndTag_ = false;
}

// The script data states are not listed but fall to the default, so a new state without a case
// here would go to stepScript.
bool Tokenizer::step() {
  switch (state_) {
    case TokenizerState::Data:
    case TokenizerState::TagOpen:
    case TokenizerState::EndTagOpen:
    case TokenizerState::CdataSection:
    case TokenizerState::CdataSectionBracket:
    case TokenizerState::CdataSectionEnd: return stepText();
    case TokenizerState::TagName:
    case TokenizerState::SelfClosingStartTag: return stepTag();
    case TokenizerState::BeforeAttributeName:
    case TokenizerState::AttributeName:
    case TokenizerState::AfterAttributeName:
    case TokenizerState::BeforeAttributeValue:
    case TokenizerState::AttributeValueDoubleQuoted:
    case TokenizerState::AttributeValueSingleQuoted:
    case TokenizerState::AttributeValueUnquoted:
    case TokenizerState::AfterAttributeValueQuoted: return stepAttribute();
    case TokenizerState::Rcdata:
    case TokenizerState::RcdataLessThan:
    case TokenizerState::RcdataEndTagOpen:
    case TokenizerState::RcdataEndTagName:
    case TokenizerState::Rawtext:
    case TokenizerState::RawtextLessThan:
    case TokenizerState::RawtextEndTagOpen:
    case TokenizerState::RawtextEndTagName:
    case TokenizerState::Plaintext: return stepRawText();
    case TokenizerState::BogusComment:
    case TokenizerState::MarkupDeclarationOpen:
    case TokenizerState::CommentStart:
    case TokenizerState::CommentStartDash:
    case TokenizerState::Comment:
    case TokenizerState::CommentLessThan:
    case TokenizerState::CommentLessThanBang:
    case TokenizerState::CommentLessThanBangDash:
    case TokenizerState::CommentLessThanBangDashDash:
    case TokenizerState::CommentEndDash:
    case TokenizerState::CommentEnd:
    case TokenizerState::CommentEndBang: return stepComment();
    case TokenizerState::Doctype:
    case TokenizerState::BeforeDoctypeName:
    case TokenizerState::DoctypeName:
    case TokenizerState::AfterDoctypeName:
    case TokenizerState::AfterDoctypePublicKeyword:
    case TokenizerState::AfterDoctypeSystemKeyword:
    case TokenizerState::BogusDoctype: return stepDoctype();
    case TokenizerState::BeforeDoctypePublicIdentifier:
    case TokenizerState::DoctypePublicIdentifierDoubleQuoted:
    case TokenizerState::DoctypePublicIdentifierSingleQuoted:
    case TokenizerState::AfterDoctypePublicIdentifier:
    case TokenizerState::BetweenDoctypePublicAndSystemIdentifiers:
    case TokenizerState::BeforeDoctypeSystemIdentifier:
    case TokenizerState::DoctypeSystemIdentifierDoubleQuoted:
    case TokenizerState::DoctypeSystemIdentifierSingleQuoted:
    case TokenizerState::AfterDoctypeSystemIdentifier: return stepDoctypeIdentifiers();
    default: return stepScript();
  }
}

bool Tokenizer::stepText() {
  const int c = at(pos_);
  switch (state_) {
    case TokenizerState::Data: {
      // The limit counts bytes, not characters, so a run may end inside a UTF-8 sequence. A run of
      // 40000 bytes leaves as 16384, 16384 and 7232.
      const std::size_t limit = std::min(text_.size(), pos_ + kMaxRun);
      std::size_t p = pos_;
      while (p < limit && !kDataStops[static_cast<unsigned char>(text_[p])]) ++p;
      if (p > pos_) {
        const std::size_t begin = pos_;
        pos_ = p;
        return emitText(begin, p);
      }
      // The run was empty, so pos_ has not moved and c is still the byte that stopped it.
      if (c == -1) return emitEndOfFile();
      if (c == '<') {
        tokenStart_ = pos_++;
        state_ = TokenizerState::TagOpen;
        return false;
      }
      if (c == '&') {
        returnState_ = TokenizerState::Data;
        return characterReference();
      }
      // Only NUL can get here, as the end and the other two stop bytes have returned above.
      error(ErrorCode::UnexpectedNullCharacter);
      ++pos_;
      return emitChar(CharKind::Null, pos_ - 1, pos_);
    }
    case TokenizerState::TagOpen:
      if (isAlpha(c)) {
        // The letter is not consumed: TagName reads it again as the first of the name.
        startTag(TokenType::StartTag, tokenStart_);
        state_ = TokenizerState::TagName;
      } else if (c == '!') {
        ++pos_;
        state_ = TokenizerState::MarkupDeclarationOpen;
      } else if (c == '/') {
        ++pos_;
        state_ = TokenizerState::EndTagOpen;
      } else if (c == '?') {
        error(ErrorCode::UnexpectedQuestionMarkInsteadOfTagName);
        startComment(tokenStart_);
        state_ = TokenizerState::BogusComment;
      } else {
        error(c == -1 ? ErrorCode::EofBeforeTagName : ErrorCode::InvalidFirstCharacterOfTagName);
        state_ = TokenizerState::Data;
        // Only the '<' becomes text, and the byte after it is read again in the data state: "a <
        // b" gives the runs "a ", "<" and " b".
        return emitText(tokenStart_, pos_);
      }
      return false;
    case TokenizerState::EndTagOpen:
      if (isAlpha(c)) {
        startTag(TokenType::EndTag, tokenStart_);
        state_ = TokenizerState::TagName;
      } else if (c == '>') {
        error(ErrorCode::MissingEndTagName);
        // "</>" produces an error but no token, so next() goes on with the text after it.
        ++pos_;
        state_ = TokenizerState::Data;
      } else if (c == -1) {
        error(ErrorCode::EofBeforeTagName);
        state_ = TokenizerState::Data;
        // The input ends in "</", and both bytes go out as text; the following call finds the end
        // of the file.
        return emitText(tokenStart_, pos_);
      } else {
        error(ErrorCode::InvalidFirstCharacterOfTagName);
        startComment(tokenStart_);
        state_ = TokenizerState::BogusComment;
      }
      return false;
    // Nothing is emitted while the section is read. runStart_ marks where its text began, and the
    // whole stretch leaves as one run once "]]>" or the end is found.
    case TokenizerState::CdataSection: {
      std::size_t p = pos_;
      while (p < text_.size() && text_[p] != ']') ++p;
      pos_ = p;
      if (c == -1 || p == text_.size()) {
        error(ErrorCode::EofInCdata);
        state_ = TokenizerState::Data;
        // Text of the unclosed section goes first; the end of the file then follows from the data
        // state on the next call.
        if (pos_ > runStart_) return emitText(runStart_, pos_);
        return emitEndOfFile();
      }
      ++pos_;
      state_ = TokenizerState::CdataSectionBracket;
      return false;
    }
    case TokenizerState::CdataSectionBracket:
      if (c == ']') {
        ++pos_;
        state_ = TokenizerState::CdataSectionEnd;
      } else {
        // A single ']' is plain content. The byte after it is not consumed, so the section state
        // looks at it again.
        state_ = TokenizerState::CdataSection;
      }
      return false;
    default:  // CdataSectionEnd
      // Further brackets keep this state, so only the last two belong to the terminator: "a]]]>"
      // yields "a]".
      if (c == ']') {
        ++pos_;
      } else if (c == '>') {
        ++pos_;
        state_ = TokenizerState::Data;
        // The 3 takes "]]>" off the run. An empty section emits nothing and reading continues as
        // data.
        if (pos_ - 3 > runStart_) return emitText(runStart_, pos_ - 3);
      } else {
        state_ = TokenizerState::CdataSection;
      }
      return false;
  }
}

// Also finishes what the attribute states begin, since a '/' seen there leads to
// SelfClosingStartTag.
bool Tokenizer::stepTag() {
  if (state_ == TokenizerState::SelfClosingStartTag) {
    const int c = at(pos_);
    if (c == '>') {
      ++pos_;
      tag_.selfClosing = true;
      return emitTag();
    }
    if (c == -1) {
      error(ErrorCode::EofInTag);
      // A tag cut off by the end of the input is dropped; no tag token is made from it.
      return emitEndOfFile();
    }
    // The byte after the '/' is not consumed, so "<a/b>" reads on with an attribute named b.
    error(ErrorCode::UnexpectedSolidusInTag);
    state_ = TokenizerState::BeforeAttributeName;
    return false;
  }
  for (;;) {
    const int c = at(pos_);
    if (isSpace(c) && c != '\r') {
      ++pos_;
      state_ = TokenizerState::BeforeAttributeName;
      return false;
    }
    switch (c) {
      case '\r':
        ++pos_;
        state_ = TokenizerState::BeforeAttributeName;
        return false;
      case '/':
        ++pos_;
        state_ = TokenizerState::SelfClosingStartTag;
        return false;
      case '>':
        ++pos_;
        return emitTag();
      case 0:
        error(ErrorCode::UnexpectedNullCharacter);
        tag_.name += "\xEF\xBF\xBD";
        ++pos_;
        break;
      case -1:
        error(ErrorCode::EofInTag);
        return emitEndOfFile();
      default:
        appendName(tag_.name, c);
        ++pos_;
    }
  }
}

void Tokenizer::appendName(std::string& name, int c) {
  // One byte cannot show whether a sequence is valid, so the repair waits until the name is
  // complete, and pure ASCII names skip it.
  if (c >= 0x80) nameHasHighBytes_ = true;
  name += lower(c);
}

// Resets tag_ for a new tag whose '<' is at lessThan. The attribute vector keeps its entries so
// that their strings can be reused, and only the count goes to zero; emitTag sets the end of the
// span.
void Tokenizer::startTag(TokenType type, std::size_t lessThan) {
  tag_.type = type;
  tag_.span = {lessThan, lessThan};
  tag_.name.clear();
  tag_.selfClosing = false;
  tag_.attributeCount = 0;
  nameHasHighBytes_ = false;
  if (!attributeNames_.empty()) attributeNames_ = {};  // clear() would keep its buckets
}

void Tokenizer::startAttribute() {
  // Growing the vector may move its entries, so attribute_ is taken only afterwards. A reused
  // entry still holds an older tag's strings, hence the clearing below.
  if (tag_.attributes.size() <= tag_.attributeCount) tag_.attributes.emplace_back();
  attribute_ = &tag_.attributes[tag_.attributeCount++];
  attributeHasHighBytes_ = false;
  attribute_->name.clear();
  attribute_->value.clear();
}

// To be called once the name is complete and before any of its value is read, because it may point
// attribute_ elsewhere.
void Tokenizer::leaveAttributeName() {
  const std::size_t count = tag_.attributeCount - 1;
  // Names are compared as characters: bytes that are not UTF-8 are U+FFFD by then.
  if (attributeHasHighBytes_) replaceInvalidUtf8(attribute_->name);
  const std::string& name = attribute_->name;
  bool duplicate = false;
  // A tag with very many attributes would make this quadratic: past a few, the names are
  // looked up in a set kept aside.
  constexpr std::size_t kFew = 16;
  if (count < kFew) {
    for (std::size_t i = 0; i < count && !duplicate; ++i)
      duplicate = tag_.attributes[i].name == name;
  } else {
    // The 17th attribute is the first to have a count of 16: it enters the sixteen earlier names
    // and then its own. Later ones add just their own name, until startTag empties the set.
    if (attributeNames_.empty())
      for (std::size_t i = 0; i < count; ++i) attributeNames_.insert(tag_.attributes[i].name);
    duplicate = !attributeNames_.insert(name).second;
  }
  if (!duplicate) return;
  error(ErrorCode::DuplicateAttribute);
  // The first attribute of a name wins. The duplicate's value must still be read to find where it
  // ends, so attribute_ is turned to a spare object that the token does not include.
  droppedAttribute_ = std::move(*attribute_);
  --tag_.attributeCount;
  attribute_ = &droppedAttribute_;
}

// Expects pos_ to be just past the '>'.
bool Tokenizer::emitTag() {
  state_ = TokenizerState::Data;
  tag_.span.end = pos_;
  if (nameHasHighBytes_) replaceInvalidUtf8(tag_.name);
  // The lookup must follow the repair above, so that tag and name agree.
  tag_.tag = tagOf(tag_.name);
  if (tag_.type == TokenType::StartTag) {
    // Only start tags are remembered: appropriateEndTag() compares an end tag's name with this
    // one.
    lastStartTag_ = tag_.name;
  } else {
    // These errors are placed on the '>' itself, at pos_ - 1. The end tag still goes out with its
    // attributes and flag.
    if (tag_.attributeCount > 0) error(ErrorCode::EndTagWithAttributes, pos_ - 1);
    if (tag_.selfClosing) error(ErrorCode::EndTagWithTrailingSolidus, pos_ - 1);
  }
  if (rawEndTag_) {
    rawEndTag_ = false;
    // With no text before the end tag, the tag goes out directly and no empty run is made.
    if (tag_.span.begin > runStart_) {
      tagPending_ = true;
      return emitText(runStart_, tag_.span.begin);
    }
  }
  ready_ = &tag_;
  return true;
}

bool Tokenizer::emitText(std::size_t begin, std::size_t end) {
  return emitChar(CharKind::Text, begin, end);
}

// For a reference, the span covers its source, such as "&amp;", and the token holds the kind but
// not the decoded character.
bool Tokenizer::emitChar(CharKind kind, std::size_t begin, std::size_t end) {
  chars_.type = TokenType::Characters;
  chars_.chars = kind;
  chars_.span = {begin, end};
  ready_ = &chars_;
  return true;
}

bool Tokenizer::emitEndOfFile() {
  state_ = TokenizerState::Data;
  // Staying at the end in the data state makes further calls return the end of the file again.
  pos_ = text_.size();
  if (rawEndTag_) {
    rawEndTag_ = false;
    // The unfinished end tag is dropped, but the raw text before it is still owed. It goes out
    // now, and the next call reports the end.
    if (tag_.span.begin > runStart_) return emitText(runStart_, tag_.span.begin);
  }
  chars_.type = TokenType::EndOfFile;
  chars_.span = {pos_, pos_};
  ready_ = &chars_;
  return true;
}

// Compares at pos_ without consuming. When case is ignored only the input is folded, so the
// pattern must be in lower case.
bool Tokenizer::startsWith(std::string_view pattern, bool caseSensitive) const {
  if (text_.size() - pos_ < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text_[pos_ + i];
    if ((caseSensitive ? c : lower(static_cast<unsigned char>(c))) != pattern[i]) return false;
  }
  return true;
}

// Relies on returnState_, so callers must set it before they start a reference.
bool Tokenizer::inAttributeValue() const {
  return returnState_ == TokenizerState::AttributeValueDoubleQuoted ||
         returnState_ == TokenizerState::AttributeValueSingleQuoted ||
         returnState_ == TokenizerState::AttributeValueUnquoted;
}

void Tokenizer::appendToValue(char32_t c) { appendUtf8(attribute_->value, c); }

bool Tokenizer::characterReference() {
  const std::size_t amp = pos_;
  const bool inValue = inAttributeValue();
  // Going back to the calling state first means each return below resumes in the right place.
  state_ = returnState_;
  const int c = at(amp + 1);
  if (c == '#') return numericReference(amp);
  pos_ = amp + 1;
  if (isAlnum(c)) {
    // The lookup sees at most 40 bytes, or fewer near the end of the input.
    const std::size_t window = std::min<std::size_t>(text_.size() - pos_, 40);
    if (const NamedReference* ref = longestNamedReference(text_.substr(pos_, window))) {
      const std::size_t end = pos_ + ref->length;
      const bool semicolon = ref->name[ref->length - 1] == ';';
      pos_ = end;
      // In a value, a name without ';' before '=' or an alphanumeric stays as written and is no
      // error, which keeps query strings whole: "?a=1&copy=2" is left alone, though in text
      // "&copy" would be a reference.
      if (inValue && !semicolon && (at(end) == '=' || isAlnum(at(end)))) {
        attribute_->value.append(text_.substr(amp, end - amp));
        return false;
      }
      if (!semicolon) error(ErrorCode::MissingSemicolonAfterCharacterReference, end);
      if (inValue) {
        appendToValue(ref->first);
        // Some names stand for two code points; a zero second one means there is just one.
        if (ref->second) appendToValue(ref->second);
        return false;
      }
      // A reference to whitespace is set apart from other characters: "&Tab;" is Space, "&amp;" is
      // Other.
      return emitChar(isSpace(static_cast<int>(ref->first)) ? CharKind::Space : CharKind::Other,
                      amp, end);
    }
    // The ambiguous ampersand: letters and digits go as they are; a ';' after them is an error.
    std::size_t p = pos_;
    while (isAlnum(at(p))) ++p;
    if (at(p) == ';') error(ErrorCode::UnknownNamedCharacterReference, p);
    pos_ = p;
  }
  // A lone '&' gets here too, with pos_ just after it, so the '&' in "a & b" stays text without an
  // error.
  if (inValue) {
    attribute_->value.append(text_.substr(amp, pos_ - amp));
    return false;
  }
  return emitText(amp, pos_);
}

// amp is the offset of the '&'. The digits start after "&#" and an optional x, and pos_ moves only
// once the extent is known.
bool Tokenizer::numericReference(std::size_t amp) {
  const bool inValue = inAttributeValue();
  std::size_t p = amp + 2;
  const bool hex = at(p) == 'x' || at(p) == 'X';
  if (hex) ++p;
  const std::size_t digits = p;
  char32_t value = 0;
  for (;; ++p) {
    const int c = at(p);
    int digit;
    if (isDigit(c)) digit = c - '0';
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') digit = (c | 0x20) - 'a' + 10;
    else break;
    // The cap is the first value outside Unicode. Once reached it holds, as a further digit only
    // gives something larger, and 0x110000 * 16 + 15 still fits in 32 bits, so no number of digits
    // can overflow.
    value = std::min<char32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
  }
  // Without digits, what was read stays literal: "&#x;" gives "&#x", and the ';' is read next as
  // ordinary input.
  if (p == digits) {
    error(ErrorCode::AbsenceOfDigitsInNumericCharacterReference, p);
    pos_ = p;
    if (inValue) {
      attribute_->value.append(text_.substr(amp, p - amp));
      return false;
    }
    return emitText(amp, p);
  }
  // A missing ';' is an error, but the number still counts as a reference.
  if (at(p) == ';') ++p;
  else error(ErrorCode::MissingSemicolonAfterCharacterReference, p);
  pos_ = p;
  if (value == 0) {
    error(ErrorCode::NullCharacterReference, p);
    value = 0xFFFD;
  } else if (value > 0x10FFFF) {
    error(ErrorCode::CharacterReferenceOutsideUnicodeRange, p);
    value = 0xFFFD;
  } else if (value >= 0xD800 && value <= 0xDFFF) {
    error(ErrorCode::SurrogateCharacterReference, p);
    value = 0xFFFD;
  } else if (isNoncharacter(value)) {
    // Noncharacters are reported but keep their value, unlike the three cases above.
    error(ErrorCode::NoncharacterCharacterReference, p);
  } else if (value == 0x0D || isControl(value)) {
    error(ErrorCode::ControlCharacterReference, p);
    // Only 0x80 to 0x9F are remapped, so "&#128;" becomes U+20AC, while a carriage return or a
    // lower control keeps its value. The carriage return is named above because isControl leaves
    // it out.
    if (value >= 0x80 && value <= 0x9F) value = kC1Replacements[value - 0x80];
  }
  if (inValue) {
    appendToValue(value);
    return false;
  }
  return emitChar(isSpace(static_cast<int>(value)) ? CharKind::Space : CharKind::Other, amp, p);
}

}  // namespace tagwright::markup::detail
