#include "editor/html_lexer.h"

#include <QByteArray>

#include "editor/style_sheet_lexers.h"
#include "markup/html_tags.h"

namespace tagwright::documents {
namespace {

// Words the lexer colours that are neither elements nor attributes of current HTML: proposed and
// dropped elements, and the input types.
constexpr const char* kMoreHtml =
    "portal rb rtc "
    "color date datetime-local email month number range search tel time url week";

// JavaScript keywords added since the lexer's list was made.
constexpr const char* kNewerJavaScript =
    "async await false get let null of set true undefined yield";

QByteArray joined(const char* base, const char* more) {
  QByteArray words(base ? base : "");
  if (!words.isEmpty() && *more) words += ' ';
  words += more;
  return words;
}

}  // namespace

const char* HtmlLexer::keywords(int set) const {
  static const QByteArray markup = joined(
      joined(QsciLexerHTML::keywords(1), markup::html::keywordList().constData()).constData(), kMoreHtml);
  static const QByteArray javaScript = joined(QsciLexerHTML::keywords(2), kNewerJavaScript);
  switch (set) {
    case 1: return markup.constData();
    case 2: return javaScript.constData();
    // The CSS inside the page.
    case 7: return cssProperties();
    case 8: return cssPseudoClasses();
    case 9: return cssPseudoElements();
    default: return QsciLexerHTML::keywords(set);
  }
}

QString HtmlLexer::description(int style) const {
  // QsciLexerCSS's styles, in its order.
  static constexpr const char* kCss[kCssStyleCount] = {
      "default", "tag", "class selector", "pseudo-class", "unknown pseudo-class", "operator",
      "CSS1 property", "unknown property", "value", "comment", "ID selector", "important",
      "@-rule", "double-quoted string", "single-quoted string", "CSS2 property", "attribute",
      "CSS3 property", "pseudo-element", "extended CSS property", "extended pseudo-class",
      "extended pseudo-element", "media rule", "variable"};
  if (style < kCssStyleBase) return QsciLexerHTML::description(style);
  if (style >= kCssStyleBase + kCssStyleCount) return QString();
  return QStringLiteral("CSS ") + QLatin1String(kCss[style - kCssStyleBase]);
}

}  // namespace tagwright::documents
