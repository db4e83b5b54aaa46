#include "large_pages.h"

namespace tagwright::bench {
namespace {

// One block of markup, numbered so that no two blocks are alike.
QByteArray Block(qint64 n, const char* newLine) {
  const QByteArray i = QByteArray::number(n);
  QByteArray b;
  b += "<section id=\"s" + i + "\" class=\"item odd\" data-index='" + i + "'>" + newLine;
  b += "<!-- block " + i + ": a comment between the sections -->" + newLine;
  b += "<h2>Section " + i + " &amp; its caf&eacute; &#8212; &lt;notes&gt;</h2>" + newLine;
  b += "<p>Lorem ipsum dolor sit amet, <a href=\"page" + i +
       ".htm\" title='link'>consectetur</a> adipiscing elit, <b>sed</b> do <i>eiusmod</i> "
       "tempor incididunt ut labore et dolore magna aliqua.</p>" + newLine;
  b += "<table border=1 width=100><tr><td>" + i + "</td><td align=\"right\">" +
       QByteArray::number(n * 7 % 1000) + ".50</td></tr></table>" + newLine;
  b += "<script>var total" + i + " = " + i + " * 2; if (total" + i +
       " > 10) { document.title = 'Block ' + total" + i + "; }</script>" + newLine;
  b += QByteArray("</section>") + newLine;
  return b;
}

QByteArray Page(qsizetype bytes, const char* newLine) {
  QByteArray page;
  page.reserve(bytes + 4096);
  page += QByteArray("<!DOCTYPE html>") + newLine + "<html lang=\"en\">" + newLine +
          "<head><meta charset=\"utf-8\"><title>Large page</title></head>" + newLine + "<body>" +
          newLine;
  const QByteArray end = QByteArray("</body>") + newLine + "</html>" + newLine;
  for (qint64 n = 1; page.size() + end.size() < bytes; ++n) page += Block(n, newLine);
  page += end;
  return page;
}

}  // namespace

QByteArray LargePage(qsizetype bytes) { return Page(bytes, "\n"); }

QByteArray SingleLinePage(qsizetype bytes) { return Page(bytes, ""); }

}  // namespace tagwright::bench
