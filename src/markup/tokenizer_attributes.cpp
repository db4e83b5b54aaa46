// The tokenizer's states between a tag's name and its '>': attributes and their values.

#include "markup/tokenizer.h"

namespace tagwright::markup::detail {
// Loops through the attribute states without going back to step(), and returns false only to let
// stepTag handle the byte after a '/'. The byte is fetched anew each round, so a state that
// changes without moving pos_ passes the same byte on to the next.
bool Tokenizer::stepAttribute() {
  for (;;) {
    const int c = at(pos_);
    switch (state_) {
      case TokenizerState::BeforeAttributeName:
        if (isSpace(c)) {
          ++pos_;
          break;
        }
        // Not consumed, so that AfterAttributeName alone decides how the tag ends, and no empty
        // attribute is started.
        if (c == '/' || c == '>' || c == -1) {
          state_ = TokenizerState::AfterAttributeName;
          break;
        }
        startAttribute();
        state_ = TokenizerState::AttributeName;
        // A leading '=' belongs to the name: "<a =b>" has one attribute, named "=b". Any other
        // byte is left for AttributeName to read.
        if (c == '=') {
          error(ErrorCode::UnexpectedEqualsSignBeforeAttributeName);
          attribute_->name += '=';
          ++pos_;
        }
        break;
      case TokenizerState::AttributeName:
        if (isSpace(c) || c == '/' || c == '>' || c == -1) {
          leaveAttributeName();
          state_ = TokenizerState::AfterAttributeName;
        } else if (c == '=') {
          // Must run before the value is read: a duplicate's value then goes to the dropped
          // attribute.
          leaveAttributeName();
          ++pos_;
          state_ = TokenizerState::BeforeAttributeValue;
        } else {
          // Only reported; the character still joins the name below.
          if (c == '"' || c == '\'' || c == '<') {
            error(ErrorCode::UnexpectedCharacterInAttributeName);
          }
          if (c == 0) {
            error(ErrorCode::UnexpectedNullCharacter);
            attribute_->name += "\xEF\xBF\xBD";
          } else {
            // Marks the name for the UTF-8 repair in leaveAttributeName.
            if (c >= 0x80) attributeHasHighBytes_ = true;
            attribute_->name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
          }
          ++pos_;
        }
        break;
      case TokenizerState::AfterAttributeName:
        if (isSpace(c)) {
          ++pos_;
        } else if (c == '/') {
          ++pos_;
          state_ = TokenizerState::SelfClosingStartTag;
          // stepTag takes over and looks at the byte after the '/'.
          return false;
        } else if (c == '=') {
          // Spaces may stand before the '=': in "a = b", attribute_ still points at a, which gets
          // the value.
          ++pos_;
          state_ = TokenizerState::BeforeAttributeValue;
        } else if (c == '>') {
          ++pos_;
          return emitTag();
        } else if (c == -1) {
          error(ErrorCode::EofInTag);
          return emitEndOfFile();
        } else {
          // Another name begins, so the attribute before it had no value and keeps the empty
          // string.
          startAttribute();
          state_ = TokenizerState::AttributeName;
        }
        break;
      case TokenizerState::BeforeAttributeValue:
        if (isSpace(c)) {
          ++pos_;
        } else if (c == '"') {
          ++pos_;
          state_ = TokenizerState::AttributeValueDoubleQuoted;
        } else if (c == '\'') {
          ++pos_;
          state_ = TokenizerState::AttributeValueSingleQuoted;
        } else if (c == '>') {
          // "<a b=>" still gives a tag, whose b has an empty value.
          error(ErrorCode::MissingAttributeValue);
          ++pos_;
          return emitTag();
        } else {
          // The byte is not consumed, as it is already the first of the value or needs the
          // unquoted state's own handling.
          state_ = TokenizerState::AttributeValueUnquoted;
        }
        break;
      case TokenizerState::AttributeValueDoubleQuoted:
      case TokenizerState::AttributeValueSingleQuoted: {
        const char quote = state_ == TokenizerState::AttributeValueDoubleQuoted ? '"' : '\'';
        // Copies everything up to the quote, '&' or NUL at once. A value with references is put
        // together over several rounds in this same state.
        std::size_t p = pos_;
        while (p < text_.size() && text_[p] != quote && text_[p] != '&' && text_[p] != 0) ++p;
        attribute_->value.append(text_.substr(pos_, p - pos_));
        pos_ = p;
        const int d = at(pos_);
        if (d == quote) {
          ++pos_;
          state_ = TokenizerState::AfterAttributeValueQuoted;
        } else if (d == '&') {
          // characterReference reads returnState_ both to know that it writes into a value and to
          // choose the state to resume. In a value it returns false, so its result is not needed.
          returnState_ = state_;
          characterReference();
        } else if (d == 0) {
          error(ErrorCode::UnexpectedNullCharacter);
          attribute_->value += "\xEF\xBF\xBD";
          ++pos_;
        } else {
          // Only the end of the input is left here; the tag and its unfinished value are dropped.
          error(ErrorCode::EofInTag);
          return emitEndOfFile();
        }
        break;
      }
      // A '/' has no special meaning here, so "<a href=x/>" gives the value "x/" and the tag is
      // not self-closing.
      case TokenizerState::AttributeValueUnquoted:
        if (isSpace(c)) {
          ++pos_;
          state_ = TokenizerState::BeforeAttributeName;
        } else if (c == '&') {
          returnState_ = state_;
          characterReference();
        } else if (c == '>') {
          ++pos_;
          return emitTag();
        } else if (c == 0) {
          error(ErrorCode::UnexpectedNullCharacter);
          attribute_->value += "\xEF\xBF\xBD";
          ++pos_;
        } else if (c == -1) {
          error(ErrorCode::EofInTag);
          return emitEndOfFile();
        } else {
          // These are reported but stay in the value as ordinary bytes.
          if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') {
            error(ErrorCode::UnexpectedCharacterInUnquotedAttributeValue);
          }
          attribute_->value += static_cast<char>(c);
          ++pos_;
        }
        break;
      default:  // AfterAttributeValueQuoted
        if (isSpace(c)) {
          ++pos_;
          state_ = TokenizerState::BeforeAttributeName;
        } else if (c == '/') {
          ++pos_;
          state_ = TokenizerState::SelfClosingStartTag;
          return false;
        } else if (c == '>') {
          ++pos_;
          return emitTag();
        } else if (c == -1) {
          error(ErrorCode::EofInTag);
          return emitEndOfFile();
        } else {
          // The byte is read again as the start of a name, so a="1"b="2" gives both attributes and
          // one error.
          error(ErrorCode::MissingWhitespaceBetweenAttributes);
          state_ = TokenizerState::BeforeAttributeName;
        }
        break;
    }
  }
}

}  // namespace tagwright::markup::detail
