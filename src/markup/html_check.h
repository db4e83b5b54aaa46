#pragma once

#include <string_view>
#include <vector>

#include <QString>

#include "markup/html_parser.h"

namespace tagwright::markup {

// A mistake in a page's markup, by byte positions in its UTF-8 text.
struct HtmlProblem {
  long start = 0;
  long end = 0;
  QString message;  // plain text: it names tags as they are written ("<p>")
};

namespace html {

// Past this many, the rest of a page's problems are left out: a page of millions would be
// marked with no use to anyone, at a cost of memory to match.
inline constexpr std::size_t kMostProblems = 100000;

// The mistakes of a parsed page, in the order of the text (of a page with more, the
// kMostProblems around the offset `around`): every parse error the parser found,
// each told in words of its own, and what HTML does not allow though it parses: an element
// HTML does not have (a custom element, with a hyphen in its name, is fine; inside svg and math
// their own names are not judged), an id given to two elements. Time linear in the page and its
// problems. Safe to call from any thread.
std::vector<HtmlProblem> problems(std::string_view utf8, const Document& document,
                                  std::size_t around = 0);

// The message of one parse error.
QString message(const ParseError& error, std::string_view utf8, const Document& document);

}  // namespace html
}  // namespace tagwright::markup
