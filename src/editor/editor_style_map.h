#pragma once

#include <span>

#include "editor/editor_language.h"

namespace tagwright::documents {

// The editor's colour items: 0x00BBGGRR values, 0xFFFFFFFF for no colour.
enum ColourItem : int {
  kColourWindowBackground = 0,
  kColourLeftMargin = 1,
  kColourBookmark = 2,
  kColourBookmarkBackground = 3,
  kColourText = 4,
  kColourTextBackground = 5,
  kColourNumber = 6,
  kColourNumberBackground = 7,
  kColourKeyword = 8,
  kColourKeywordBackground = 9,
  kColourOperator = 10,
  kColourOperatorBackground = 11,
  kColourScopeKeyword = 12,
  kColourScopeKeywordBackground = 13,
  kColourComment = 14,
  kColourCommentBackground = 15,
  kColourString = 16,
  kColourStringBackground = 17,
  kColourTagText = 18,
  kColourTagTextBackground = 19,
  kColourTagEntity = 20,
  kColourTagEntityBackground = 21,
  kColourTagElementName = 22,
  kColourTagElementNameBackground = 23,
  kColourTagAttributeName = 24,
  kColourTagAttributeNameBackground = 25,
  kColourLineNumber = 26,
  kColourLineNumberBackground = 27,
  kColourHorizontalDividerLines = 28,
  kColourVerticalDividerLines = 29,
  kColourHighlightedLine = 30,
  kColourItemCount = 31
};

// The editor's font-style items: 0 normal, 1 bold, 2 italic.
enum FontStyleItem : int {
  kFontText = 0,
  kFontNumber = 1,
  kFontKeyword = 2,
  kFontOperator = 3,
  kFontScopeKeyword = 4,
  kFontComment = 5,
  kFontString = 6,
  kFontTagText = 7,
  kFontTagEntity = 8,
  kFontTagElementName = 9,
  kFontTagAttributeName = 10,
  kFontLineNumber = 11,
  kFontStyleItemCount = 12
};

inline constexpr int kNoItem = -1;

// The editor's margins, left to right, and its markers.
inline constexpr int kLeftMargin = 0;        // bookmarks
inline constexpr int kLineNumberMargin = 1;
inline constexpr int kFoldMargin = 2;        // the folds of elements and comments
inline constexpr int kDividerMargin = 3;     // the vertical divider line before the text
inline constexpr int kBookmarkMarker = 0;
inline constexpr int kDividerMarker = 1;     // a horizontal divider line under a line
inline constexpr int kHighlightMarker = 2;   // the highlighted line

// What a row of the map colours.
enum class StyleTarget {
  Style,            // a text style of the editor: lexer styles and the editor's own (32, 33, 34)
  MarginBackground, // `index` is a margin
  Marker,           // `index` is a marker: foreground is its outline, background its fill
  Caret,
};

struct StyleMapping {
  StyleTarget target;
  int index;       // the style, margin or marker number
  int foreItem;    // colour item of the foreground, or kNoItem
  int backItem;    // colour item of the background, or kNoItem
  int fontItem;    // font-style item, or kNoItem
  const char* what;
};

// The one table from colour and font-style items to the editor's styles, margins, markers and
// caret, for the lexer of a language. Every style that lexer uses has a row.
std::span<const StyleMapping> styleMap(EditorLanguage language = EditorLanguage::Html);

}  // namespace tagwright::documents
