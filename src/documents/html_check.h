#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace tagwright::documents {

// A mistake in a page's markup, by byte positions in its UTF-8 text.
struct HtmlProblem {
  long start = 0;
  long end = 0;
  int line = 0;    // one-based, as the checker counts them
  int column = 0;  // one-based, in characters, tabs to the next multiple of 8
  QString message;
};

namespace html {

// The mistakes a web author would fix, found by HTML Tidy and the scanner: unclosed, misnested
// and stray tags, unknown elements, ids used twice, attributes given twice, '&' that starts no
// character reference and '<' in text that starts no tag. What HTML allows (end tags left out,
// empty elements, no <tbody>) and matters of taste are not problems. Safe to call from any
// thread.
std::vector<HtmlProblem> check(const QByteArray& utf8);

}  // namespace html
}  // namespace tagwright::documents
