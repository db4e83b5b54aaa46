#pragma once

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerjavascript.h>

namespace tagwright::documents {

// The words of current CSS the lexers know, as space-separated keyword lists: properties,
// pseudo-classes and pseudo-elements. The CSS inside pages (HtmlLexer) uses the same lists.
const char* cssProperties();
const char* cssPseudoClasses();
const char* cssPseudoElements();

// QScintilla's CSS lexer knows the properties of CSS 1 and 2; this one knows those of current
// CSS (grid, flex, custom properties' var(), ...) and its pseudo-classes and pseudo-elements.
class CssLexer final : public QsciLexerCSS {
  Q_OBJECT

 public:
  explicit CssLexer(QObject* parent = nullptr) : QsciLexerCSS(parent) {}

  const char* keywords(int set) const override;
};

// QScintilla's JavaScript lexer knows the JavaScript of its day; this one adds the keywords of
// current JavaScript (let, const, async, await, ...) and colours template literals as strings.
class ScriptLexer final : public QsciLexerJavaScript {
  Q_OBJECT

 public:
  explicit ScriptLexer(QObject* parent = nullptr);

  const char* keywords(int set) const override;
};

}  // namespace tagwright::documents
