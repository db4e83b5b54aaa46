#pragma once

// The HTML standard's tokenizer on UTF-8 bytes. Only ASCII steers it, so it reads bytes: a
// byte from 0x80 up is "anything else" in every state. Characters come out as runs of the
// text (spans), not one by one.

#include "markup/html_parser.h"
#include "markup/tags.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tagwright::markup::detail {

enum class TokenType : std::uint8_t { Characters, StartTag, EndTag, Comment, Doctype, EndOfFile };

// What a Characters token holds.
enum class CharKind : std::uint8_t {
  Text,   // the span's bytes as they are (in raw text a NUL there stands for U+FFFD)
  Null,   // one U+0000 (data, CDATA)
  Space,  // one whitespace character from a character reference
  Other,  // one other character from a character reference
};

struct Attribute {
  std::string name;
  std::string value;
};

struct Token {
  TokenType type = TokenType::EndOfFile;
  Span span;
  CharKind chars = CharKind::Text;
  std::string name;  // a tag's name in lower case, a DOCTYPE's name
  Tag tag = Tag::Unknown;  // a tag's, by its name
  bool selfClosing = false;
  std::vector<Attribute> attributes;  // the first `attributeCount` are this tag's
  std::size_t attributeCount = 0;
  // DOCTYPE
  bool forceQuirks = false;
  bool hasName = false, hasPublicId = false, hasSystemId = false;
  std::string publicId, systemId;

  const std::string* attribute(std::string_view attributeName) const;
};

enum class TokenizerState : std::uint8_t {
  Data, Rcdata, Rawtext, ScriptData, Plaintext, TagOpen, EndTagOpen, TagName,
  RcdataLessThan, RcdataEndTagOpen, RcdataEndTagName,
  RawtextLessThan, RawtextEndTagOpen, RawtextEndTagName,
  ScriptDataLessThan, ScriptDataEndTagOpen, ScriptDataEndTagName, ScriptDataEscapeStart,
  ScriptDataEscapeStartDash, ScriptDataEscaped, ScriptDataEscapedDash,
  ScriptDataEscapedDashDash, ScriptDataEscapedLessThan, ScriptDataEscapedEndTagOpen,
  ScriptDataEscapedEndTagName, ScriptDataDoubleEscapeStart, ScriptDataDoubleEscaped,
  ScriptDataDoubleEscapedDash, ScriptDataDoubleEscapedDashDash,
  ScriptDataDoubleEscapedLessThan, ScriptDataDoubleEscapeEnd,
  BeforeAttributeName, AttributeName, AfterAttributeName, BeforeAttributeValue,
  AttributeValueDoubleQuoted, AttributeValueSingleQuoted, AttributeValueUnquoted,
  AfterAttributeValueQuoted, SelfClosingStartTag, BogusComment, MarkupDeclarationOpen,
  CommentStart, CommentStartDash, Comment, CommentLessThan, CommentLessThanBang,
  CommentLessThanBangDash, CommentLessThanBangDashDash, CommentEndDash, CommentEnd,
  CommentEndBang, Doctype, BeforeDoctypeName, DoctypeName, AfterDoctypeName,
  AfterDoctypePublicKeyword, BeforeDoctypePublicIdentifier,
  DoctypePublicIdentifierDoubleQuoted, DoctypePublicIdentifierSingleQuoted,
  AfterDoctypePublicIdentifier, BetweenDoctypePublicAndSystemIdentifiers,
  AfterDoctypeSystemKeyword, BeforeDoctypeSystemIdentifier,
  DoctypeSystemIdentifierDoubleQuoted, DoctypeSystemIdentifierSingleQuoted,
  AfterDoctypeSystemIdentifier, BogusDoctype, CdataSection, CdataSectionBracket,
  CdataSectionEnd,
};

// What the tokenizer holds between tokens, where a checkpoint can be taken: a state that
// reads text, and the name an end tag must have to end raw text.
struct TokenizerCheckpoint {
  std::size_t position = 0;
  TokenizerState state = TokenizerState::Data;
  std::string lastStartTag;
  bool operator==(const TokenizerCheckpoint&) const = default;
};

class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::vector<ParseError>& errors);

  // The next token; valid until the next call.
  const Token& next();

  // Set by the tree construction.
  void setState(TokenizerState state);
  void setAllowCdata(bool allow) { allowCdata_ = allow; }

  std::size_t position() const { return pos_; }
  TokenizerState state() const { return state_; }
  // Between tokens, in a state that reads text: where a checkpoint can be.
  bool atCheckpoint() const;
  TokenizerCheckpoint checkpoint() const;
  void restore(const TokenizerCheckpoint& checkpoint);
  // Runs of text stop after this many bytes, so that long text has checkpoints inside.
  static constexpr std::size_t kMaxRun = 16 * 1024;

 private:
  int at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : -1;
  }
  void error(ErrorCode code, std::size_t offset);
  void error(ErrorCode code) { error(code, pos_); }

  bool step();  // one state's work; true when a token is ready
  bool stepText();
  bool stepTag();
  bool stepAttribute();
  bool stepRawText();
  bool stepScript();
  bool stepComment();
  bool stepDoctype();
  bool stepDoctypeIdentifiers();
  bool stepDoctypeQuotedIdentifier(int c);

  bool textRun(TokenizerState state);
  bool endTagNameInRawText(TokenizerState textState);
  bool emitText(std::size_t begin, std::size_t end);
  bool emitChar(CharKind kind, std::size_t begin, std::size_t end);
  bool emitTag();
  bool emitComment();
  bool emitDoctype();
  bool emitEndOfFile();

  void startTag(TokenType type, std::size_t lessThan);
  void startAttribute();
  void leaveAttributeName();
  void startComment(std::size_t lessThan);
  void startDoctype();
  bool appropriateEndTag() const { return tag_.name == lastStartTag_; }
  bool startsWith(std::string_view pattern, bool caseSensitive) const;
  bool inAttributeValue() const;
  // At '&': reads a reference into the attribute value, or as text; true when a token is ready.
  bool characterReference();
  bool numericReference(std::size_t amp);
  void appendToValue(char32_t c);
  void appendName(std::string& name, int c);

  std::string_view text_;
  std::vector<ParseError>& errors_;
  std::size_t pos_ = 0;
  TokenizerState state_ = TokenizerState::Data;
  TokenizerState returnState_ = TokenizerState::Data;
  bool allowCdata_ = false;
  std::string lastStartTag_;

  Token tag_;  // the tag, comment or DOCTYPE being read
  Token chars_;
  Token* ready_ = nullptr;
  bool tagPending_ = false;  // a text run went out first; the tag follows
  std::size_t tokenStart_ = 0;
  std::size_t runStart_ = 0;  // raw text: where the text run began
  std::size_t endTagStart_ = 0;  // raw text: the '<' of a possible end tag
  bool rawEndTag_ = false;  // the tag being read ends raw text: the run before it goes first
  std::size_t tempStart_ = 0;  // script data: where "script" of a double escape may begin
  Attribute* attribute_ = nullptr;
  Attribute droppedAttribute_;
  bool nameHasHighBytes_ = false;
  bool attributeHasHighBytes_ = false;
  std::unordered_set<std::string> attributeNames_;  // of a tag with many attributes
};

bool isSpace(int c);

}  // namespace tagwright::markup::detail
