/*
 * Turns an error code into its printable name, and tells the tokenizer's codes from those that
 * come after them. Both answers rest on the numeric order of ErrorCode: the name is found by using
 * the code as an index into a constant table, and the tokenizer's codes are those up to a fixed
 * last one. A check at compile time compares the table with the enumeration, so a row out of place
 * stops the build and no wrong name is given at run time.
 */
#include "markup/html_parser.h"

#include <iterator>

namespace tagwright::markup {

namespace {

// The lookup uses the name alone; the code is kept beside it so that the compile-time check can
// compare each row with its index.
struct NamedError {
  ErrorCode code;
  const char* name;
};

// The standard's name of each error, in the order of ErrorCode, so that a code finds its name
// at its own index.
constexpr NamedError kErrorNames[] = {
    {ErrorCode::AbruptClosingOfEmptyComment, "abrupt-closing-of-empty-comment"},
    {ErrorCode::AbruptDoctypePublicIdentifier, "abrupt-doctype-public-identifier"},
    {ErrorCode::AbruptDoctypeSystemIdentifier, "abrupt-doctype-system-identifier"},
    {ErrorCode::AbsenceOfDigitsInNumericCharacterReference,
     "absence-of-digits-in-numeric-character-reference"},
    {ErrorCode::CdataInHtmlContent, "cdata-in-html-content"},
    {ErrorCode::CharacterReferenceOutsideUnicodeRange, "character-reference-outside-unicode-range"},
    {ErrorCode::ControlCharacterInInputStream, "control-character-in-input-stream"},
    {ErrorCode::ControlCharacterReference, "control-character-reference"},
    {ErrorCode::DuplicateAttribute, "duplicate-attribute"},
    {ErrorCode::EndTagWithAttributes, "end-tag-with-attributes"},
    {ErrorCode::EndTagWithTrailingSolidus, "end-tag-with-trailing-solidus"},
    {ErrorCode::EofBeforeTagName, "eof-before-tag-name"},
    {ErrorCode::EofInCdata, "eof-in-cdata"},
    {ErrorCode::EofInComment, "eof-in-comment"},
    {ErrorCode::EofInDoctype, "eof-in-doctype"},
    {ErrorCode::EofInScriptHtmlCommentLikeText, "eof-in-script-html-comment-like-text"},
    {ErrorCode::EofInTag, "eof-in-tag"},
    {ErrorCode::IncorrectlyClosedComment, "incorrectly-closed-comment"},
    {ErrorCode::IncorrectlyOpenedComment, "incorrectly-opened-comment"},
    {ErrorCode::InvalidCharacterSequenceAfterDoctypeName,
     "invalid-character-sequence-after-doctype-name"},
    {ErrorCode::InvalidFirstCharacterOfTagName, "invalid-first-character-of-tag-name"},
    {ErrorCode::MissingAttributeValue, "missing-attribute-value"},
    {ErrorCode::MissingDoctypeName, "missing-doctype-name"},
    {ErrorCode::MissingDoctypePublicIdentifier, "missing-doctype-public-identifier"},
    {ErrorCode::MissingDoctypeSystemIdentifier, "missing-doctype-system-identifier"},
    {ErrorCode::MissingEndTagName, "missing-end-tag-name"},
    {ErrorCode::MissingQuoteBeforeDoctypePublicIdentifier,
     "missing-quote-before-doctype-public-identifier"},
    {ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier,
     "missing-quote-before-doctype-system-identifier"},
    {ErrorCode::MissingSemicolonAfterCharacterReference,
     "missing-semicolon-after-character-reference"},
    {ErrorCode::MissingWhitespaceAfterDoctypePublicKeyword,
     "missing-whitespace-after-doctype-public-keyword"},
    {ErrorCode::MissingWhitespaceAfterDoctypeSystemKeyword,
     "missing-whitespace-after-doctype-system-keyword"},
    {ErrorCode::MissingWhitespaceBeforeDoctypeName, "missing-whitespace-before-doctype-name"},
    {ErrorCode::MissingWhitespaceBetweenAttributes, "missing-whitespace-between-attributes"},
    {ErrorCode::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers,
     "missing-whitespace-between-doctype-public-and-system-identifiers"},
    {ErrorCode::NestedComment, "nested-comment"},
    {ErrorCode::NoncharacterCharacterReference, "noncharacter-character-reference"},
    {ErrorCode::NoncharacterInInputStream, "noncharacter-in-input-stream"},
    {ErrorCode::NonVoidHtmlElementStartTagWithTrailingSolidus,
     "non-void-html-element-start-tag-with-trailing-solidus"},
    {ErrorCode::NullCharacterReference, "null-character-reference"},
    {ErrorCode::SurrogateCharacterReference, "surrogate-character-reference"},
    {ErrorCode::SurrogateInInputStream, "surrogate-in-input-stream"},
    {ErrorCode::UnexpectedCharacterAfterDoctypeSystemIdentifier,
     "unexpected-character-after-doctype-system-identifier"},
    {ErrorCode::UnexpectedCharacterInAttributeName, "unexpected-character-in-attribute-name"},
    {ErrorCode::UnexpectedCharacterInUnquotedAttributeValue,
     "unexpected-character-in-unquoted-attribute-value"},
    {ErrorCode::UnexpectedEqualsSignBeforeAttributeName,
     "unexpected-equals-sign-before-attribute-name"},
    {ErrorCode::UnexpectedNullCharacter, "unexpected-null-character"},
    {ErrorCode::UnexpectedQuestionMarkInsteadOfTagName,
     "unexpected-question-mark-instead-of-tag-name"},
    {ErrorCode::UnexpectedSolidusInTag, "unexpected-solidus-in-tag"},
    {ErrorCode::UnknownNamedCharacterReference, "unknown-named-character-reference"},
    {ErrorCode::InvalidUtf8, "invalid-utf8"},
    {ErrorCode::MissingDoctype, "missing-doctype"},
    {ErrorCode::QuirksModeDoctype, "quirks-mode-doctype"},
    {ErrorCode::UnexpectedDoctype, "unexpected-doctype"},
    {ErrorCode::UnexpectedStartTag, "unexpected-start-tag"},
    {ErrorCode::UnexpectedEndTag, "unexpected-end-tag"},
    {ErrorCode::UnclosedElements, "unclosed-elements"},
    {ErrorCode::MisnestedFormattingElement, "misnested-formatting-element"},
    {ErrorCode::FosterParented, "foster-parented"},
    {ErrorCode::UnexpectedCharacters, "unexpected-characters"},
    {ErrorCode::UnexpectedEndOfFile, "unexpected-end-of-file"},
    {ErrorCode::UnexpectedNullInTree, "unexpected-null-in-tree"},
    {ErrorCode::ForeignContentBreakout, "foreign-content-breakout"},
};

// Being consteval, this runs in the compiler and costs nothing at run time. A row left out,
// repeated or swapped shifts at least one code off its index: without the row for EofInTag,
// IncorrectlyClosedComment would stand one index below its value and the result would be false.
consteval bool everyCodeAtItsIndex() {
  for (std::size_t i = 0; i < std::size(kErrorNames); ++i)
    if (static_cast<std::size_t>(kErrorNames[i].code) != i) return false;
  // The loop sees only the rows that exist, so rows missing at the end are caught here by the
  // count. ForeignContentBreakout stands for the last code: when a code is added after it, this
  // line has to name the new one.
  return std::size(kErrorNames) == static_cast<std::size_t>(ErrorCode::ForeignContentBreakout) + 1;
}
static_assert(everyCodeAtItsIndex(), "every error code named once, in ErrorCode's order");

}  // namespace

// The result is never null and points to a string literal, so callers may keep it and must not
// free it.
const char* errorCodeName(ErrorCode code) {
  const auto index = static_cast<std::size_t>(code);
  // A value past the table, as from a cast integer, gets "unknown" and no read outside the array.
  return index < std::size(kErrorNames) ? kErrorNames[index].name : "unknown";
}

// Holds because the codes up to InvalidUtf8 come first in ErrorCode:
// UnknownNamedCharacterReference gives true, MissingDoctype, the one after InvalidUtf8, gives
// false. A new tokenizer code must be placed before InvalidUtf8, and a code of another kind after
// it.
bool isTokenizerError(ErrorCode code) {
  return code <= ErrorCode::InvalidUtf8;
}

}  // namespace tagwright::markup
