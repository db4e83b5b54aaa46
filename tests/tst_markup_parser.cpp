// The HTML parser on what the differential test against parse5 cannot show: where we follow
// the standard's words and parse5 does not, our own errors (bytes that are not UTF-8), byte
// offsets, the state at an offset, nesting a million deep, a page of one 20 MB line full of
// problems, and an incremental parse that always ends where a fresh parse does.

#include "markup/html_parser.h"
#include "markup/parse_run.h"

#include <QScopeGuard>
#include <QTest>

#include <random>
#include <string>
#include <tuple>

using namespace tagwright::markup;

namespace {

// The tree as names with their children in brackets: "html[head body[p]]".
std::string outline(const Document& d) {
  std::vector<std::vector<int>> children(d.elements.size());
  std::vector<int> roots;
  for (std::size_t i = 0; i < d.elements.size(); ++i) {
    const int parent = d.elements[i].parent;
    (parent < 0 ? roots : children[parent]).push_back(int(i));
  }
  std::string out;
  std::vector<std::pair<int, std::size_t>> stack;  // element, next child
  for (int root : roots) {
    if (!out.empty()) out += ' ';
    out += d.elements[root].name;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [e, next] = stack.back();
      if (next == 0 && !children[e].empty()) out += '[';
      if (next < children[e].size()) {
        const int child = children[e][next++];
        if (next > 1) out += ' ';
        out += d.elements[child].name;
        stack.push_back({child, 0});
        continue;
      }
      if (!children[e].empty()) out += ']';
      stack.pop_back();
    }
  }
  return out;
}

int countOf(const Document& d, ErrorCode code) {
  int n = 0;
  for (const ParseError& e : d.errors) n += e.code == code;
  return n;
}

bool sameDocument(const Document& a, const Document& b) {
  if (a.elements.size() != b.elements.size() || a.errors.size() != b.errors.size() ||
      a.comments.size() != b.comments.size())
    return false;
  for (std::size_t i = 0; i < a.comments.size(); ++i)
    if (a.comments[i].begin != b.comments[i].begin || a.comments[i].end != b.comments[i].end)
      return false;
  for (std::size_t i = 0; i < a.elements.size(); ++i) {
    const Element& x = a.elements[i];
    const Element& y = b.elements[i];
    if (x.name != y.name || x.ns != y.ns || x.parent != y.parent ||
        x.startTag.begin != y.startTag.begin || x.startTag.end != y.startTag.end ||
        x.endTag.begin != y.endTag.begin || x.endTag.end != y.endTag.end ||
        x.opened != y.opened || x.closed != y.closed) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.errors.size(); ++i) {
    const ParseError& x = a.errors[i];
    const ParseError& y = b.errors[i];
    if (x.code != y.code || x.offset != y.offset || x.span.begin != y.span.begin ||
        x.span.end != y.span.end || x.element != y.element) {
      return false;
    }
  }
  return true;
}

}  // namespace

class MarkupParserTest : public QObject {
  Q_OBJECT

 private slots:
  // Where the standard and parse5 part, the standard's reading; and a case the random pages
  // seldom reach.
  void theStandardsReadingWhereParse5Parts_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("tree");
    // noframes in body holds raw text, as in head (parse5 reads its content as markup)
    QTest::newRow("noframes") << QByteArray("<p><noframes><b>x</b></noframes>")
                              << QByteArray("html[head body[p[noframes]]]");
    // noscript holds raw text: pages are read with scripting on
    QTest::newRow("noscript") << QByteArray("<noscript><p>x</p></noscript>")
                              << QByteArray("html[head[noscript] body]");
    // an image start tag is an img, also where formatting elements are made again first
    QTest::newRow("image") << QByteArray("<p><i>x</p><image>")
                           << QByteArray("html[head body[p[i] i[img]]]");
  }
  void theStandardsReadingWhereParse5Parts() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, tree);
    QCOMPARE(outline(parse(html.toStdString())), tree.toStdString());
  }

  // Bytes that are not UTF-8 are one error per sequence the Encoding standard replaces, at its
  // first byte; offsets count bytes of the text as it is.
  void invalidUtf8IsReportedPerSequence_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("lone continuation") << QByteArray("<p>a\x80z") << QList<int>{4};
    QTest::newRow("truncated sequence") << QByteArray("<p>\xE2\x82z\xC3") << QList<int>{3, 6};
    QTest::newRow("surrogate encoded") << QByteArray("<p>\xED\xA0\x80") << QList<int>{3, 4, 5};
    QTest::newRow("after multibyte") << QByteArray("\xC3\xA9\xC3\xA9<b>\xFF") << QList<int>{7};
  }
  void invalidUtf8IsReportedPerSequence() {
    QFETCH(QByteArray, html);
    QFETCH(QList<int>, offsets);
    const Document d = parse(html.toStdString());
    QList<int> found;
    for (const ParseError& e : d.errors)
      if (e.code == ErrorCode::InvalidUtf8) found.append(int(e.offset));
    QCOMPARE(found, offsets);
  }

  void tagsAreSpannedInBytes() {
    const std::string html = "<p>\xC3\xA9t\xC3\xA9</p>";
    const Document d = parse(html);
    const Element& p = d.elements.back();
    QCOMPARE(p.name, std::string("p"));
    QCOMPARE(p.startTag.begin, std::size_t(0));
    QCOMPARE(p.endTag.begin, std::size_t(8));
    QCOMPARE(p.endTag.end, html.size());
    QCOMPARE(p.closed, Closed::ByEndTag);
  }

  void errorsComeInTheOrderOfTheirOffsets() {
    const Document d = parse("<div x=1 x=2>&bogus;\x01</p><a><p></a>\xFF<!-- a --!>");
    QVERIFY(d.errors.size() >= 5);
    for (std::size_t i = 1; i < d.errors.size(); ++i)
      QVERIFY(d.errors[i - 1].offset <= d.errors[i].offset);
  }

  void theStateAtAnOffset_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("context");
    QTest::addColumn<QByteArray>("open");  // innermost first
    QTest::newRow("text in a list item") << QByteArray("<ul><li>ab") << 9 << int(Context::Text)
                                         << QByteArray("li ul body html");
    QTest::newRow("a tag's name") << QByteArray("<p><span class=x>") << 5 << int(Context::TagName)
                                  << QByteArray("p body html");
    QTest::newRow("an attribute's value") << QByteArray("<p><span class='x y'>") << 17
                                          << int(Context::AttributeValue)
                                          << QByteArray("p body html");
    QTest::newRow("between attributes") << QByteArray("<p><span a=1 >") << 13
                                        << int(Context::InTag) << QByteArray("p body html");
    QTest::newRow("a comment") << QByteArray("<p><!-- x -->") << 7 << int(Context::Comment)
                               << QByteArray("p body html");
    QTest::newRow("raw text") << QByteArray("<title><p>") << 9 << int(Context::RawText)
                              << QByteArray("title head html");
    QTest::newRow("svg") << QByteArray("<svg><g>ab") << 9 << int(Context::ForeignText)
                         << QByteArray("g svg body html");
  }
  void theStateAtAnOffset() {
    QFETCH(QByteArray, html);
    QFETCH(int, offset);
    QFETCH(int, context);
    QFETCH(QByteArray, open);
    IncrementalParse parser;
    parser.reset(html.toStdString());
    const State s = parser.stateAt(html.toStdString(), std::size_t(offset));
    QCOMPARE(int(s.context), context);
    QByteArray names;
    for (int e : s.open) names += QByteArray(names.isEmpty() ? "" : " ") +
                                  parser.document().elements[e].name.c_str();
    QCOMPARE(names, open);
  }

  void elementAtTagFindsBothTags() {
    IncrementalParse parser;
    parser.reset("<div><b>x</b></div>");
    const auto& elements = parser.document().elements;
    QCOMPARE(elements[parser.elementAtTag(6)].name, std::string("b"));
    QCOMPARE(parser.elementAtTag(10), parser.elementAtTag(6));
    QCOMPARE(elements[parser.elementAtTag(15)].name, std::string("div"));
    QCOMPARE(parser.elementAtTag(8), -1);
  }

  // Each shape a million deep: no recursion, no crash, every element there.
  void aMillionNestedElements_data() {
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<int>("elementsPerShape");
    QTest::newRow("div") << QByteArray("<div>") << 1;
    QTest::newRow("b") << QByteArray("<b>") << 1;
    QTest::newRow("a") << QByteArray("<a>") << 1;
    QTest::newRow("table") << QByteArray("<table>") << 1;
    QTest::newRow("li ul") << QByteArray("<li><ul>") << 2;
    QTest::newRow("table tr td") << QByteArray("<table><tr><td>") << 4;
    QTest::newRow("p") << QByteArray("<p>") << 1;
    QTest::newRow("select") << QByteArray("<select>") << 0;
    QTest::newRow("template") << QByteArray("<template>") << 1;
    QTest::newRow("svg") << QByteArray("<svg><g>") << 2;
  }
  void aMillionNestedElements() {
    QFETCH(QByteArray, shape);
    QFETCH(int, elementsPerShape);
    std::string page;
    page.reserve(std::size_t(shape.size()) * 1000000 + 16);
    for (int i = 0; i < 1000000; ++i) page.append(shape.constData(), std::size_t(shape.size()));
    page += "x</p></x>";
    const Document d = parse(page);
    QVERIFY(d.elements.size() >= std::size_t(elementsPerShape) * 1000000);
  }

  // Attributes by the hundred thousand in one tag, every other one given twice.
  void aTagWithManyAttributes() {
    std::string page = "<p";
    for (int i = 0; i < 100000; ++i) page += " a" + std::to_string(i) + " a" + std::to_string(i);
    page += ">";
    QCOMPARE(countOf(parse(page), ErrorCode::DuplicateAttribute), 100000);
  }

  void aLongLineFullOfProblems() {
    const std::string problem = "a < b && c <p/> &bogus; </x> <a name=x/> <td> \x01 ";
    std::string page;
    while (page.size() < 20u * 1024 * 1024) page += problem;
    const Document d = parse(page);
    QVERIFY(countOf(d, ErrorCode::UnknownNamedCharacterReference) > 100000);
    QVERIFY(countOf(d, ErrorCode::ControlCharacterInInputStream) > 100000);
    QVERIFY(d.errors.back().offset <= page.size());
  }

  // A key in the text of a long page parses again only the text around it, in raw text too.
  // Comments, bogus ones too, are kept in order; an element ended by another's tag ends where
  // that tag begins; an edit says where the parse may have changed, the edit inside it.
  void commentsImpliedEndsAndWhatChanged() {
    std::string text = "<ul><li>a<!-- x -->\n<li>b</ul><?pi>";
    const Document document = parse(text);
    QCOMPARE(document.comments.size(), std::size_t(2));
    auto slice = [&](Span span) { return text.substr(span.begin, span.end - span.begin); };
    QCOMPARE(slice(document.comments[0]), std::string("<!-- x -->"));
    QCOMPARE(slice(document.comments[1]), std::string("<?pi>"));
    const Element& first = document.elements[4];  // after html, head, body, ul
    QCOMPARE(first.name, std::string("li"));
    QCOMPARE(first.closed, Closed::Implied);
    QCOMPARE(first.endTag.begin, text.find("<li>b"));
    QVERIFY(first.endTag.empty());
    IncrementalParse parser;
    parser.reset(text);
    QCOMPARE(parser.lastChanged().end, text.size());
    const std::size_t at = text.find("b</ul>");
    text.insert(at, "<p>");
    parser.edit(text, at, 0, 3);
    QVERIFY(parser.lastChanged().begin <= at && parser.lastChanged().end >= at + 3);
  }

  void aKeyInTextParsesLittle_data() {
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("text") << QByteArray("<p class=x>Some text, <b>bold</b> and more.</p>\n")
                          << QByteArray("mo");
    QTest::newRow("script") << QByteArray("<script>var total = 2 * 3;</script>\n")
                            << QByteArray("tot");
    QTest::newRow("title") << QByteArray("<title>A title</title>\n") << QByteArray("A ti");
  }
  void aKeyInTextParsesLittle() {
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, after);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += unit.toStdString();
    IncrementalParse parser;
    parser.reset(text);
    const std::size_t at = text.find(after.toStdString(), text.size() / 2) + std::size_t(after.size());
    text.insert(at, "xy");
    parser.edit(text, at, 0, 2);
    QVERIFY(parser.lastParsedBytes() < 100);
    QVERIFY(sameDocument(parser.document(), parse(text)));
    text.erase(at, 3);
    parser.edit(text, at, 3, 0);
    QVERIFY(parser.lastParsedBytes() < 100);
    QVERIFY(sameDocument(parser.document(), parse(text)));
  }

  // Keys where moving offsets is not enough: a reference before the text is matched by
  // looking ahead ("&notin x" holds "&not"; a ';' after "in" makes it "&notin;"), and the
  // error of a character just before the key ends where the key goes.
  void aKeyNearWhatLooksAheadParsesAgain_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("reference") << QByteArray("<p>&notin x</p>") << 9 << QByteArray(";");
    QTest::newRow("stray <") << QByteArray("<p>x<>>y</p>") << 6 << QByteArray("n");
    QTest::newRow("control") << QByteArray("<p>a\x01b</p>") << 5 << QByteArray("x");
  }
  void aKeyNearWhatLooksAheadParsesAgain() {
    QFETCH(QByteArray, html);
    QFETCH(int, at);
    QFETCH(QByteArray, key);
    std::string text = html.toStdString();
    IncrementalParse parser;
    parser.reset(text);
    text.insert(std::size_t(at), key.toStdString());
    parser.edit(text, std::size_t(at), 0, std::size_t(key.size()));
    QVERIFY(sameDocument(parser.document(), parse(text)));
  }

  // An edit that makes more checkpoints than the text had: what it parsed is counted from
  // where it started, which the new checkpoints do not move.
  void anEditOfManyCheckpointsCountsWhatItParsed() {
    detail::setCheckpointSpacing(64, 0);
    auto restoreSpacing = qScopeGuard([] { detail::setCheckpointSpacing(48 * 1024, 16); });
    std::string text;
    for (int i = 0; i < 200; ++i) text += "<p>x</p>";
    IncrementalParse parser;
    parser.reset(text);
    std::string inserted;
    for (int i = 0; i < 2000; ++i) inserted += "<div>a</div>";
    text.insert(800, inserted);
    parser.edit(text, 800, 0, inserted.size());
    QVERIFY(parser.lastParsedBytes() >= inserted.size());
    QVERIFY(parser.lastParsedBytes() <= text.size());
    QVERIFY(sameDocument(parser.document(), parse(text)));
  }

  // After every edit, what a fresh parse of the new text gives, and at any offset the state a
  // parse from the start gives, with checkpoints every few tokens.
  void incrementalEqualsFresh() {
    detail::setCheckpointSpacing(64, 0);
    auto restoreSpacing = qScopeGuard([] { detail::setCheckpointSpacing(48 * 1024, 16); });
    const std::string_view pieces[] = {"<div>", "</div>", "<p>", "<b>", "</b>", "<table>", "<tr><td>",
                            "</table>", "<!--", "-->", "\"", "'", "<script>", "</script>",
                            "<svg>", "</svg>", "x", " ", "&amp;", "<", ">", "<select>",
                            "<template>", "</template>", "<title>", "</title>", "<a href='",
                            "word", "e", "\xC3\xA9", "\x01", "&", "&not", "&noti", "&#12",
                            "<i>", "</p>", "</a>", "<nobr>", "<li>", "<form>", "</form>",
                            "<math>", "<![CDATA[", "]]>", "</body>", "</html>", "<textarea>",
                            "<frameset>", "<td>", std::string_view("\0", 1), "\xFF", "\n"};
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    for (int doc = 0; doc < 30; ++doc) {
      std::string text;
      for (int i = 0; i < 2000; ++i) text += pieces[pick(std::size(pieces))];
      IncrementalParse parser;
      parser.reset(text);
      for (int edit = 0; edit < 80; ++edit) {
        // Anywhere, at the start, at the end; now and then a deletion across many tags.
        const std::size_t at = edit % 10 == 0 ? 0 : edit % 10 == 1 ? text.size()
                                                                   : pick(text.size() + 1);
        const std::size_t removed = std::min(pick(edit % 7 == 0 ? 300 : 12), text.size() - at);
        // Half the edits type a letter or two into the text, as a key does.
        const std::string inserted = pick(2)   ? std::string(1 + pick(2), "nit;x 2"[pick(7)])
                                     : pick(2) ? std::string(pieces[pick(std::size(pieces))])
                                               : "";
        text.replace(at, removed, inserted);
        parser.edit(text, at, removed, inserted.size());
        QVERIFY2(sameDocument(parser.document(), parse(text)),
                 qPrintable(QStringLiteral("document %1, edit %2").arg(doc).arg(edit)));
        detail::setCheckpointSpacing(std::size_t(-1), 0);
        IncrementalParse fromTheStart;
        fromTheStart.reset(text);
        detail::setCheckpointSpacing(64, 0);
        for (std::size_t offset : {pick(text.size() + 1), pick(text.size() + 1), at,
                                   at + inserted.size(), text.size()}) {
          const State got = parser.stateAt(text, offset);
          const State want = fromTheStart.stateAt(text, offset);
          QVERIFY2(got.context == want.context && got.open == want.open && got.tag == want.tag &&
                       parser.elementAtTag(offset) == fromTheStart.elementAtTag(offset),
                   qPrintable(QStringLiteral("document %1, edit %2, offset %3")
                                  .arg(doc).arg(edit).arg(offset)));
        }
      }
    }
  }

  // The parse of the text before any offset, from a checkpoint, ends as a parse of that text
  // alone: the same elements still open, the same errors at its end.
  void parseBeforeEndsAsTheTextAlone() {
    detail::setCheckpointSpacing(64, 0);
    auto restoreSpacing = qScopeGuard([] { detail::setCheckpointSpacing(48 * 1024, 16); });
    const char* pieces[] = {"<div>", "</div>", "<p>", "<b>", "</b>", "<table>", "<tr><td>",
                            "</table>", "<!--", "-->", "\"", "<script>", "</script>", "<svg>",
                            "</svg>", "x", " ", "&amp;", "<", "</", ">", "<select>",
                            "<template>", "</template>", "<title>", "</title>", "<a href='",
                            "<head>", "</head>", "<frameset>", "word", "\xC3\xA9", "&not"};
    std::mt19937 random(11);
    auto openAtEnd = [](const Document& d) {
      std::vector<std::tuple<std::string, Namespace, Opened, std::size_t>> open;
      for (const Element& e : d.elements)
        if (e.closed == Closed::AtEndOfFile)
          open.emplace_back(e.name, e.ns, e.opened, e.startTag.begin);
      return open;
    };
    auto errorsAtEnd = [](const Document& d, std::size_t end) {
      std::vector<ErrorCode> codes;
      for (const ParseError& e : d.errors)
        if (e.offset >= end) codes.push_back(e.code);
      return codes;
    };
    for (int doc = 0; doc < 6; ++doc) {
      std::string text;
      for (int i = 0; i < 400; ++i) text += pieces[random() % std::size(pieces)];
      IncrementalParse parser;
      parser.reset(text);
      for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        const Document got = parser.parseBefore(text, offset);
        const Document want = parse(std::string_view(text).substr(0, offset));
        QVERIFY2(openAtEnd(got) == openAtEnd(want) &&
                     errorsAtEnd(got, offset) == errorsAtEnd(want, offset),
                 qPrintable(QStringLiteral("document %1, offset %2").arg(doc).arg(offset)));
      }
    }
  }
};

QTEST_GUILESS_MAIN(MarkupParserTest)
#include "tst_markup_parser.moc"
