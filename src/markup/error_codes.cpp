#include "markup/html_parser.h"

namespace tagwright::markup {

const char* errorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::AbruptClosingOfEmptyComment: return "abrupt-closing-of-empty-comment";
    case ErrorCode::AbruptDoctypePublicIdentifier: return "abrupt-doctype-public-identifier";
    case ErrorCode::AbruptDoctypeSystemIdentifier: return "abrupt-doctype-system-identifier";
    case ErrorCode::AbsenceOfDigitsInNumericCharacterReference:
      return "absence-of-digits-in-numeric-character-reference";
    case ErrorCode::CdataInHtmlContent: return "cdata-in-html-content";
    case ErrorCode::CharacterReferenceOutsideUnicodeRange:
      return "character-reference-outside-unicode-range";
    case ErrorCode::ControlCharacterInInputStream: return "control-character-in-input-stream";
    case ErrorCode::ControlCharacterReference: return "control-character-reference";
    case ErrorCode::DuplicateAttribute: return "duplicate-attribute";
    case ErrorCode::EndTagWithAttributes: return "end-tag-with-attributes";
    case ErrorCode::EndTagWithTrailingSolidus: return "end-tag-with-trailing-solidus";
    case ErrorCode::EofBeforeTagName: return "eof-before-tag-name";
    case ErrorCode::EofInCdata: return "eof-in-cdata";
    case ErrorCode::EofInComment: return "eof-in-comment";
    case ErrorCode::EofInDoctype: return "eof-in-doctype";
    case ErrorCode::EofInScriptHtmlCommentLikeText:
      return "eof-in-script-html-comment-like-text";
    case ErrorCode::EofInTag: return "eof-in-tag";
    case ErrorCode::IncorrectlyClosedComment: return "incorrectly-closed-comment";
    case ErrorCode::IncorrectlyOpenedComment: return "incorrectly-opened-comment";
    case ErrorCode::InvalidCharacterSequenceAfterDoctypeName:
      return "invalid-character-sequence-after-doctype-name";
    case ErrorCode::InvalidFirstCharacterOfTagName: return "invalid-first-character-of-tag-name";
    case ErrorCode::MissingAttributeValue: return "missing-attribute-value";
    case ErrorCode::MissingDoctypeName: return "missing-doctype-name";
    case ErrorCode::MissingDoctypePublicIdentifier: return "missing-doctype-public-identifier";
    case ErrorCode::MissingDoctypeSystemIdentifier: return "missing-doctype-system-identifier";
    case ErrorCode::MissingEndTagName: return "missing-end-tag-name";
    case ErrorCode::MissingQuoteBeforeDoctypePublicIdentifier:
      return "missing-quote-before-doctype-public-identifier";
    case ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier:
      return "missing-quote-before-doctype-system-identifier";
    case ErrorCode::MissingSemicolonAfterCharacterReference:
      return "missing-semicolon-after-character-reference";
    case ErrorCode::MissingWhitespaceAfterDoctypePublicKeyword:
      return "missing-whitespace-after-doctype-public-keyword";
    case ErrorCode::MissingWhitespaceAfterDoctypeSystemKeyword:
      return "missing-whitespace-after-doctype-system-keyword";
    case ErrorCode::MissingWhitespaceBeforeDoctypeName:
      return "missing-whitespace-before-doctype-name";
    case ErrorCode::MissingWhitespaceBetweenAttributes:
      return "missing-whitespace-between-attributes";
    case ErrorCode::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers:
      return "missing-whitespace-between-doctype-public-and-system-identifiers";
    case ErrorCode::NestedComment: return "nested-comment";
    case ErrorCode::NoncharacterCharacterReference: return "noncharacter-character-reference";
    case ErrorCode::NoncharacterInInputStream: return "noncharacter-in-input-stream";
    case ErrorCode::NonVoidHtmlElementStartTagWithTrailingSolidus:
      return "non-void-html-element-start-tag-with-trailing-solidus";
    case ErrorCode::NullCharacterReference: return "null-character-reference";
    case ErrorCode::SurrogateCharacterReference: return "surrogate-character-reference";
    case ErrorCode::SurrogateInInputStream: return "surrogate-in-input-stream";
    case ErrorCode::UnexpectedCharacterAfterDoctypeSystemIdentifier:
      return "unexpected-character-after-doctype-system-identifier";
    case ErrorCode::UnexpectedCharacterInAttributeName:
      return "unexpected-character-in-attribute-name";
    case ErrorCode::UnexpectedCharacterInUnquotedAttributeValue:
      return "unexpected-character-in-unquoted-attribute-value";
    case ErrorCode::UnexpectedEqualsSignBeforeAttributeName:
      return "unexpected-equals-sign-before-attribute-name";
    case ErrorCode::UnexpectedNullCharacter: return "unexpected-null-character";
    case ErrorCode::UnexpectedQuestionMarkInsteadOfTagName:
      return "unexpected-question-mark-instead-of-tag-name";
    case ErrorCode::UnexpectedSolidusInTag: return "unexpected-solidus-in-tag";
    case ErrorCode::UnknownNamedCharacterReference: return "unknown-named-character-reference";
    case ErrorCode::InvalidUtf8: return "invalid-utf8";
    case ErrorCode::MissingDoctype: return "missing-doctype";
    case ErrorCode::QuirksModeDoctype: return "quirks-mode-doctype";
    case ErrorCode::UnexpectedDoctype: return "unexpected-doctype";
    case ErrorCode::UnexpectedStartTag: return "unexpected-start-tag";
    case ErrorCode::UnexpectedEndTag: return "unexpected-end-tag";
    case ErrorCode::UnclosedElements: return "unclosed-elements";
    case ErrorCode::MisnestedFormattingElement: return "misnested-formatting-element";
    case ErrorCode::FosterParented: return "foster-parented";
    case ErrorCode::UnexpectedCharacters: return "unexpected-characters";
    case ErrorCode::UnexpectedEndOfFile: return "unexpected-end-of-file";
    case ErrorCode::UnexpectedNullInTree: return "unexpected-null-in-tree";
    case ErrorCode::ForeignContentBreakout: return "foreign-content-breakout";
  }
  return "unknown";
}

bool isTokenizerError(ErrorCode code) {
  return code <= ErrorCode::InvalidUtf8;
}

}  // namespace tagwright::markup
