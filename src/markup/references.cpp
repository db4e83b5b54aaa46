/*
 * Collects the URLs and fragment targets of a parsed page. references() goes over the elements
 * that a start tag opened, forEachAttribute splits each tag's source into names and values, and
 * holds() chooses how a value is read. decodeAttribute keeps the page offset of each decoded byte,
 * so that addUrl and addCss can work on decoded text and still report places in the source. The
 * text of a <style> element goes to cssUrls undecoded. The document must have been parsed from the
 * same utf8, since its spans index into it.
 */
#include "markup/references.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "markup/named_references.h"
#include "markup/reference_chars.h"
#include "markup/text_scan.h"

namespace tagwright::markup {
namespace {

using namespace detail;

// --- Attribute values --------------------------------------------------------------------

bool sameName(std::string_view a, std::string_view b) {
  // Comparing the sizes first keeps b[i] in range.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A value as the tokenizer gives it, with the place in the text of each of its bytes.
struct Decoded {
  // The text and from grow together: whoever appends a byte here must append its offset there, or
  // later positions shift.
  std::string text;
  std::vector<std::size_t> from;  // from[i]: the text's offset of text[i]; one more at the end

  Span spanOf(std::size_t begin, std::size_t end) const {
    return {from[begin], end > begin ? from[end - 1] + 1 : from[begin]};
  }
};

// The character may take several bytes in UTF-8. Each of them gets the same offset, that of the
// '&', which keeps from as long as the text.
void appendChar(Decoded& out, char32_t c, std::size_t at) {
  const std::size_t before = out.text.size();
  detail::appendUtf8(out.text, c);
  out.from.resize(out.text.size(), at);
  (void)before;
}

// The windows-1252 characters that numeric references of 0x80 to 0x9F stand for.
constexpr std::array<char32_t, 32> kC1Replacements = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// An attribute value with its character references decoded, as in an attribute: a named one
// without its ';' followed by '=' or a letter or digit stays as written.
Decoded decodeAttribute(std::string_view utf8, Span value) {
  Decoded out;
  out.text.reserve(value.end - value.begin);
  // One entry more than the value's bytes, for the closing offset pushed after the loop.
  out.from.reserve(value.end - value.begin + 1);
  std::size_t at = value.begin;
  while (at < value.end) {
    const char c = utf8[at];
    // An '&' as the last byte cannot start a reference and is copied, which also means rest is not
    // empty below.
    if (c != '&' || at + 1 >= value.end) {
      out.text.push_back(c);
      out.from.push_back(at);
      ++at;
      continue;
    }
    const std::string_view rest = utf8.substr(at + 1, value.end - at - 1);
    if (rest[0] == '#') {
      std::size_t i = 1;
      const bool hex = i < rest.size() && (rest[i] | 0x20) == 'x';
      if (hex) ++i;
      const std::size_t digits = i;
      std::uint32_t code = 0;
      while (i < rest.size() && (hex ? isHex(rest[i]) : isDigit(rest[i]))) {
        // Held at 0x110000, one past the last code point, so a long row of digits cannot overflow
        // and wrap round to a valid character.
        code = std::min<std::uint32_t>(0x110000, code * (hex ? 16 : 10) +
                                                     std::uint32_t(hexValue(rest[i])));
        ++i;
      }
      // No digits, as in "&#;" or "&#x": the '&' is kept and the bytes after it are read as plain
      // text.
      if (i == digits) {
        out.text.push_back(c);
        out.from.push_back(at);
        ++at;
        continue;
      }
      // The ';' is optional for a numeric reference, but is swallowed when present.
      if (i < rest.size() && rest[i] == ';') ++i;
      char32_t decoded = code;
      // Zero, surrogates and anything past the last code point become the replacement character
      // U+FFFD.
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        decoded = 0xFFFD;
      else if (code >= 0x80 && code <= 0x9F)
        decoded = kC1Replacements[code - 0x80];
      appendChar(out, decoded, at);
      // The 1 is for the '&', which rest leaves out. For "&#x80;" i is 5, so at moves 6 bytes, and
      // the code 0x80 becomes U+20AC.
      at += 1 + i;
      continue;
    }
    const NamedReference* named = longestNamedReference(rest);
    // A match on "copy" in "?a=1&copy=2" is followed by '=', so the '&' stays as written and old
    // query strings survive. A name ending in ';' is taken whatever follows.
    if (named == nullptr || (named->name[named->length - 1] != ';' && named->length < rest.size() &&
                             (rest[named->length] == '=' || isAlnum(rest[named->length])))) {
      out.text.push_back(c);
      out.from.push_back(at);
      ++at;
      continue;
    }
    appendChar(out, named->first, at);
    // Some names stand for two characters; both map to the same '&'.
    if (named->second != 0) appendChar(out, named->second, at);
    at += 1 + named->length;
  }
  // The closing entry gives an empty span at the very end of the text an offset to use.
  out.from.push_back(value.end);
  return out;
}

// Each attribute of a start tag, as the tokenizer reads them: name, and the value's span (its
// quotes off; empty and at the name's end when it has none).
template <typename Each>
void forEachAttribute(std::string_view utf8, Span tag, Each&& each) {
  // The span is held to the text, so that no read below passes its end.
  const std::size_t end = std::min(tag.end, utf8.size());
  // Passes the '<' and then the tag name. In "<a href=x>" the callback gets "href" and the span 8
  // to 9.
  std::size_t at = tag.begin + 1;
  while (at < end && !endsName(utf8[at])) ++at;
  while (at < end) {
    while (at < end && (isSpace(utf8[at]) || utf8[at] == '/')) ++at;
    if (at >= end || utf8[at] == '>') break;
    const std::size_t nameStart = at;
    ++at;  // a first '=' is part of the name
    while (at < end && !endsName(utf8[at]) && utf8[at] != '=') ++at;
    const std::string_view name = utf8.substr(nameStart, at - nameStart);
    // Stays empty at the name's end unless a '=' follows, perhaps after white space.
    Span value{at, at};
    while (at < end && isSpace(utf8[at])) ++at;
    if (at < end && utf8[at] == '=') {
      ++at;
      while (at < end && isSpace(utf8[at])) ++at;
      if (at < end && (utf8[at] == '"' || utf8[at] == '\'')) {
        const char quote = utf8[at];
        ++at;
        value.begin = at;
        while (at < end && utf8[at] != quote) ++at;
        value.end = at;
        // Steps over the closing quote; a value without one runs to the end of the tag.
        if (at < end) ++at;
      } else {
        // A '/' does not end an unquoted value: "href=/x/>" gives "/x/".
        value.begin = at;
        while (at < end && !isSpace(utf8[at]) && utf8[at] != '>') ++at;
        value.end = at;
      }
    }
    // The callback returns false to stop early and true to go on to the next attribute.
    if (!each(name, value)) return;
  }
}

// --- CSS ---------------------------------------------------------------------------------

bool isNameChar(char c) {
  // Bytes from 0x80 up are parts of UTF-8 characters, which CSS allows in names. The cast is
  // needed where char is signed.
  return isAlnum(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A CSS escape at text[at] ('\\'): the character it stands for, appended; the offset after it.
std::size_t cssEscape(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  // A backslash at the very end adds nothing, and the offset returned is the text's size.
  if (i >= text.size()) return i;
  if (!isHex(text[i])) {
    if (text[i] == '\n') return i + 1;  // a line continued
    out.push_back(text[i]);
    return i + 1;
  }
  std::uint32_t code = 0;
  const std::size_t first = i;
  // At most six digits count, so code stays within 24 bits and cannot overflow.
  while (i < text.size() && i - first < 6 && isHex(text[i]))
    code = code * 16 + std::uint32_t(hexValue(text[i++]));
  // One white space after the digits ends the escape and belongs to it: "\26 b" gives "&b",
  // without the space.
  if (i < text.size() && isSpace(text[i])) ++i;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  detail::appendUtf8(out, code);
  return i;
}

// A CSS string at text[at] (its quote): its value and the span of its inside; the offset after.
std::size_t cssString(std::string_view text, std::size_t at, std::string& value, Span& inside) {
  const char quote = text[at];
  std::size_t i = at + 1;
  inside.begin = i;
  // An unescaped newline ends the string as the closing quote does, so a forgotten quote spoils no
  // more than its line.
  while (i < text.size() && text[i] != quote && text[i] != '\n') {
    if (text[i] == '\\')
      i = cssEscape(text, i, value);
    else
      value.push_back(text[i++]);
  }
  // The inside is measured in the text as written, escapes included, while value holds them
  // decoded; the two lengths may differ.
  inside.end = std::min(i, text.size());
  // The closing quote is passed, but a newline is left for the caller to read.
  return i < text.size() && text[i] == quote ? i + 1 : i;
}

// The span covers the URL as written, without its quotes, and value is what it means once its
// escapes are decoded.
struct CssUrl {
  Span span;  // in the CSS text
  std::string value;
};

// The URLs of a CSS text: url(...), and the strings of @import.
std::vector<CssUrl> cssUrls(std::string_view css) {
  std::vector<CssUrl> urls;
  std::size_t i = 0;
  const std::size_t n = css.size();
  // A single pass in which each branch moves i forward. Comments, strings and escapes are tested
  // before names, so that a "url(" inside them is not taken for a URL.
  while (i < n) {
    const char c = css[i];
    if (c == '/' && i + 1 < n && css[i + 1] == '*') {
      const std::size_t close = css.find("*/", i + 2);
      // A comment that is not closed hides the rest of the text.
      i = close == std::string_view::npos ? n : close + 2;
    } else if (c == '"' || c == '\'') {
      std::string ignored;
      Span inside;
      // A string outside url() and @import is read only to get past it: content: "url(x)" yields
      // nothing.
      i = cssString(css, i, ignored, inside);
    } else if (c == '\\') {
      std::string ignored;
      i = cssEscape(css, i, ignored);
    } else if (c == '@' && i + 7 <= n && equalsLower(css.substr(i + 1, 6), "import") &&
               (i + 7 == n || !isNameChar(css[i + 7]))) {
      // Only the quoted form is taken here. For "@import url(x)" nothing is added, and the next
      // turn of the loop finds the url( itself.
      i += 7;
      while (i < n && isSpace(css[i])) ++i;
      if (i < n && (css[i] == '"' || css[i] == '\'')) {
        CssUrl url;
        i = cssString(css, i, url.value, url.span);
        urls.push_back(std::move(url));
      }
    } else if ((c | 0x20) == 'u' && i + 4 <= n && equalsLower(css.substr(i, 4), "url(") &&
               (i == 0 || (!isNameChar(css[i - 1]) && css[i - 1] != '\\'))) {
      i += 4;
      while (i < n && isSpace(css[i])) ++i;
      CssUrl url;
      if (i < n && (css[i] == '"' || css[i] == '\'')) {
        i = cssString(css, i, url.value, url.span);
      } else {
        url.span.begin = i;
        // An unquoted URL ends at ')', white space, a quote or '('. The ending byte is left for
        // the outer loop, which handles a quote there as the start of a string.
        while (i < n && css[i] != ')' && !isSpace(css[i]) && css[i] != '"' && css[i] != '\'' &&
               css[i] != '(') {
          if (css[i] == '\\')
            i = cssEscape(css, i, url.value);
          else
            url.value.push_back(css[i++]);
        }
        url.span.end = i;
      }
      // Added even when its value is empty; both callers drop those.
      urls.push_back(std::move(url));
    } else if (isNameChar(c)) {
      // A name is passed whole, so that "xurl(" is not read as "url(".
      while (i < n && isNameChar(css[i])) ++i;
    } else {
      ++i;
    }
  }
  return urls;
}

// --- Which attributes refer ---------------------------------------------------------------

enum class Holds : std::uint8_t { Nothing, Url, Srcset, Css };

// Attribute names are compared without case, but the element's name must match exactly. A style
// attribute is CSS in any namespace; outside HTML, href and xlink:href are the other two that
// count.
Holds holds(const Element& element, std::string_view attribute) {
  const std::string& tag = element.name;
  if (equalsLower(attribute, "style")) return Holds::Css;
  if (element.ns != Namespace::Html) {
    return equalsLower(attribute, "href") || equalsLower(attribute, "xlink:href") ? Holds::Url
                                                                                   : Holds::Nothing;
  }
  if (equalsLower(attribute, "href"))
    return tag == "a" || tag == "area" || tag == "link" ? Holds::Url : Holds::Nothing;
  if (equalsLower(attribute, "src"))
    return tag == "img" || tag == "script" || tag == "iframe" || tag == "embed" ||
                   tag == "source" || tag == "track" || tag == "audio" || tag == "video" ||
                   tag == "input" || tag == "frame"
               ? Holds::Url
               : Holds::Nothing;
  if (equalsLower(attribute, "srcset"))
    return tag == "img" || tag == "source" ? Holds::Srcset : Holds::Nothing;
  if (equalsLower(attribute, "poster")) return tag == "video" ? Holds::Url : Holds::Nothing;
  if (equalsLower(attribute, "data")) return tag == "object" ? Holds::Url : Holds::Nothing;
  if (equalsLower(attribute, "action")) return tag == "form" ? Holds::Url : Holds::Nothing;
  if (equalsLower(attribute, "formaction"))
    return tag == "button" || tag == "input" ? Holds::Url : Holds::Nothing;
  return Holds::Nothing;
}

// Leading and trailing ASCII whitespace off, as the URL parser takes it off.
void trimmed(const Decoded& value, std::size_t& begin, std::size_t& end) {
  while (begin < end && static_cast<unsigned char>(value.text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(value.text[end - 1]) <= 0x20) --end;
}

// begin and end are offsets into the decoded text. Trimming follows decoding, so white space
// written as a character reference comes off too.
void addUrl(const Decoded& value, std::size_t begin, std::size_t end,
            std::vector<Reference>& out) {
  trimmed(value, begin, end);
  if (begin >= end) return;  // no request is made for an empty URL
  out.push_back({value.spanOf(begin, end), value.text.substr(begin, end - begin)});
}

void addCss(const Decoded& value, std::vector<Reference>& out) {
  // The spans found here index into the decoded value, not the page, and have to be mapped back
  // through from.
  for (CssUrl& url : cssUrls(value.text)) {
    std::size_t begin = url.span.begin;
    std::size_t end = url.span.end;
    trimmed(value, begin, end);
    if (url.value.empty()) continue;
    out.push_back({value.spanOf(begin, std::max(begin, end)), std::move(url.value)});
  }
}

// Accepts two names of different lengths, "id" and "name"; both callers tell them apart by testing
// for size 2.
bool isAnchorAttribute(const Element& element, std::string_view attribute) {
  return equalsLower(attribute, "id") ||
         (element.ns == Namespace::Html && element.name == "a" && equalsLower(attribute, "name"));
}

}  // namespace

std::vector<Span> srcsetUrls(std::string_view value) {
  std::vector<Span> urls;
  std::size_t i = 0;
  const std::size_t n = value.size();
  auto space = [&](std::size_t at) { return isSpace(value[at]); };
  // Each turn reads one candidate. "a.jpg 1x, b.jpg 2x" gives the spans 0 to 5 and 10 to 15.
  while (true) {
    while (i < n && (space(i) || value[i] == ',')) ++i;
    if (i >= n) return urls;
    // The URL runs to white space, not to a comma, so commas inside it, as in a data: URL, are
    // kept.
    const std::size_t begin = i;
    while (i < n && !space(i)) ++i;
    std::size_t end = i;
    bool descriptors = true;
    if (value[end - 1] == ',') {
      // A URL ending in commas has no descriptors; the commas are not part of it.
      while (end > begin && value[end - 1] == ',') --end;
      descriptors = false;
    }
    if (end > begin) urls.push_back({begin, end});
    // The comma already ended this candidate, so what follows is a new URL and must not be skipped
    // as a descriptor.
    if (!descriptors) continue;
    // The descriptors run to a comma outside parentheses.
    bool inParens = false;
    // A '(' without its ')' makes the rest of the value one descriptor, and the outer loop then
    // returns.
    while (i < n) {
      const char c = value[i];
      if (inParens) {
        if (c == ')') inParens = false;
      } else if (c == ',') {
        ++i;
        break;
      } else if (c == '(') {
        inParens = true;
      }
      ++i;
    }
  }
}

PageReferences references(std::string_view utf8, const Document& document) {
  PageReferences page;
  for (const Element& element : document.elements) {
    // Elements opened any other way have no start tag of their own to read.
    if (element.opened != Opened::ByStartTag) continue;
    // Tested anew for each element, so a <base> without href leaves the place to a later one.
    const bool isBase =
        element.ns == Namespace::Html && element.name == "base" && !page.base.has_value();
    // An attribute given twice counts once, the first time.
    std::vector<std::string_view> seen;
    forEachAttribute(utf8, element.startTag, [&](std::string_view name, Span value) {
      for (std::string_view before : seen)
        if (sameName(name, before)) return true;
      if (isBase && equalsLower(name, "href")) {
        page.base = decodeAttribute(utf8, value).text;
        return true;
      }
      if (isAnchorAttribute(element, name)) {
        // A literal is stored in place of the name as written; its size is what tells the two
        // apart.
        seen.push_back(name.size() == 2 ? std::string_view("id") : std::string_view("name"));
        // An empty id is no target, but it has been marked as seen, so a second id on the tag is
        // still ignored.
        if (!value.empty()) page.anchors.push_back(decodeAttribute(utf8, value).text);
        return true;
      }
      const Holds what = holds(element, name);
      if (what == Holds::Nothing) return true;
      // The views in seen point into utf8 and need no copies. Attributes that hold nothing are not
      // listed, as a repeat of them changes nothing.
      seen.push_back(name);
      const Decoded decoded = decodeAttribute(utf8, value);
      if (what == Holds::Url) {
        addUrl(decoded, 0, decoded.text.size(), page.references);
      } else if (what == Holds::Srcset) {
        for (const Span url : srcsetUrls(decoded.text))
          addUrl(decoded, url.begin, url.end, page.references);
      } else {
        addCss(decoded, page.references);
      }
      return true;
    });
    if (element.ns == Namespace::Html && element.name == "style") {
      const std::size_t begin = std::min(element.startTag.end, utf8.size());
      // Without an end tag the CSS runs to the end of the page. The max keeps the length below
      // from going negative and wrapping.
      const std::size_t end =
          element.endTag.empty() ? utf8.size() : std::max(begin, element.endTag.begin);
      const std::string_view css = utf8.substr(begin, end - begin);
      for (CssUrl& url : cssUrls(css)) {
        // As in addCss, url() and url("") name nothing.
        if (url.value.empty()) continue;
        // Nothing was decoded, so adding begin is enough: with the CSS at 40, a span of 4 to 9
        // becomes 44 to 49.
        page.references.push_back(
            {{begin + url.span.begin, begin + url.span.end}, std::move(url.value)});
      }
    }
  }
  // Elements need not yield their URLs in the order of the text, so the order the header promises
  // is made here.
  std::stable_sort(page.references.begin(), page.references.end(),
                   [](const Reference& a, const Reference& b) { return a.span.begin < b.span.begin; });
  return page;
}

std::vector<std::string> anchors(std::string_view utf8, const Document& document) {
  std::vector<std::string> found;
  for (const Element& element : document.elements) {
    if (element.opened != Opened::ByStartTag) continue;
    // Two flags do the work of the list in references(): one for id, one for an <a>'s name.
    bool id = false;
    bool name = false;
    forEachAttribute(utf8, element.startTag, [&](std::string_view attribute, Span value) {
      if (!isAnchorAttribute(element, attribute)) return true;
      bool& done = attribute.size() == 2 ? id : name;
      if (!done && !value.empty()) found.push_back(decodeAttribute(utf8, value).text);
      // Set even for an empty value, so that both functions give the same names.
      done = true;
      return true;
    });
  }
  return found;
}

}  // namespace tagwright::markup
