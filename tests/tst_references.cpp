// The references of a page as a browser reads them, and their resolution against the page's
// file: URL, held to Node's WHATWG URL parser.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <string>
#include <vector>

#include "markup/html_parser.h"
#include "markup/references.h"
#include "support/html_oracles.h"

using namespace tagwright;

namespace {

// Keeps the order of page.references, so a comparison against the result checks order as well as
// content.
QStringList written(const markup::PageReferences& page) {
  QStringList all;
  for (const markup::Reference& reference : page.references)
    all << QString::fromStdString(reference.written);
  return all;
}

QStringList toList(const std::vector<std::string>& strings) {
  QStringList all;
  for (const std::string& each : strings) all << QString::fromStdString(each);
  return all;
}

}  // namespace

class ReferencesTest : public QObject {
  Q_OBJECT

 private slots:
  void referencesOfPage_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("base");
    // A null string, not merely an empty one, stands for "the page sets no base"; referencesOfPage
    // tells the two apart with isNull().
    const QString none;
    QTest::newRow("link") << "<a href=\"a.htm\">a</a>" << QStringList{"a.htm"} << none;
    // The src comes before the candidates of srcset, and a width or density such as 1x is dropped
    // from what is reported. The last candidate has none and still counts.
    QTest::newRow("srcset") << "<img src='i.png' srcset=\"s1.png 1x, s2.png 2x,s3.png\">"
                            << QStringList{"i.png", "s1.png", "s2.png", "s3.png"} << none;
    // A comma inside a URL is the URL's; commas at its end part it from the next.
    QTest::newRow("srcset commas") << "<img srcset=\"a,b.png 1x,,c.png,, d.png (x,y) 2w\">"
                                   << QStringList{"a,b.png", "c.png", "d.png"} << none;
    // Both forms of @import count, and url( is matched in any case. The same text inside a CSS
    // comment or a quoted string is passed over. A CSS escape is undone: a\)b.png is reported as
    // a)b.png, so the escaped bracket does not end the URL.
    QTest::newRow("style element")
        << "<style>@import \"s.css\"; @import url(t.css); body{background:url( 'b g.png' )}"
           " /* url(no.png) */ p{content:\"url(no2.png)\"} div{background:URL(a\\)b.png)}</style>"
        << QStringList{"s.css", "t.css", "b g.png", "a)b.png"} << none;
    // The &quot; has to be decoded before the attribute can be read as CSS, otherwise the quotes
    // around p.png would not be seen as quotes.
    QTest::newRow("style attribute")
        << "<p style=\"background: url(&quot;p.png&quot;), url(q.png)\">"
        << QStringList{"p.png", "q.png"} << none;
    // &amp; becomes a plain ampersand, but &copy stays as written: inside an attribute, a name
    // without semicolon that is followed by an equals sign is not a character reference.
    QTest::newRow("character reference") << "<a href=\"x.htm?a=1&amp;b=2&copy=3\">"
                                         << QStringList{"x.htm?a=1&b=2&copy=3"} << none;
    QTest::newRow("every attribute")
        << "<link rel=stylesheet href=l.css><script src=j.js></script><video poster=p.jpg "
           "src=v.mp4><source src=s.webm><track src=t.vtt></video><object data=o.svg></object>"
           "<form action=f.php><button formaction=g.php></button></form><iframe src=f.htm>"
           "</iframe><embed src=e.swf><area href=m.htm><input type=image src=in.png>"
        << QStringList{"l.css", "j.js", "p.jpg", "v.mp4", "s.webm", "t.vtt", "o.svg", "f.php",
                       "g.php", "f.htm", "e.swf", "m.htm", "in.png"}
        << none;
    // The first base has no href and is passed over, the second sets the base and the third comes
    // too late. The href of a base is not itself listed among the references.
    QTest::newRow("base") << "<base target=_top><base href=\"sub/\"><base href=\"other/\">"
                             "<a href=b.htm>"
                          << QStringList{"b.htm"} << "sub/";
    QTest::newRow("first of twice") << "<a HREF=\"A.htm\" href=\"B.htm\">" << QStringList{"A.htm"}
                                    << none;
    // An href on a div means nothing, markup inside a textarea or a comment is not markup, and an
    // empty href gives no entry. The last link shows the whitespace around a URL being trimmed.
    QTest::newRow("not references")
        << "<div href=no src=no2></div><textarea><a href=no3></textarea><!-- <a href=no4> -->"
           "<a href=\"\"></a><a href=\"  sp.htm\n\">"
        << QStringList{"sp.htm"} << none;
    QTest::newRow("svg") << "<svg><use href=\"#i\"/><image xlink:href=\"s.png\"/></svg>"
                         << QStringList{"#i", "s.png"} << none;
  }

  void referencesOfPage() {
    QFETCH(QString, page);
    QFETCH(QStringList, expected);
    QFETCH(QString, base);
    // The view below points into this array, and the spans are byte offsets into it, so it must
    // stay alive and unchanged until the last check.
    const QByteArray utf8 = page.toUtf8();
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    const markup::PageReferences found = markup::references(text, markup::parse(text));
    QCOMPARE(written(found), expected);
    QCOMPARE(found.base.has_value(), !base.isNull());
    if (found.base) QCOMPARE(QString::fromStdString(*found.base), base);
    // Each is marked where it is written, whitespace and quotes outside.
    for (const markup::Reference& reference : found.references) {
      // The span is half open: begin is the first byte of the reference and end the one after its
      // last.
      const QByteArray marked = utf8.mid(qsizetype(reference.span.begin),
                                         qsizetype(reference.span.end - reference.span.begin));
      QVERIFY2(!marked.isEmpty() && !marked.startsWith(' ') && !marked.endsWith('\n') &&
                   !marked.startsWith('"') && !marked.endsWith('\''),
               marked.constData());
      // An ampersand or a backslash in the source may have been decoded, so the marked text need
      // not equal the written form. For a)b.png the source holds a\)b.png, one byte longer.
      if (!marked.contains('&') && !marked.contains('\\'))
        QCOMPARE(QString::fromUtf8(marked), QString::fromStdString(reference.written));
    }
  }

  void anchorsOfPage() {
    const std::string page =
        "<h1 id=top2><a name=n1></a><p ID=\"x\" id=\"x2\"><a id=y name=z><div name=no></div>"
        "<svg><g id=s></g></svg><b id=\"\">";
    // An id counts on any of these elements but a name does not on the div, and one element can
    // give two anchors, as y and z do. Of the repeated id on the paragraph the first wins, and the
    // empty id gives none.
    const markup::PageReferences found = markup::references(page, markup::parse(page));
    const QStringList expected{"top2", "n1", "x", "y", "z", "s"};
    QCOMPARE(toList(found.anchors), expected);
    QCOMPARE(toList(markup::anchors(page, markup::parse(page))), expected);
  }

  // Each reference resolved as Node's URL resolves it: the same URL, or, where Node gives a
  // URL of another scheme or another machine, none of this machine.
  void resolvedAsTheUrlStandardSays() {
    // The second base carries percent escapes, a query and a fragment; the third lies directly
    // under the root, where ".." has nowhere to go.
    const std::vector<std::string> bases{"file:///tmp/site/dir/page.htm",
                                         "file:///tmp/s%C3%AFte%20x/p%23.htm?q=1#f",
                                         "file:///page.htm"};
    const std::vector<std::string> references{
        "img/a.png", "./a.png", "../up.css", "../../../../x", "/abs/path.js", "a b.png",
        "%41%20b.png", "naïve.png", "日本/ページ.htm", "a.htm?x=1#frag", "?q", "#top", "",
        "file:///etc/x", "FILE://localhost/etc/x", "//localhost/x", "\\a\\b.png", "a\\b.png",
        ".%2e/x", "%2E/x", "a/./b/../c", "x/..", "/..", "..", ".", "a#b#c", "a?b?c",
        "a{b}`^|.png", "\"q\".png", " spaced.png ", "tab\there.png", "new\nline.png",
        "a%2fb.png", "%zz.png", "file:rel.htm", "file:/abs.htm", "file:", "file:#x",
        "//server/share/x", "http://example.com/x", "https:x", "mailto:a@b", "javascript:void(0)",
        "c:/x", "data:image/png;base64,AA", "a<b>.png", "a'b.png", "q?a b'\"<>#f a`b",
        "///triple", "/\\mixed//path/", "x/%2e%2E/y", "é%C3%A9"};
    std::vector<std::string> cases;
    // The bases form the outer loop, which the index arithmetic below relies on: with n
    // references, case n + 1 is the second base with the second reference. The separator is a zero
    // character, which a std::string can hold.
    for (const std::string& base : bases)
      for (const std::string& reference : references)
        cases.push_back(base + '\0' + reference);
    const std::vector<QByteArray> answers = testing::runHtmlOracle(
        QStringLiteral("nodejs"), {testing::htmlOracleScript("url_oracle.js")}, cases);
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string& base = bases[i / references.size()];
      const std::string& reference = references[i % references.size()];
      const QJsonObject node = QJsonDocument::fromJson(answers[i]).object();
      const std::optional<markup::ResolvedUrl> ours = markup::resolveFileUrl(reference, base);
      const QByteArray what = QByteArray::fromStdString(reference + "  against  " + base);
      // An answer that is no JSON object leaves node empty, so it is treated like a URL of another
      // scheme: the resolver must give nothing.
      if (node.isEmpty() || node.value("protocol").toString() != "file:") {
        QVERIFY2(!ours, what.constData());
        continue;
      }
      QVERIFY2(ours, what.constData());
      // The URL standard turns the host localhost of a file: URL into an empty one, so
      // //localhost/x counts as local, while //server/share/x does not and is compared no further.
      QCOMPARE(ours->local, node.value("hostname").toString().isEmpty());
      if (!ours->local) continue;
      QCOMPARE(QString::fromStdString(ours->href), node.value("href").toString());
      // Node's pathname is still percent-encoded while the path here is decoded, so Node's side is
      // decoded before the two are compared.
      QCOMPARE(ours->path, markup::percentDecoded(node.value("pathname").toString().toStdString()));
      ++compared;
    }
    // Cases that end in one of the two continues are not counted, so this fails if fewer than
    // about half of them were compared in full.
    QVERIFY(compared > int(cases.size()) / 2);
  }
};

QTEST_GUILESS_MAIN(ReferencesTest)
#include "tst_references.moc"
