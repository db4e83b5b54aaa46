#include "large_pages.h"

#include <iterator>

namespace tagwright::bench {
namespace {

// One block of markup, numbered so that no two blocks are alike.
QByteArray markupBlock(qint64 n, const char* newLine) {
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

// Words of prose, picked by a fixed pseudo-random sequence.
constexpr const char* kWords[] = {
    "the", "of", "and", "a", "to", "in", "is", "river", "morning", "village", "carried", "between",
    "whose", "harbour", "without", "railway", "slowly", "remembered", "bridge", "lantern", "market",
    "quietly", "northern", "across", "because", "windows", "letters", "before", "evening",
    "mountain", "painted", "ordinary", "against", "answered", "garden", "houses", "several",
    "through", "afterwards", "summer", "distant", "stone", "weather", "walked", "kitchen",
    "believed", "light", "library", "orchard", "silence", "promised", "whenever", "copper",
    "fields", "children", "winter", "shoulders", "although", "lighthouse", "station", "travellers",
    "strangers", "neighbours"};

class Prose {
 public:
  // About `length` characters of words, one sentence or more.
  QByteArray Text(qsizetype length) {
    QByteArray text;
    bool sentenceStart = true;
    while (text.size() < length) {
      QByteArray word = kWords[Next() % std::size(kWords)];
      if (sentenceStart) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      text += word;
      sentenceStart = Next() % 9 == 0;
      text += sentenceStart ? ". " : (Next() % 11 == 0 ? ", " : " ");
    }
    text.chop(1);
    if (!text.endsWith('.')) text += '.';
    return text;
  }
  unsigned Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 16;
  }

 private:
  unsigned state_ = 1;
};

// One article as a site's minified page has it: a title, paragraphs of prose with a link or
// an emphasis in them, and short tags with attributes between them. One draw from the sequence
// per statement, so that the bytes do not depend on the compiler's order of evaluation.
QByteArray proseBlock(qint64 n, Prose& prose) {
  const QByteArray i = QByteArray::number(n);
  // A tag's name: one of the words after the seven short ones.
  auto name = [&prose] { return QByteArray(kWords[7 + prose.Next() % (std::size(kWords) - 7)]); };
  QByteArray b = "<article id=\"s" + i + "\" class=\"post\"><header><h2 class=\"title\">";
  b += "<a href=\"/posts/" + i + "/\">" + prose.Text(40) + "</a></h2>";
  b += "<span class=\"date\">2024-05-" + QByteArray::number(1 + n % 28) + "</span></header>";
  const qsizetype first = 150 + prose.Next() % 150;
  b += "<div class=\"body\"><p>" + prose.Text(first) + "</p>";
  b += "<p>" + prose.Text(100);
  const QByteArray tag = name();
  b += " <a href=\"/tags/" + tag + "/\">" + tag + "</a> ";
  const qsizetype second = 100 + prose.Next() % 100;
  b += prose.Text(second);
  b += " <em>" + prose.Text(20) + "</em> ";
  b += prose.Text(60) + "</p></div><footer><ul class=\"tags\">";
  for (int item = 0; item < 4; ++item) {
    const QByteArray other = name();
    b += "<li class=\"tag\"><a href=\"/tags/" + other + "/\" rel=\"tag\">" + other + "</a></li>";
  }
  b += "</ul><nav class=\"share\"><a href=\"/share?post=" + i + "&amp;to=mail\">Mail</a> " +
       "<a href=\"/share?post=" + i + "&amp;to=print\">Print</a> <a href=\"#top\">Top</a></nav>";
  b += "</footer></article>";
  return b;
}

QByteArray generatedPage(qsizetype bytes, const char* newLine, bool prose = false) {
  QByteArray page;
  page.reserve(bytes + 4096);
  page += QByteArray("<!DOCTYPE html>") + newLine + "<html lang=\"en\">" + newLine +
          "<head><meta charset=\"utf-8\"><title>Large page</title></head>" + newLine + "<body>" +
          newLine;
  const QByteArray end = QByteArray("</body>") + newLine + "</html>" + newLine;
  Prose words;
  for (qint64 n = 1; page.size() + end.size() < bytes; ++n)
    page += prose ? proseBlock(n, words) : markupBlock(n, newLine);
  page += end;
  return page;
}

}  // namespace

QByteArray LargePage(qsizetype bytes) { return generatedPage(bytes, "\n"); }

QByteArray SingleLinePage(qsizetype bytes) { return generatedPage(bytes, ""); }

QByteArray ProseSingleLinePage(qsizetype bytes) { return generatedPage(bytes, "", true); }

}  // namespace tagwright::bench
