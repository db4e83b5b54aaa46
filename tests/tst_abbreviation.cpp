// Abbreviations expanded to markup, Emmet's way, with no editor: what a typed abbreviation
// becomes where it stands (its parent, the indent), and what is left alone as ordinary text.

#include "markup/abbreviation.h"

#include <QTest>

using namespace tagwright::markup;

namespace {

// The expansion with each empty place shown as '|', or "-" for none.
QString shown(const std::optional<Expansion>& expansion) {
  if (!expansion) return QStringLiteral("-");
  std::string text = expansion->text;
  // Goes from the last place to the first, so that an insertion does not shift the offsets still
  // to come; the places must be in ascending order. An empty link has places 9 and 11: inserting
  // at 11 first leaves 9 valid, while starting at 9 would move the other to 12.
  for (auto it = expansion->places.rbegin(); it != expansion->places.rend(); ++it)
    text.insert(*it, 1, '|');
  return QString::fromStdString(text);
}

// row fills these columns in this order and check fetches them by these names, so a change here
// must be made in both.
void columns() {
  QTest::addColumn<QString>("abbreviation");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<bool>("afterText");
  QTest::addColumn<QString>("expected");
}

// The texts are turned into QString because the streamed types must match the declared columns.
void row(const char* name, const char* abbreviation, const char* parent, bool afterText,
         const char* expected) {
  QTest::newRow(name) << QString::fromUtf8(abbreviation) << QString::fromUtf8(parent)
                      << afterText << QString::fromUtf8(expected);
}

}  // namespace

// Two kinds of table-driven test. The first three slots share check, which expands one row's
// abbreviation and compares it in the form that shown gives it; found instead looks for where an
// abbreviation begins in a line. Qt Test pairs each slot with the _data function of the same name
// and runs the slot once per row. The indent test stands alone, since the columns have no room for
// its settings.
class TestAbbreviation : public QObject {
  Q_OBJECT

 private slots:
  void expands_data();
  void expands() { check(); }
  void namesItsParentImplies_data();
  void namesItsParentImplies() { check(); }
  void leavesTextAlone_data();
  void leavesTextAlone() { check(); }
  void followsTheIndentAndLineEnding();
  void found_data();
  void found();

 private:
  void check();
};

void TestAbbreviation::expands_data() {
  columns();
  // Names, ids, classes, attributes, text.
  row("name", "p", "body", false, "<p>|</p>");
  row("id", "div#main", "", false, "<div id=\"main\">|</div>");
  row("classes", "p.a.b.c", "", false, "<p class=\"a b c\">|</p>");
  // Attributes come out in the order they were typed, here the class before the id.
  row("id and class in order", "section.c#i", "", false, "<section class=\"c\" id=\"i\">|</section>");
  row("attributes", "div[title=\"Hello world\" data-x=1 hidden]", "", false,
      "<div title=\"Hello world\" data-x=\"1\" hidden>|</div>");
  // colspan wants a value and so gets an empty place, while hidden in the row above is written
  // bare.
  row("attribute without value", "td[colspan]", "tr", false, "<td colspan=\"|\">|</td>");
  row("single quotes", "p[title='say \"hi\"']", "", false,
      "<p title=\"say &quot;hi&quot;\">|</p>");
  row("text", "p{Hello world}", "", false, "<p>Hello world</p>");
  row("text alone", "{Hello}", "", false, "Hello");
  // An unknown name with a hyphen is taken as an element, where Hello is refused in
  // leavesTextAlone_data.
  row("custom element", "my-card.x", "", false, "<my-card class=\"x\">|</my-card>");
  row("kept as written", "DIV.x", "", false, "<DIV class=\"x\">|</DIV>");
  // Elements that come with their attributes, void elements, short names.
  row("a", "a", "", false, "<a href=\"|\">|</a>");
  // The given address fills the attribute and the text fills the content, so no empty place is
  // left.
  row("a with its address", "a[href=x.html]{Home}", "", false, "<a href=\"x.html\">Home</a>");
  row("img", "img", "", false, "<img src=\"|\" alt=\"|\">");
  row("img with its source", "img[src=a.png]", "", false, "<img src=\"a.png\" alt=\"|\">");
  row("br", "br", "", false, "<br>");
  row("input", "input", "", false, "<input type=\"text\">");
  row("input of a type", "input:email", "", false,
      "<input type=\"email\" name=\"|\" id=\"|\">");
  // The slash drops the end tag, and with it the place for content.
  row("self-closed", "div/", "", false, "<div>");
  row("short name", "bq>p", "", false, "<blockquote>\n\t<p>|</p>\n</blockquote>");
  row("link", "link", "head", false, "<link rel=\"stylesheet\" href=\"|\">");
  // Children, siblings, up, groups.
  row("child", "div>p", "", false, "<div>\n\t<p>|</p>\n</div>");
  row("siblings", "h1+p", "", false, "<h1>|</h1>\n<p>|</p>");
  // Each ^ climbs one level: li is in ul, so p lands beside ul, inside div.
  row("up", "div>ul>li^p", "", false,
      "<div>\n\t<ul>\n\t\t<li>|</li>\n\t</ul>\n\t<p>|</p>\n</div>");
  row("up twice", "div>div>p^^footer", "", false,
      "<div>\n\t<div>\n\t\t<p>|</p>\n\t</div>\n</div>\n<footer>|</footer>");
  // One ^ already reaches the top from p; the two left over change nothing.
  row("up past the top", "div>p^^^h1", "", false, "<div>\n\t<p>|</p>\n</div>\n<h1>|</h1>");
  // Without the brackets, main would become a sibling of nav inside header.
  row("group", "(header>nav)+main", "", false,
      "<header>\n\t<nav>|</nav>\n</header>\n<main>|</main>");
  row("group repeated", "ul>(li>a)*2", "", false,
      "<ul>\n\t<li><a href=\"|\">|</a></li>\n\t<li><a href=\"|\">|</a></li>\n</ul>");
  // label and input are two inline children, so they stay on the form's line. The input has its
  // type filled in and offers no place.
  row("form", "form>label+input", "", false,
      "<form action=\"|\"><label for=\"|\">|</label><input type=\"text\"></form>");
  // Repeats and numbering.
  row("repeat", "ul>li*3", "", false, "<ul>\n\t<li>|</li>\n\t<li>|</li>\n\t<li>|</li>\n</ul>");
  row("numbered", "ul>li.item$*2", "", false,
      "<ul>\n\t<li class=\"item1\">|</li>\n\t<li class=\"item2\">|</li>\n</ul>");
  // The number of $ signs sets the least width, so two of them write 1 as 01.
  row("padded", "li#n$$*2", "ul", false, "<li id=\"n01\">|</li>\n<li id=\"n02\">|</li>");
  row("in text, reversed", "li{Item $@-}*3", "ol", false,
      "<li>Item 3</li>\n<li>Item 2</li>\n<li>Item 1</li>");
  // Counting starts at the number after @, so two copies give 3 and 4.
  row("from a number", "li{$@3}*2", "ol", false, "<li>3</li>\n<li>4</li>");
  row("in names", "h$*3", "", false, "<h1>|</h1>\n<h2>|</h2>\n<h3>|</h3>");
  row("in attributes", "a[href=#s$]*2", "", false,
      "<a href=\"#s1\">|</a><a href=\"#s2\">|</a>");
  // The inner count starts again at 1 for each outer copy: r1 holds c1 and c2, and so does r2.
  row("by the innermost repeat", "div.r$*2>span.c$*2", "", false,
      "<div class=\"r1\"><span class=\"c1\">|</span><span class=\"c2\">|</span></div>\n"
      "<div class=\"r2\"><span class=\"c1\">|</span><span class=\"c2\">|</span></div>");
  // With ^ the inner count does not start again: two spans in each of two items give 1 and 2, then
  // 3 and 4.
  row("counted on through the outer repeat", "ul>li*2>span{$@^}*2", "", false,
      "<ul>\n\t<li><span>1</span><span>2</span></li>\n\t<li><span>3</span><span>4</span></li>\n"
      "</ul>");
  // An element that is not repeated counts as the first of one.
  row("without a repeat", "p.item$", "", false, "<p class=\"item1\">|</p>");
  row("table", "table>tr*2>td*2", "", false,
      "<table>\n\t<tr>\n\t\t<td>|</td>\n\t\t<td>|</td>\n\t</tr>\n\t<tr>\n\t\t<td>|</td>\n"
      "\t\t<td>|</td>\n\t</tr>\n</table>");
  // Inline elements on their parent's line, unless there are three of them or a block.
  row("two inline", "p>span*2", "", false, "<p><span>|</span><span>|</span></p>");
  // The third inline child moves them all to lines of their own.
  row("three inline", "p>i*3", "", false, "<p>\n\t<i>|</i>\n\t<i>|</i>\n\t<i>|</i>\n</p>");
  row("inline before a block", "div>span+p", "", false,
      "<div>\n\t<span>|</span>\n\t<p>|</p>\n</div>");
  // Two texts go on separate lines, though two inline elements would share their parent's line.
  row("texts", "div>{foo}+{bar}", "", false, "<div>\n\tfoo\n\tbar\n</div>");
}

void TestAbbreviation::namesItsParentImplies_data() {
  columns();
  row("top", ".x", "", false, "<div class=\"x\">|</div>");
  row("body", ".x", "body", false, "<div class=\"x\">|</div>");
  row("ul", ".x", "ul", false, "<li class=\"x\">|</li>");
  // The parent's name is matched without regard to case.
  row("ol", "#x", "OL", false, "<li id=\"x\">|</li>");
  row("table", ".x", "table", false, "<tr class=\"x\">|</tr>");
  row("tbody", ".x", "tbody", false, "<tr class=\"x\">|</tr>");
  row("tr", ".x", "tr", false, "<td class=\"x\">|</td>");
  row("select", ".x", "select", false, "<option class=\"x\">|</option>");
  row("optgroup", ".x", "optgroup", false, "<option class=\"x\">|</option>");
  // A dl implies div, which may group its terms, and not dt or dd.
  row("dl", ".x", "dl", false, "<div class=\"x\">|</div>");
  row("p", ".x", "p", false, "<span class=\"x\">|</span>");
  row("em", ".x", "em", false, "<span class=\"x\">|</span>");
  // The parent here is the ul of the abbreviation itself, not the one given by the context, which
  // is empty.
  row("inside the abbreviation", "ul>.a+.b", "", false,
      "<ul>\n\t<li class=\"a\">|</li>\n\t<li class=\"b\">|</li>\n</ul>");
  row("inside a span of it", "span>.a", "", false, "<span><span class=\"a\">|</span></span>");
  // The page.
  row("page", "!", "", false,
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n\t<meta charset=\"UTF-8\">\n"
      "\t<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
      "\t<title>Document</title>\n</head>\n<body>\n\t|\n</body>\n</html>");
}

void TestAbbreviation::leavesTextAlone_data() {
  columns();
  // After other words, a word alone is text; an abbreviation with more to it is not.
  row("word after words", "p", "", true, "-");
  // The class is enough to show that markup is meant, even after other words.
  row("more after words", "p.note", "", true, "<p class=\"note\">|</p>");
  // Not abbreviations.
  row("not an element", "Hello", "", false, "-");
  row("a sentence's end", "world.", "", false, "-");
  row("an abbreviation's end", "e.g.", "", false, "-");
  row("empty id", "div#", "", false, "-");
  // One unknown name refuses the whole abbreviation; ul is not expanded on its own.
  row("unknown inside", "ul>foo", "", false, "-");
  row("unknown short form", "h1:foo", "", false, "-");
  row("a number", "2*3", "", false, "-");
  row("nothing repeated", "*3", "", false, "-");
  row("none of it", "li*0", "", false, "-");
  // Shows that the number of copies is limited, without fixing where the limit lies.
  row("too many", "ul>li*100000", "", false, "-");
  row("trailing child", "ul>", "", false, "-");
  row("trailing sibling", "ul+", "", false, "-");
  row("open group", "(ul>li", "", false, "-");
  row("closing group", "ul)", "", false, "-");
  row("open attributes", "div[title", "", false, "-");
  // The square bracket falls inside the open quote, so it does not close the attributes.
  row("open quote", "div[title=\"x]", "", false, "-");
  row("open text", "p{x", "", false, "-");
  row("no operator", "a(b)", "", false, "-");
  row("void with text", "img{x}", "", false, "-");
  // A void element can have no content, so a child refuses the abbreviation just as text does in
  // the row above.
  row("void with a child", "br>p", "", false, "-");
  row("value without name", "div[\"x\"]", "", false, "-");
}

// Runs once for each row of the three slots that call it. An abbreviation that is refused compares
// as a single dash.
void TestAbbreviation::check() {
  QFETCH(QString, abbreviation);
  QFETCH(QString, parent);
  QFETCH(bool, afterText);
  QFETCH(QString, expected);
  const std::string abbr = abbreviation.toStdString();
  const std::string parentName = parent.toStdString();
  AbbreviationContext context;
  context.parent = parentName;
  context.afterText = afterText;
  QCOMPARE(shown(expandAbbreviation(abbr, context)), expected);
}

// The first line gets no lineIndent, as it continues a line that already has one. Later lines
// begin with those 4 blanks, and li adds one indent of 2 to make 6.
void TestAbbreviation::followsTheIndentAndLineEnding() {
  AbbreviationContext context;
  context.indent = "  ";
  context.lineIndent = "    ";
  context.newline = "\r\n";
  QCOMPARE(shown(expandAbbreviation("ul>li*2", context)),
           QStringLiteral("<ul>\r\n      <li>|</li>\r\n      <li>|</li>\r\n    </ul>"));
}

// start is an offset into the line without its marker. Where it is -1 the afterText value is not
// looked at.
void TestAbbreviation::found_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("start");  // -1: none
  QTest::addColumn<bool>("afterText");
  // The column is where '|' is; it is taken out of the line.
  QTest::newRow("alone") << "ul>li|" << 0 << false;
  QTest::newRow("indented") << "  ul>li|" << 2 << false;
  QTest::newRow("after a tag") << "<li>ul>li|</li>" << 4 << false;
  QTest::newRow("after an end tag and a space") << "</p> p|" << 5 << false;
  QTest::newRow("after a comment") << "<!-- c -->ul|" << 10 << false;
  // The tag is 15 characters long, so the search must skip the bracket inside the quoted value to
  // arrive at 15 and not at 12.
  QTest::newRow("after a tag with '>' in a value") << "<a title=\"x>y\">b|" << 15 << false;
  QTest::newRow("after words") << "<p>Some text ul>li|" << 13 << true;
  QTest::newRow("a sentence") << "Hello world.|" << 6 << true;
  QTest::newRow("spaces in brackets") << "p[title=\"a b\"]{c d}|" << 0 << false;
  QTest::newRow("brackets in brackets") << "p{(x) [y]}|" << 0 << false;
  QTest::newRow("inside a word") << "wo|rd" << -1 << false;
  // ul follows the reference without a blank, so it counts as part of a longer word.
  QTest::newRow("glued to a word") << "&nbsp;ul|" << -1 << false;
  QTest::newRow("glued to a bracket") << "see(ul|" << -1 << false;
  // The brace is never closed, so the blank inside it separates words as usual and only b, at 4,
  // is found.
  QTest::newRow("an open bracket's last word") << "p{a b|" << 4 << true;
  QTest::newRow("nothing") << "x |" << -1 << false;
  QTest::newRow("line start") << "|ul" << -1 << false;
}

void TestAbbreviation::found() {
  QFETCH(QString, line);
  QFETCH(int, start);
  QFETCH(bool, afterText);
  const qsizetype column = line.indexOf(QLatin1Char('|'));
  // The marker's position in the QString serves as a byte offset in the UTF-8 text, which holds
  // only while everything before the marker is ASCII.
  const std::string text = QString(line).remove(column, 1).toStdString();
  const std::optional<AbbreviationAt> found = findAbbreviation(text, std::size_t(column));
  QCOMPARE(found ? int(found->start) : -1, start);
  // Without a result there is no afterText to read, and the comparison above has already confirmed
  // the -1.
  if (found) QCOMPARE(found->afterText, afterText);
}

// No application object is created, since these tests only call functions on strings and need no
// event loop.
QTEST_APPLESS_MAIN(TestAbbreviation)

#include "tst_abbreviation.moc"
