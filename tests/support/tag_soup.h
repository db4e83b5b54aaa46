/*
 * Builds pages of random, often broken HTML. page strings together the results of piece, which
 * picks by weight between tags, text, fixed fragments and raw text elements, and these draw their
 * parts from the lists at the end. The choices all come from one generator, so the seed and the
 * pages drawn before decide what a page holds. Adding, removing or reordering list entries or
 * draws changes what a known seed gives.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tagwright::testing {

// Random tag soup for the differential test of the HTML parser: pages of tags, attributes,
// text, comments, DOCTYPEs, character references and raw text, cut anywhere, from a seed.
class TagSoup {
 public:
  explicit TagSoup(std::uint64_t seed) : random_(seed) {}

  // Each call moves the generator on, so a second page from the same object differs from the
  // first. To replay the third page of a seed, make a new object with that seed and draw three.
  std::string page() {
    std::string out;
    if (chance(50)) out += pick(doctypes_);
    // One page in ten may have up to 120 pieces, the others up to 30, and there is at least one
    // before the cut.
    const int pieces = 1 + below(chance(10) ? 120 : 30);
    for (int i = 0; i < pieces; ++i) out += piece();
    // A page cut anywhere ends in any state of the tokenizer.
    if (chance(15) && !out.empty()) out.resize(std::size_t(below(int(out.size()))));
    return out;
  }

 private:
  // N comes from the array itself, so a list can grow without a count to keep in step.
  template <std::size_t N>
  std::string pick(const std::string_view (&list)[N]) {
    return std::string(list[below(int(N))]);
  }
  // A plain remainder, because the standard fixes the output of mt19937_64 but not that of its
  // distributions; the bias is tiny for such small n. The result is 0 to n - 1, or 0 without a
  // draw when n is zero or less.
  int below(int n) { return n <= 0 ? 0 : int(random_() % std::uint64_t(n)); }
  // below(100) gives 0 to 99, so chance(5) holds for the five values 0 to 4.
  bool chance(int percent) { return below(100) < percent; }

  std::string name() {
    std::string tag;
    // The four special lists get one case in ten each, the formatting names two and the plain
    // names the remaining four.
    switch (below(10)) {
      case 0: tag = pick(tableNames_); break;
      case 1: tag = pick(foreignNames_); break;
      case 2: tag = pick(rawNames_); break;
      case 3: tag = pick(formNames_); break;
      case 4:
      case 5: tag = pick(formattingNames_); break;
      default: tag = pick(names_); break;
    }
    // HTML matches tag names without regard to ASCII case, so these must parse like the others. An
    // entry that carries an attribute has that raised as well.
    if (chance(5)) {
      for (char& c : tag) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return tag;
  }

  // One to four parts are joined without a blank, so a character reference without its semicolon
  // can run straight into the next word.
  std::string text() {
    std::string out;
    const int parts = 1 + below(4);
    for (int i = 0; i < parts; ++i) out += chance(55) ? pick(words_) : pick(oddText_);
    return out;
  }

  // Values are not escaped, so one with a double quote inside double quotes ends early, and its
  // rest is read as another attribute. A quarter stay bare, where hello world gives the value
  // hello and an attribute world; a quarter get single quotes and half get double ones.
  std::string attributeValue() {
    std::string value = chance(60) ? pick(words_) : pick(oddValues_);
    switch (below(4)) {
      case 0: return value;
      case 1: return "'" + value + "'";
      default: return "\"" + value + "\"";
    }
  }

  std::string attributes() {
    std::string out;
    // Half the tags get none here, the others one to three. Names are drawn independently, so a
    // tag may repeat one.
    const int count = chance(50) ? 0 : 1 + below(3);
    for (int i = 0; i < count; ++i) {
      out += chance(90) ? " " : pick(oddSpaces_);
      out += pick(attributeNames_);
      if (chance(75)) out += (chance(90) ? "=" : " = ") + attributeValue();
    }
    if (chance(4)) out += pick(oddAttributes_);
    return out;
  }

  std::string startTag(const std::string& tag) {
    std::string out = "<" + tag + attributes();
    // Without the blank, the slash joins a bare value before it: after id=x the value becomes x/
    // and the tag is not self-closing.
    if (chance(8)) out += chance(80) ? "/" : " /";
    // Three in a hundred lack the closing bracket, so the piece that follows is read as more of
    // this tag.
    return out + (chance(97) ? ">" : "");
  }

  // A parser has to drop attributes and a slash on an end tag, so both turn up here now and then.
  std::string endTag(const std::string& tag) {
    std::string out = "</" + tag;
    if (chance(3)) out += attributes();
    if (chance(3)) out += "/";
    return out + ">";
  }

  std::string piece() {
    // One draw splits the hundred: 30 start tags, 20 end tags, 18 text, 5 markup, 3 DOCTYPEs, 12
    // shapes and the last 12 raw text. Start and end tags draw separate names, so they pair up
    // only by chance.
    const int kind = below(100);
    if (kind < 30) return startTag(name());
    if (kind < 50) return endTag(name());
    if (kind < 68) return text();
    if (kind < 73) return pick(markup_);
    if (kind < 76) return pick(doctypes_);
    if (kind < 88) return pick(shapes_);
    // Raw text and script data, with what ends them early or late inside.
    const std::string tag = pick(rawNames_);
    std::string out = startTag(tag);
    const int parts = below(4);
    for (int i = 0; i < parts; ++i) out += chance(50) ? pick(rawContent_) : text();
    // Left open in 15 of 100 cases, or closed by a name drawn afresh, the element can swallow the
    // pieces after it as raw text.
    if (chance(85)) out += endTag(chance(90) ? tag : name());
    return out;
  }

  std::mt19937_64 random_;

  // The names and pieces, as many a line as fit.
  // clang-format off
  static constexpr std::string_view names_[] = {
      "html", "head", "body", "div", "p", "span", "ul", "ol", "li", "dl", "dt", "dd", "h1", "h2",
      "h6", "address", "article", "aside", "blockquote", "center", "details", "summary",
      "dialog", "dir", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main",
      "menu", "nav", "pre", "listing", "search", "section", "hr", "br", "img", "image", "wbr",
      "area", "embed", "param", "source", "track", "keygen", "basefont", "bgsound", "frame",
      "frameset", "meta", "link", "base", "label", "q", "sub", "sup", "data", "slot", "ruby", "rb",
      "rp", "rt", "rtc", "marquee", "object", "applet", "map", "video", "canvas", "trn",
      "x-widget", "foo", "menuitem", "selectedcontent", "noscript", "template", "head", "body"};
  // An entry listed twice is drawn twice as often, as a, b and i are here.
  static constexpr std::string_view formattingNames_[] = {
      "a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
      "u", "a", "b", "i"};
  static constexpr std::string_view tableNames_[] = {
      "table", "caption", "colgroup", "col", "tbody", "thead", "tfoot", "tr", "td", "th", "table",
      "tr", "td"};
  static constexpr std::string_view formNames_[] = {
      "form", "input", "button", "select", "option", "optgroup", "datalist", "textarea",
      "keygen", "select", "option", "input type=hidden"};
  // Some entries carry an attribute, which name hands on with the tag name, so it reaches end tags
  // too.
  static constexpr std::string_view foreignNames_[] = {
      "svg", "math", "foreignObject", "foreignobject", "desc", "title", "mi", "mo", "mn", "ms",
      "mtext", "annotation-xml", "annotation-xml encoding=\"text/html\"", "malignmark",
      "mglyph", "circle", "path", "g", "clipPath", "linearGradient", "font color=red", "svg",
      "math"};
  static constexpr std::string_view rawNames_[] = {
      "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
      "noscript", "script", "plaintext"};
  static constexpr std::string_view attributeNames_[] = {
      "id", "class", "href", "src", "type", "name", "value", "style", "encoding", "color",
      "face", "size", "definitionurl", "xlink:href", "xml:lang", "viewbox", "ID", "a\"b", "c'd",
      "e<f", "=g", "shadowrootmode", "selected", "id"};
  static constexpr std::string_view words_[] = {
      "x", "hello world", " ", "  ", "\n", "\t", "a", "text", "\xC3\xA9t\xC3\xA9",
      "\xF0\x9F\x98\x80", "1 < 2"};
  // Among these are references beyond the last code point or to a surrogate, and bytes that are
  // not valid UTF-8. The NUL needs its explicit length, as a view made from the bare literal would
  // stop at it and be empty.
  static constexpr std::string_view oddText_[] = {
      "&amp;", "&amp", "&notin", "&noti;", "&notit;", "&#65;", "&#x41;", "&#;", "&#x;", "&#0;",
      "&#x110000;", "&#xD800;", "&#128;", "&#x80;", "&#xFFFE;", "&#1;", "&#x0D;", "&zzz;",
      "&b=", "&display=", "& ", "&", "<", "< b", "a<b", "<3", std::string_view("\0", 1),
      "\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xEF\xBF\xBE", "\x01", "\x7F", "\xC2\x80",
      "\xEF\xB7\x90", "\r", "\r\n", "\n\r", "&#9999999999;", "&AMP", "&lt&gt", "&#X1F600;"};
  static constexpr std::string_view oddValues_[] = {
      "?a=1&b=2", "&display=swap", "&amp=", "&lt", "x&notin;y", "&notin=", "a&#65;b", "&#0;",
      "a\"b", "a'b", "a=b", "a<b", "a`b", "", "\xFF", "&amp", "&zz;"};
  // The empty entry glues an attribute to what stands before it, so a name can follow a closing
  // quote directly or become part of a bare value.
  static constexpr std::string_view oddSpaces_[] = {"", "\n", "\t", "/", " / ", "\r\n", "\f"};
  static constexpr std::string_view oddAttributes_[] = {
      " a=", " b=\"c\"d", " =e", " f='g", " h\"i", " j=k\"l", " m=n=o", " p=>"};
  // An entry without an end, such as an unclosed comment, swallows the pieces after it until
  // something closes it.
  static constexpr std::string_view markup_[] = {
      "<!-- c -->", "<!---->", "<!-->", "<!--->", "<!-- a -- b -->", "<!-- a --!>",
      "<!-- <!-- -->", "<!--", "<!-- a -", "<!-- a --", "<!-- a --!", "<?php x ?>", "<!x>",
      "</ x>", "</>", "<![CDATA[x]]>", "<![CDATA[x", "</3>", "<!", "</", "<!-", "<!--x--!-->",
      "<!--<!-->", "<!-- -!>"};
  // Used at the start of half the pages and again among the pieces, where a DOCTYPE that follows
  // other content must be ignored.
  static constexpr std::string_view doctypes_[] = {
      "<!DOCTYPE html>", "<!doctype html>\n", "<!DOCTYPE>", "<!DOCTYPE html",
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
      "\"http://www.w3.org/TR/html4/loose.dtd\">",
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">",
      "<!DOCTYPE html SYSTEM \"about:legacy-compat\">", "<!DOCTYPEhtml>",
      "<!DOCTYPE html PUBLIC'x'>", "<!DOCTYPE html PUBLIC>", "<!DOCTYPE html SYSTEM>",
      "<!DOCTYPE html x>", "<!DOCTYPE html PUBLIC \"a\"\"b\">", "<!DOCTYPE html PUBLIC \"a>",
      "<!DOCTYPE html SYSTEM 'b' x>", "<!DOCTYPE html PUBLICx>", "<!DOCTYPE html SYSTEM\"x\">",
      "<!doctype html public \"-//W3O//DTD W3 HTML Strict 3.0//EN//\">", "<!DOCTYPE svg>",
      "<!DOCTYPE html PUBLIC \"x\" 'y'>", "<!DOCTYPE html PUBLIC \"x\"'y'>",
      "<!DOCTYPE html SYSTEM \"y\"", "<!DOCTYPE html PUBLIC", "<!DOCTYPE \x01html>"};
  // Shapes that the standard's special cases hang on.
  static constexpr std::string_view shapes_[] = {
      "<table><tr><td>", "<table>x<tr>y<td>z", "<table><caption>c<tr>", "<table><colgroup><col>",
      "<table><td>", "<table><form><input type=hidden>", "<select><option>a<option>b</select>",
      "<select><optgroup><option></optgroup>", "<table><select><td>", "<select><input>",
      "<svg><foreignObject><p>x</foreignObject></svg>", "<math><mi><b>x</b></mi></math>",
      "<math><annotation-xml encoding=\"text/html\"><div>", "<svg><desc><b>", "<svg><p>",
      "<svg/>", "<math><mglyph/><malignmark>", "<template><tr><td>x</template>",
      "<template><col>", "<frameset><frame></frameset>", "<frameset><noframes>x</noframes>",
      "<b><i>x</b>y</i>", "<a><p>x</a>y", "<p><li>", "<dl><div><dt>a<dd>b</dl>",
      "<ruby>a<rb>b<rt>c<rp>d</ruby>", "<p><table>", "<button><button>", "<form><form>",
      "<h1><h2>", "<nobr><nobr>", "<li><ul><li>", "<pre>\n\nx</pre>", "<textarea>\nx</textarea>",
      "<head><title>t</title>x", "</p>", "</br>", "<image>", "<isindex>", "<body><body>",
      "<html><html>", "</body>x", "</html><p>", "<svg><![CDATA[x]]></svg>", "<noscript><p>"};
  // In a script, a comment opening followed by an inner script tag starts a nested level. The
  // first script end tag then closes only that level, and the element stays open.
  static constexpr std::string_view rawContent_[] = {
      "<!--<script>x</script>-->", "<!--", "-->", "</scr", "</script", "<script>", "</style ",
      "<!--<script>", "</SCRIPT>", "a<b", "</title>", "-", "<!-- -- -->"};
  // clang-format on
};

}  // namespace tagwright::testing
