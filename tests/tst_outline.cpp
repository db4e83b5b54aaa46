// The outline of a page from its parse: what is listed, how deep, with which text, and what a
// checker flags; and the same read from parse5's tree, on the markup fixtures and random pages
// (TAGWRIGHT_OUTLINE_SEED=<seed> for others than the fixed seed).

#include "markup/html_parser.h"
#include "markup/outline.h"
#include "support/html_oracles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace tagwright::markup;

namespace {

// The outline as a list shows it: one line an entry, indented two spaces a level, the flag's
// reason after " ! ", and the page's own flag first.
QString shown(const std::string& page) {
  // The entries hold offsets into the page, so parse and outlineOf must be given the same bytes.
  const Document document = parse(page);
  const Outline outline = outlineOf(page, document);
  QStringList lines;
  if (!outline.hasH1) lines << QStringLiteral("! ") + outlineNoH1Text();
  for (const OutlineEntry& entry : outline.entries) {
    QString line = QString(entry.depth * 2, QLatin1Char(' ')) + outlineEntryText(entry);
    if (entry.flag != OutlineEntry::Flag::None)
      line += QStringLiteral(" ! ") + outlineFlagText(entry);
    lines << line;
    // Each entry goes to its own start tag.
    if (page.compare(entry.offset, 1, "<") != 0) lines << QStringLiteral("(not at a tag)");
  }
  return lines.join(QLatin1Char('\n'));
}

// Pages of the elements the outline is about, nested, misnested and left open, with ids (not
// on the formatting elements, whose copies the tree carries and the outline does not), text,
// references and what a heading's text leaves out. No <search>, which parse5 7.1.2 does not
// know.
class OutlineSoup {
 public:
  explicit OutlineSoup(std::uint64_t seed) : random_(seed) {}

  std::string page() {
    std::string out = below(2) ? "<!DOCTYPE html>" : "";
    const int pieces = 1 + below(40);
    for (int i = 0; i < pieces; ++i) out += piece();
    return out;
  }

 private:
  std::string piece() {
    static const std::vector<std::string> names = {
        "h1",       "h2",    "h3",   "h4",    "h6",     "section", "article", "form",
        "header",   "nav",   "main", "aside", "footer", "div",     "p",       "ul",
        "li",       "table", "tr",   "td",    "svg",    "math",    "g",       "foreignObject",
        "template", "span",  "b",    "i",     "a",      "em",      "hgroup",  "button"};
    static const std::vector<std::string> texts = {"one",
                                                   " two ",
                                                   "caf&eacute;",
                                                   "&amp;",
                                                   "&#8212;",
                                                   "a&ltb",
                                                   "\n  ",
                                                   "x&y",
                                                   "&#x80;",
                                                   "<!-- c -->",
                                                   "<script>s()</script>",
                                                   "<style>p{}</style>",
                                                   "<br>",
                                                   "<img alt='pic'>",
                                                   "<title>t</title>",
                                                   "&notin;"};
    // A quarter of the pieces are start tags, a quarter end tags and half text. An end tag is
    // picked without regard to what is open, which is where the misnesting and the stray ends come
    // from.
    switch (below(4)) {
      case 0: {
        const std::string& name = names[std::size_t(below(int(names.size())))];
        const bool formatting = name == "b" || name == "i" || name == "a" || name == "em";
        std::string tag = "<" + name;
        // One start tag in three that may have an id gets one. Of these a quarter are quoted with
        // a reference, as q&amp;3, which must read as q&3; the rest are bare, e0 to e29, so ids
        // can repeat in a page.
        if (!formatting && below(3) == 0)
          tag += below(4) == 0 ? " id=\"q&amp;" + std::to_string(below(5)) + "\""
                               : " id=e" + std::to_string(below(30));
        return tag + ">";
      }
      case 1: return "</" + names[std::size_t(below(int(names.size())))] + ">";
      default: return texts[std::size_t(below(int(texts.size())))];
    }
  }

  // A remainder rather than std::uniform_int_distribution, whose results differ between standard
  // libraries: the output of mt19937_64 is fixed by the C++ standard, so a seed gives the same
  // pages everywhere. n must be above 0; the result is 0 to n - 1.
  int below(int n) { return int(random_() % std::uint64_t(n)); }

  std::mt19937_64 random_;
};

// One entry as the oracle writes it: name, depth, id, a heading's text.
using Row = std::tuple<std::string, int, std::string, std::string>;

// Sorted like theirs(), so what is compared is the entries with their depths, ids and texts, not
// their order in the page. Text is kept for headings only, to match the oracle's rows; for other
// kinds it is left blank.
std::vector<Row> ours(const std::string& page) {
  const Document document = parse(page);
  std::vector<Row> rows;
  for (const OutlineEntry& entry : outlineOf(page, document).entries)
    rows.emplace_back(entry.name, entry.depth, entry.id,
                      entry.kind == OutlineEntry::Kind::Heading ? entry.text : std::string());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// An item is an array of name, depth, id and text. A line that is not a JSON array gives no rows,
// the same as an empty outline, so the caller skips "null" lines first.
std::vector<Row> theirs(const QByteArray& line) {
  std::vector<Row> rows;
  for (const QJsonValue& value : QJsonDocument::fromJson(line).array()) {
    const QJsonArray item = value.toArray();
    rows.emplace_back(item.at(0).toString().toStdString(), item.at(1).toInt(),
                      item.at(2).toString().toStdString(), item.at(3).toString().toStdString());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Text is the last member of Row and so the last in the sort order: with it cleared the rows stay
// sorted by name, depth and id, and two such lists still compare directly.
std::vector<Row> withoutText(std::vector<Row> rows) {
  for (Row& row : rows) std::get<3>(row).clear();
  return rows;
}

// True if the parse moved misplaced table content out in front of its table. The page is parsed
// once more for this, so the caller asks only after the rows have differed.
bool fosterParents(const std::string& page) {
  const std::vector<ParseError> errors = parse(page).errors;
  return std::any_of(errors.begin(), errors.end(), [](const ParseError& error) {
    return error.code == ErrorCode::FosterParented;
  });
}

std::string shownRows(const std::vector<Row>& rows) {
  std::string out;
  for (const auto& [name, depth, id, text] : rows)
    out += "  " + name + " depth " + std::to_string(depth) + " id '" + id + "' '" + text + "'\n";
  return out;
}

}  // namespace

// The outline is judged in two ways: against outlines written out by hand, which cover roles,
// labels and flags, and against parse5's tree over fixtures and random pages, where roles and ARIA
// are kept out.
class OutlineTest : public QObject {
  Q_OBJECT

 private slots:
  void theOutlineOfAPage_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");
    // The last section has no heading, id or label and is left out; the one before it, also
    // without an id, is listed with its h2.
    QTest::newRow("nested sections")
        << QByteArray(
               "<!DOCTYPE html><h1>Guide</h1><section id=a><h2>One</h2>"
               "<section id=b><h3>One.one</h3></section></section>"
               "<section><h2>Two</h2></section><section><p>no heading</p></section>")
        << QStringLiteral(
               "h1 Guide\nsection#a\n  h2 One\n  section#b\n    h3 One.one\n"
               "section\n  h2 Two");
    QTest::newRow("headings with markup inside")
        << QByteArray(
               "<h1>Caf&eacute; <em>au</em>\n  lait<!-- not this --></h1>"
               "<h2><img src=a.png alt='The logo'> Site &amp co<script>x()</script>"
               "<style>p{}</style></h2><h2>   </h2>")
        << QStringLiteral("h1 Caf\u00E9 au lait\nh2 The logo Site & co\nh2");
    // The a is closed while the div in it is still open, so the parser moves the div out to stand
    // beside it, with a copy of the a inside. Hence a#l appears once, and div#d at its level.
    QTest::newRow("implied ends and elements")
        << QByteArray(
               "<h1 id=top>Top<h2>Closed by h2</h2><p id=p>text<section id=s><h2>In "
               "s</h2></section><table><tr><td id=cell>1</table><ul><li id=x>a<li id=y>b"
               "</ul><a id=l><div id=d>x</a>")
        << QStringLiteral(
               "h1#top Top\nh2 Closed by h2\np#p\nsection#s\n  h2 In s\ntd#cell\n"
               "li#x\nli#y\na#l\ndiv#d");
    // Ids inside svg and math are not entries, but HTML inside foreignObject is, one level below
    // the svg. A template's content is left out.
    QTest::newRow("svg and math")
        << QByteArray(
               "<h1>Art</h1><svg id=icon><g id=inner><title>t</title></g><foreignObject>"
               "<p id=html>in html</p></foreignObject></svg><math id=m><mi id=x>x</mi>"
               "</math><template><h2 id=t>not shown</h2></template>")
        << QStringLiteral("h1 Art\nsvg#icon\n  p#html\nmath#m");
    // A form, or a div with role region, needs a name to be listed: the first form takes "News"
    // from the h2 that its aria-labelledby points to, the second has none. Of several role words
    // the first known one counts, so "banana navigation" is navigation.
    QTest::newRow("landmarks")
        << QByteArray(
               "<header><h1>Site</h1></header><nav aria-label='Main menu'></nav>"
               "<nav role=presentation></nav><main id=m><article><h2 id=ah>News</h2>"
               "</article><form aria-labelledby=ah></form><form></form>"
               "<section aria-label=' Extra &amp;  more '></section></main>"
               "<aside></aside><div role='banana navigation'>menu</div>"
               "<div role=region></div><search></search><footer></footer>")
        << QStringLiteral(
               "header\n  h1 Site\nnav \u201CMain menu\u201D\nmain#m\n  article\n"
               "    h2#ah News\n  form \u201CNews\u201D\n  section \u201CExtra & "
               "more\u201D\naside\ndiv[role=navigation]\nsearch\nfooter");
    // The div with role heading at level 1 counts as the page's h1, so the page gets no flag.
    // Without an aria-level such a heading is level 2.
    QTest::newRow("roles and levels")
        << QByteArray(
               "<div role=heading aria-level=1>Title</div><h2 role=tab>Tab</h2>"
               "<h3 aria-level=2>Two</h3><span role=heading>Default</span>")
        << QStringLiteral(
               "div[role=heading] (level 1) Title\nh3 (level 2) Two\n"
               "span[role=heading] (level 2) Default");
    QTest::newRow("no h1") << QByteArray("<h2>Start</h2>")
                           << QStringLiteral("! the page has no h1 heading\nh2 Start");
    // A heading is measured against the one before it. The hidden h4 is listed but does not count:
    // D, an h3, is compared with C, an h2, and is no skip, while E jumps from 3 to 6. Going back
    // up, as F does, is not flagged.
    QTest::newRow("skipped levels")
        << QByteArray(
               "<h1>A</h1><h3>B</h3><h2>C</h2><h4 hidden>hidden</h4><h3>D</h3><h6>E</h6>"
               "<h1>F</h1><h3>G</h3>")
        << QStringLiteral(
               "h1 A\nh3 B ! skipped heading level: h3 after h1\nh2 C\nh4 hidden\nh3 D\n"
               "h6 E ! skipped heading level: h6 after h3\nh1 F\n"
               "h3 G ! skipped heading level: h3 after h1");
    QTest::newRow("more than one main")
        << QByteArray(
               "<h1>x</h1><main></main><main hidden></main><div role=main></div><main>"
               "</main>")
        << QStringLiteral(
               "h1 x\nmain\nmain\ndiv[role=main] ! more than one main landmark (2 of 3)\n"
               "main ! more than one main landmark (3 of 3)");
    QTest::newRow("a long heading is cut")
        << QByteArray("<h1>" + QByteArray(200, 'x') + "</h1>")
        << QStringLiteral("h1 ") + QString(120, QLatin1Char('x')) + QChar(0x2026);
    QTest::newRow("attributes after a slash or a quote, not in a value")
        << QByteArray(
               "<h1>x</h1><p/id=a>1</p><p x=\"1\"id=b>2</p><img width=1 id=c>"
               "<p title=' id=d'>3</p><p role=main>4</p>")
        << QStringLiteral("h1 x\np#a\np#b\nimg#c\np[role=main]");
    // When an attribute is repeated the first one counts, whatever the case of its name, so
    // "second" is dropped. An empty id is no id, so the b is not listed.
    QTest::newRow("ids as written, references read")
        << QByteArray(
               "<h1>x</h1><p ID=\"a&amp;b\" id=second>1</p><b id=''>2</b><i id=caf\xC3\xA9>3</i>")
        << QStringLiteral("h1 x\np#a&b\ni#caf\u00E9");
  }
  void theOutlineOfAPage() {
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    QCOMPARE(shown(page.toStdString()), expected);
  }

  void theOutlineAsParse5ReadsIt() {
    std::vector<std::string> pages;
    const QDir folder(QStringLiteral(TAGWRIGHT_FIXTURES "/markup"));
    for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
      QFile file(folder.filePath(name));
      QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
      const QByteArray text = file.readAll();
      // The outline's own rules for roles and ARIA are not the standard's to judge.
      if (!text.contains("role=") && !text.contains("aria-") && !text.contains("<search"))
        pages.push_back(text.toStdString());
    }
    // A value that is not a number reads as seed 0. The seed is printed below so that a failing
    // run can be repeated.
    const std::uint64_t seed = qEnvironmentVariableIsSet("TAGWRIGHT_OUTLINE_SEED")
                                   ? qgetenv("TAGWRIGHT_OUTLINE_SEED").toULongLong()
                                   : 20270103;
    qInfo("random pages of TAGWRIGHT_OUTLINE_SEED=%llu", static_cast<unsigned long long>(seed));
    OutlineSoup soup(seed);
    for (int i = 0; i < 5000; ++i) {
      std::string page = soup.page();
      // parse5 7.1.2 takes a template in svg or math for HTML's and loses what follows it.
      const std::size_t foreign = std::min(page.find("<svg"), page.find("<math"));
      // npos is the largest size_t, so min gives the earlier of the two that are found, and npos
      // only when neither is. A page whose templates stand before any svg or math is kept.
      if (foreign == std::string::npos || page.find("<template", foreign) == std::string::npos)
        pages.push_back(std::move(page));
    }
    // One run takes the whole list, and line i must answer page i: the loop below pairs them by
    // index.
    const std::vector<QByteArray> lines = tagwright::testing::runHtmlOracle(
        QStringLiteral("node"), {tagwright::testing::htmlOracleScript("parse5_outline.js")}, pages);
    int differing = 0;
    int moved = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (lines[i] == "null") continue;  // parse5's own failure
      const std::vector<Row> mine = ours(pages[i]);
      const std::vector<Row> oracle = theirs(lines[i]);
      if (mine == oracle) continue;
      // Text that a table moves out before it is read where it is written: the same entries,
      // a heading's text in another order.
      if (withoutText(mine) == withoutText(oracle) && fosterParents(pages[i])) {
        ++moved;
        continue;
      }
      // Counting goes on after the third difference, but only three pages are printed.
      // Percent-encoding keeps the characters listed here readable and turns line breaks and
      // non-ASCII bytes into codes, so a page stays on one line.
      if (++differing <= 3)
        qWarning("page %zu: %s\nours:\n%sparse5's:\n%s", i,
                 QByteArray::fromStdString(pages[i]).toPercentEncoding(" <>/=\"'!&;#").constData(),
                 shownRows(mine).c_str(), shownRows(oracle).c_str());
    }
    qInfo("%d pages with a heading's text moved out of a table", moved);
    QCOMPARE(differing, 0);
  }
};

QTEST_GUILESS_MAIN(OutlineTest)
#include "tst_outline.moc"
