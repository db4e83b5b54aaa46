#include "editor/editor_styles.h"

#include <QGuiApplication>
#include <QScreen>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {
namespace {

QColor fromBgr(quint32 value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

}  // namespace

EditorStyles::EditorStyles(QsciScintilla& editor, QsciLexer& lexer)
    : editor_(editor), lexer_(&lexer) {
  colours_.fill(kNoColour);
  fontStyles_.fill(kStyleNormal);

  // "Courier New" is mapped to a metric-compatible face where it is missing. Scintilla takes
  // point sizes: the pixel height is turned into points at the screen's resolution.
  baseFont_ = QFont(QStringLiteral("Courier New"));
  baseFont_.setStyleHint(QFont::TypeWriter);
  baseFont_.setFixedPitch(true);
  baseFont_.setWeight(QFont::Normal);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  baseFont_.setPointSizeF(kFontPixelHeight * 72.0 / dpi);
}

void EditorStyles::applyAll() {
  for (const StyleMapping& row : styleMap(language_)) applyMapping(row);
  // A control character shows as its name in a box, in this style's font. QScintilla gives it
  // no font of its own, so it would take the platform's default family at whatever size that
  // resolves to, which differs between editors; it takes the text's regular font instead.
  lexer_->setFont(styleFont(kNoItem), QsciScintillaBase::STYLE_CONTROLCHAR);
}

void EditorStyles::setLexer(QsciLexer& lexer, EditorLanguage language) {
  lexer_ = &lexer;
  language_ = language;
  applyAll();
}

QColor EditorStyles::foreColour(int item) const {
  const quint32 value = colours_[item];
  // Text without a colour of its own is black.
  return value == kNoColour ? QColor(Qt::black) : fromBgr(value);
}

QColor EditorStyles::backColour(int item) const {
  const quint32 value = colours_[item];
  if (value != kNoColour) return fromBgr(value);
  // A background without a colour shows the window background; that in turn is white.
  return item == kColourWindowBackground ? QColor(Qt::white)
                                         : backColour(kColourWindowBackground);
}

QFont EditorStyles::styleFont(int fontItem) const {
  QFont font = baseFont_;
  const quint32 style = fontItem == kNoItem ? kStyleNormal : fontStyles_[fontItem];
  font.setBold(style == kStyleBold);
  font.setItalic(style == kStyleItalic);
  return font;
}

void EditorStyles::applyMapping(const StyleMapping& row) {
  switch (row.target) {
    case StyleTarget::Style:
      if (row.foreItem != kNoItem) lexer_->setColor(foreColour(row.foreItem), row.index);
      if (row.backItem != kNoItem) lexer_->setPaper(backColour(row.backItem), row.index);
      lexer_->setFont(styleFont(row.fontItem), row.index);
      break;
    case StyleTarget::MarginBackground:
      editor_.setMarginBackgroundColor(row.index, backColour(row.backItem));
      break;
    case StyleTarget::Marker:
      if (row.foreItem != kNoItem)
        editor_.setMarkerForegroundColor(foreColour(row.foreItem), row.index);
      if (row.backItem != kNoItem)
        editor_.setMarkerBackgroundColor(backColour(row.backItem), row.index);
      break;
    case StyleTarget::Caret:
      editor_.setCaretForegroundColor(foreColour(row.foreItem));
      break;
  }
}

void EditorStyles::setColour(int item, quint32 colour) {
  if (item < 0 || item >= kColourItemCount) return;
  colours_[item] = colour;
  for (const StyleMapping& row : styleMap(language_)) {
    const bool uses = row.foreItem == item || row.backItem == item ||
                      // backgrounds without a colour follow the window background
                      (item == kColourWindowBackground && row.backItem != kNoItem &&
                       colours_[row.backItem] == kNoColour);
    if (!uses) continue;
    switch (row.target) {
      case StyleTarget::Style:
        if (row.foreItem != kNoItem) lexer_->setColor(foreColour(row.foreItem), row.index);
        if (row.backItem != kNoItem) lexer_->setPaper(backColour(row.backItem), row.index);
        break;
      default:
        applyMapping(row);
        break;
    }
  }
}

bool EditorStyles::setFontStyle(int item, quint32 style) {
  if (item < 0 || item >= kFontStyleItemCount) return false;
  // Only the three styles exist; any other value leaves the item as it is.
  if (style != kStyleNormal && style != kStyleBold && style != kStyleItalic) return false;
  fontStyles_[item] = style;
  for (const StyleMapping& row : styleMap(language_))
    if (row.target == StyleTarget::Style && row.fontItem == item)
      lexer_->setFont(styleFont(row.fontItem), row.index);
  return true;
}

quint32 EditorStyles::colour(int item) const {
  return item >= 0 && item < kColourItemCount ? colours_[item] : kNoColour;
}

quint32 EditorStyles::fontStyle(int item) const {
  return item >= 0 && item < kFontStyleItemCount ? fontStyles_[item] : kStyleNormal;
}

}  // namespace tagwright::documents
