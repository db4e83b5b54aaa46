// The outline of a page from its parse: what is listed, how deep, with which text, and what a
// checker flags.

#include "markup/html_parser.h"
#include "markup/outline.h"

#include <QTest>

#include <string>

using namespace tagwright::markup;

namespace {

// The outline as a list shows it: one line an entry, indented two spaces a level, the flag's
// reason after " ! ", and the page's own flag first.
QString shown(const std::string& page) {
  const Document document = parse(page);
  const Outline outline = outlineOf(page, document);
  QStringList lines;
  if (!outline.hasH1) lines << QStringLiteral("! ") + outlineNoH1Text();
  for (const OutlineEntry& entry : outline.entries) {
    QString line = QString(entry.depth * 2, QLatin1Char(' ')) + outlineEntryText(entry);
    if (entry.flag != OutlineEntry::Flag::None) line += QStringLiteral(" ! ") + outlineFlagText(entry);
    lines << line;
    // Each entry goes to its own start tag.
    if (page.compare(entry.offset, 1, "<") != 0) lines << QStringLiteral("(not at a tag)");
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

class OutlineTest : public QObject {
  Q_OBJECT

 private slots:
  void theOutlineOfAPage_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nested sections")
        << QByteArray("<!DOCTYPE html><h1>Guide</h1><section id=a><h2>One</h2>"
                      "<section id=b><h3>One.one</h3></section></section>"
                      "<section><h2>Two</h2></section><section><p>no heading</p></section>")
        << QStringLiteral("h1 Guide\nsection#a\n  h2 One\n  section#b\n    h3 One.one\n"
                          "section\n  h2 Two");
    QTest::newRow("headings with markup inside")
        << QByteArray("<h1>Caf&eacute; <em>au</em>\n  lait<!-- not this --></h1>"
                      "<h2><img src=a.png alt='The logo'> Site &amp co<script>x()</script>"
                      "<style>p{}</style></h2><h2>   </h2>")
        << QStringLiteral("h1 Caf\u00E9 au lait\nh2 The logo Site & co\nh2");
    QTest::newRow("implied ends and elements")
        << QByteArray("<h1 id=top>Top<h2>Closed by h2</h2><p id=p>text<section id=s><h2>In "
                      "s</h2></section><table><tr><td id=cell>1</table><ul><li id=x>a<li id=y>b"
                      "</ul><a id=l><div id=d>x</a>")
        << QStringLiteral("h1#top Top\nh2 Closed by h2\np#p\nsection#s\n  h2 In s\ntd#cell\n"
                          "li#x\nli#y\na#l\ndiv#d");
    QTest::newRow("svg and math")
        << QByteArray("<h1>Art</h1><svg id=icon><g id=inner><title>t</title></g><foreignObject>"
                      "<p id=html>in html</p></foreignObject></svg><math id=m><mi id=x>x</mi>"
                      "</math><template><h2 id=t>not shown</h2></template>")
        << QStringLiteral("h1 Art\nsvg#icon\n  p#html\nmath#m");
    QTest::newRow("landmarks")
        << QByteArray("<header><h1>Site</h1></header><nav aria-label='Main menu'></nav>"
                      "<nav role=presentation></nav><main id=m><article><h2 id=ah>News</h2>"
                      "</article><form aria-labelledby=ah></form><form></form>"
                      "<section aria-label=' Extra &amp;  more '></section></main>"
                      "<aside></aside><div role='banana navigation'>menu</div>"
                      "<div role=region></div><search></search><footer></footer>")
        << QStringLiteral("header\n  h1 Site\nnav \u201CMain menu\u201D\nmain#m\n  article\n"
                          "    h2#ah News\n  form \u201CNews\u201D\n  section \u201CExtra & "
                          "more\u201D\naside\ndiv[role=navigation]\nsearch\nfooter");
    QTest::newRow("roles and levels")
        << QByteArray("<div role=heading aria-level=1>Title</div><h2 role=tab>Tab</h2>"
                      "<h3 aria-level=2>Two</h3><span role=heading>Default</span>")
        << QStringLiteral("div[role=heading] Title\nh3 Two\nspan[role=heading] Default");
    QTest::newRow("no h1")
        << QByteArray("<h2>Start</h2>")
        << QStringLiteral("! the page has no h1 heading\nh2 Start");
    QTest::newRow("skipped levels")
        << QByteArray("<h1>A</h1><h3>B</h3><h2>C</h2><h4 hidden>hidden</h4><h3>D</h3><h6>E</h6>"
                      "<h1>F</h1><h3>G</h3>")
        << QStringLiteral("h1 A\nh3 B ! skipped heading level: h3 after h1\nh2 C\nh4 hidden\nh3 D\n"
                          "h6 E ! skipped heading level: h6 after h3\nh1 F\n"
                          "h3 G ! skipped heading level: h3 after h1");
    QTest::newRow("more than one main")
        << QByteArray("<h1>x</h1><main></main><main hidden></main><div role=main></div><main>"
                      "</main>")
        << QStringLiteral("h1 x\nmain\nmain\ndiv[role=main] ! more than one main landmark (2 of 3)\n"
                          "main ! more than one main landmark (3 of 3)");
    QTest::newRow("a long heading is cut")
        << QByteArray("<h1>" + QByteArray(200, 'x') + "</h1>")
        << QStringLiteral("h1 ") + QString(120, QLatin1Char('x')) + QChar(0x2026);
    QTest::newRow("attributes after a slash or a quote, not in a value")
        << QByteArray("<h1>x</h1><p/id=a>1</p><p x=\"1\"id=b>2</p><img width=1 id=c>"
                      "<p title=' id=d'>3</p><p role=main>4</p>")
        << QStringLiteral("h1 x\np#a\np#b\nimg#c\np[role=main]");
    QTest::newRow("ids as written, references read")
        << QByteArray("<h1>x</h1><p ID=\"a&amp;b\" id=second>1</p><b id=''>2</b><i id=caf\xC3\xA9>3</i>")
        << QStringLiteral("h1 x\np#a&b\ni#caf\u00E9");
  }
  void theOutlineOfAPage() {
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    QCOMPARE(shown(page.toStdString()), expected);
  }
};

QTEST_GUILESS_MAIN(OutlineTest)
#include "tst_outline.moc"
