#pragma once

#include <Qsci/qscilexerhtml.h>

namespace tagwright::documents {

// QScintilla's HTML lexer knows the elements and attributes of HTML 4 and the JavaScript of its
// day; this one adds those of current HTML (the element table in html_tags) and JavaScript, so
// that <section>, <nav>, newer attributes, let and const are recognised. Our build's lexer
// colours the CSS of <style> elements and style attributes as the CSS lexer does, in styles of
// its own: kCssStyleBase + n is QsciLexerCSS's style n.
class HtmlLexer final : public QsciLexerHTML {
  Q_OBJECT

 public:
  static constexpr int kCssStyleBase = 128;
  static constexpr int kCssStyleCount = 24;

  explicit HtmlLexer(QObject* parent = nullptr) : QsciLexerHTML(parent) {}

  const char* keywords(int set) const override;
  QString description(int style) const override;
};

}  // namespace tagwright::documents
