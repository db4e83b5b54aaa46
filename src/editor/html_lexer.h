#pragma once

#include <Qsci/qscilexerhtml.h>

namespace tagwright::documents {

// QScintilla's HTML lexer knows the elements and attributes of HTML 4 and the JavaScript of its
// day; this one adds those of current HTML (the element table in html_tags) and JavaScript, so
// that <section>, <nav>, newer attributes, let and const are recognised.
class HtmlLexer final : public QsciLexerHTML {
  Q_OBJECT

 public:
  explicit HtmlLexer(QObject* parent = nullptr) : QsciLexerHTML(parent) {}

  const char* keywords(int set) const override;
};

}  // namespace tagwright::documents
