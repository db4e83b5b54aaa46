#pragma once

// HTML parsed as browsers parse it: the HTML standard's tokenizer and tree construction (every
// insertion mode, foster parenting, the adoption agency, the list of active formatting
// elements, template, select, frameset, foreign content), on a page's UTF-8 bytes, keeping for
// every element the tag that opened it and the tag that closed it, and every parse error.
//
// Explicit stacks only: no input makes it recurse. Time is linear in the page's size whatever
// the page holds. Standard C++ alone: no Qt, so it runs on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tagwright::markup {

// A byte range [begin, end) of the text. Empty (begin == end) where there is no such text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool empty() const { return begin == end; }
  bool contains(std::size_t offset) const { return begin <= offset && offset < end; }
};

enum class Namespace : std::uint8_t { Html, Svg, MathMl };

// How an element came to its end.
enum class Closed : std::uint8_t {
  ByEndTag,       // its own end tag, in endTag
  ByOtherEndTag,  // popped by the end tag of another element (in endTag): </div> closing an
                  // open <span>, </ul> an open <li>
  Implied,        // ended without an end tag where the tree construction ends it (a <p> by
                  // <div>, an <li> by <li>, <head> by text): endTag empty, where the token
                  // that ended it begins
  Void,           // no content: a void element, or a foreign element's "/>"
  AtEndOfFile,    // still open when the text ended
};

// Where an element's start tag came from.
enum class Opened : std::uint8_t {
  ByStartTag,     // its start tag, in startTag
  Implied,        // made by the parser with no tag of its own (html, head, body, tbody, colgroup)
  Reconstructed,  // a formatting element made again (active formatting elements, adoption
                  // agency): startTag is the span of the tag it copies
};

struct Element {
  std::string name;  // as the tree has it: lower case, svg's adjusted camelCase names
  Namespace ns = Namespace::Html;
  int parent = -1;  // index into Document::elements, -1 at the document's top
  Span startTag;    // the whole tag, '<' to '>'
  Span endTag;      // the whole end tag, '</' to '>'
  Opened opened = Opened::ByStartTag;
  Closed closed = Closed::AtEndOfFile;
};

// The parse errors the standard names. Tokenizer errors carry the standard's own codes
// (errorCodeName gives them in its kebab-case); the tree construction's "parse error" steps
// are told apart by what caused them.
enum class ErrorCode : std::uint16_t {
  // Tokenizer (the standard's list, in its order)
  AbruptClosingOfEmptyComment,
  AbruptDoctypePublicIdentifier,
  AbruptDoctypeSystemIdentifier,
  AbsenceOfDigitsInNumericCharacterReference,
  CdataInHtmlContent,
  CharacterReferenceOutsideUnicodeRange,
  ControlCharacterInInputStream,
  ControlCharacterReference,
  DuplicateAttribute,
  EndTagWithAttributes,
  EndTagWithTrailingSolidus,
  EofBeforeTagName,
  EofInCdata,
  EofInComment,
  EofInDoctype,
  EofInScriptHtmlCommentLikeText,
  EofInTag,
  IncorrectlyClosedComment,
  IncorrectlyOpenedComment,
  InvalidCharacterSequenceAfterDoctypeName,
  InvalidFirstCharacterOfTagName,
  MissingAttributeValue,
  MissingDoctypeName,
  MissingDoctypePublicIdentifier,
  MissingDoctypeSystemIdentifier,
  MissingEndTagName,
  MissingQuoteBeforeDoctypePublicIdentifier,
  MissingQuoteBeforeDoctypeSystemIdentifier,
  MissingSemicolonAfterCharacterReference,
  MissingWhitespaceAfterDoctypePublicKeyword,
  MissingWhitespaceAfterDoctypeSystemKeyword,
  MissingWhitespaceBeforeDoctypeName,
  MissingWhitespaceBetweenAttributes,
  MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers,
  NestedComment,
  NoncharacterCharacterReference,
  NoncharacterInInputStream,
  NonVoidHtmlElementStartTagWithTrailingSolidus,
  NullCharacterReference,
  SurrogateCharacterReference,
  SurrogateInInputStream,
  UnexpectedCharacterAfterDoctypeSystemIdentifier,
  UnexpectedCharacterInAttributeName,
  UnexpectedCharacterInUnquotedAttributeValue,
  UnexpectedEqualsSignBeforeAttributeName,
  UnexpectedNullCharacter,
  UnexpectedQuestionMarkInsteadOfTagName,
  UnexpectedSolidusInTag,
  UnknownNamedCharacterReference,
  InvalidUtf8,  // not the standard's: bytes that are not UTF-8 (decoded as U+FFFD)

  // Tree construction
  MissingDoctype,              // the first token is not a DOCTYPE (initial insertion mode)
  QuirksModeDoctype,           // a DOCTYPE that puts the page in quirks or limited-quirks mode
  UnexpectedDoctype,           // a DOCTYPE after the start
  UnexpectedStartTag,          // a start tag the insertion mode does not take (a second <html>,
                               // <body>, <frameset>; <head> in body; a nested <form>; ...)
  UnexpectedEndTag,            // an end tag with no open element of its name in scope (a stray
                               // </p> makes an empty p: this code too), or one the mode ignores
  UnclosedElements,            // an end tag, or the end of the text, that closes elements other
                               // than its own: element is the innermost of them
  MisnestedFormattingElement,  // the adoption agency ran (<b><i></b>)
  FosterParented,              // content moved out of a table (text or tags in <table>)
  UnexpectedCharacters,        // non-space text where the mode ignores it or parses it aside
  UnexpectedEndOfFile,         // the text ended in a mode that expects more (in template,
                               // in frameset, in a foreign element...)
  UnexpectedNullInTree,        // a NUL the tree construction drops or replaces
  ForeignContentBreakout,      // an HTML start tag inside svg or math ends the foreign content
};

// The standard's code for a tokenizer error ("eof-in-tag"); a name of ours in the same style
// for the others ("unexpected-start-tag").
const char* errorCodeName(ErrorCode code);
bool isTokenizerError(ErrorCode code);

struct ParseError {
  ErrorCode code;
  std::size_t offset = 0;  // the byte where the standard reports it (parse5's position rule)
  Span span;               // the text involved (the tag, the reference, the character)
  int element = -1;        // the element it is about, where there is one
};

// Where a byte position falls, for the editor's help: what the tokenizer is reading there.
enum class Context : std::uint8_t {
  Text,            // character data in an HTML element (or at the top)
  TagName,         // the name of a start or end tag ('<' and '</' included)
  InTag,           // between attributes of a start tag, or in an attribute's name
  AttributeValue,  // a quoted or unquoted attribute value
  Comment,         // a comment, a DOCTYPE, a CDATA section, a bogus comment
  RawText,         // script, style, textarea, title, xmp, iframe, noembed, noframes, plaintext,
                   // noscript when scripting: the element is the innermost open one
  ForeignText,     // text inside svg or math
};

// What the parser holds at a byte position: the open elements innermost first (indices into
// the Document that answered), and what the tokenizer is reading.
struct State {
  Context context = Context::Text;
  std::vector<int> open;
  int tag = -1;  // in a start or end tag: the element that tag opened or closed, or -1
};

struct Document {
  std::vector<Element> elements;  // in the order their start tags came (tree order)
  std::vector<ParseError> errors;  // in the order of their offsets
  std::vector<Span> comments;      // every comment, bogus ones too ("<?x>"), in text order
};

// One parse of a whole text.
Document parse(std::string_view utf8);

// A parse kept up to date with a text that changes: after an edit the parse restarts at the
// last checkpoint before it and stops once its state equals the old state at a checkpoint
// after the edit, keeping what it had found beyond. Not thread-safe; a copy can be moved to
// another thread.
class IncrementalParse {
 public:
  IncrementalParse();
  ~IncrementalParse();
  IncrementalParse(const IncrementalParse&);
  IncrementalParse& operator=(const IncrementalParse&);
  IncrementalParse(IncrementalParse&&) noexcept;
  IncrementalParse& operator=(IncrementalParse&&) noexcept;

  // The first parse of a text.
  void reset(std::string_view utf8);
  // The text is now utf8: `removed` bytes at `at` became `inserted` bytes there.
  void edit(std::string_view utf8, std::size_t at, std::size_t removed, std::size_t inserted);

  const Document& document() const;
  // What the parser holds at a byte position of the text last given, by a parse from the last
  // checkpoint before it (cheap anywhere in the text).
  State stateAt(std::string_view utf8, std::size_t offset) const;
  // The parse of the text before a byte position, as parse(utf8.substr(0, offset)) ends, made
  // from the last checkpoint well before the offset: the elements that checkpoint refers to
  // (without parents) and those made after it, the errors found after it (the input's own
  // errors not looked for). The text before the checkpoint must be the one last given.
  Document parseBefore(std::string_view utf8, std::size_t offset) const;
  // The element whose start or end tag holds the offset, or -1.
  int elementAtTag(std::size_t offset) const;

  // How much the last reset or edit parsed, in bytes (for tests and benchmarks).
  std::size_t lastParsedBytes() const;
  // Where the results of the last reset or edit can differ from those before it, in the text
  // last given: the text parsed again. Beyond it the old results hold, moved by the edit.
  Span lastChanged() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tagwright::markup
