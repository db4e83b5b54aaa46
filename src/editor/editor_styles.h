#pragma once

#include <array>

#include <QColor>
#include <QFont>

#include "editor/editor_style_map.h"

class QsciLexer;
class QsciScintilla;

namespace tagwright::documents {

// The editor's colour items and font-style items, and their application through the style map
// to the lexer's styles, the margins, the markers and the caret of one editor.
class EditorStyles {
 public:
  static constexpr quint32 kNoColour = 0xFFFFFFFFu;
  // Font-style values.
  static constexpr quint32 kStyleNormal = 0;
  static constexpr quint32 kStyleBold = 1;
  static constexpr quint32 kStyleItalic = 2;

  // The character height of the text, in pixels.
  static constexpr int kFontPixelHeight = 15;

  // Every colour item starts without a colour, every font-style item normal. Nothing is
  // applied until ApplyAll.
  EditorStyles(QsciScintilla& editor, QsciLexer& lexer);

  // The face and size of all text, before any item makes it bold or italic.
  const QFont& baseFont() const { return baseFont_; }

  // Applies every row of the map; once the editor's margins and markers exist.
  void applyAll();
  // Colours another lexer, of another language, with the same items, and applies every row.
  void setLexer(QsciLexer& lexer, EditorLanguage language);

  // Colour items take 0x00BBGGRR values or kNoColour; font-style items take kStyleNormal,
  // kStyleBold or kStyleItalic. An item number out of range, or another style value, is
  // ignored: SetFontStyle then says false.
  void setColour(int item, quint32 colour);
  bool setFontStyle(int item, quint32 style);
  quint32 colour(int item) const;
  quint32 fontStyle(int item) const;

 private:
  void applyMapping(const StyleMapping& row);
  QColor foreColour(int item) const;
  QColor backColour(int item) const;
  QFont styleFont(int fontItem) const;

  QsciScintilla& editor_;
  QsciLexer* lexer_;
  EditorLanguage language_ = EditorLanguage::Html;
  QFont baseFont_;
  std::array<quint32, kColourItemCount> colours_;
  std::array<quint32, kFontStyleItemCount> fontStyles_;
};

}  // namespace tagwright::documents
