/*
 * Answers which elements current HTML has, which attributes each takes and which words a lexer
 * should highlight, out of one hand-kept list of rows. The first query that needs the table builds
 * it, sorting the rows for binary search and deriving the element names and the keyword string;
 * later queries read it unchanged. Attribute lists are kept as space-separated words and split on
 * demand. Obsolete elements stay out of the rows in a list of their own, so a lookup of font finds
 * no element while the obsolete test says yes.
 */
#include "markup/html_tags.h"

#include <algorithm>
#include <vector>

namespace tagwright::markup {
namespace {

// Used by the audio row; the video row spells out these same words among its own, so a change here
// does not reach video.
constexpr const char* kMedia = "src crossorigin preload autoplay loop muted controls";

// One element as written in the source. Rows are filled by position, so a new field belongs at the
// end, with a default, or the existing rows shift meaning.
struct Row {
  const char* name;
  // Separated by spaces and without the global attributes. The default is an empty string rather
  // than null, because wordsOf is run on every row.
  const char* attributes = "";
  bool isVoid = false;
  // Stays false for void elements: br has isVoid set and this not, so a caller asking whether an
  // end tag is needed must look at both.
  bool optionalEnd = false;
};

// Means true in either flag column, and the position decides which: third in the br row, making it
// void, but fourth in the p row, after an explicit false, making its end tag optional.
constexpr bool V = true;

// Current HTML's elements (the WHATWG standard), and MathML's and SVG's roots.
const Row kRows[] = {
    {"a", "href target download ping rel hreflang type referrerpolicy"},
    {"abbr"},
    {"address"},
    {"area", "alt coords shape href target download ping rel referrerpolicy", V},
    {"article"},
    {"aside"},
    {"audio", kMedia},
    {"b"},
    {"base", "href target", V},
    {"bdi"},
    {"bdo"},
    {"blockquote", "cite"},
    {"body",
     "onafterprint onbeforeprint onbeforeunload onhashchange onlanguagechange onmessage "
     "onmessageerror onoffline ononline onpagehide onpagereveal onpageshow onpageswap "
     "onpopstate onrejectionhandled onstorage onunhandledrejection onunload", false, V},
    {"br", "", V},
    {"button", "command commandfor disabled form name type value formaction formenctype "
               "formmethod formnovalidate formtarget popovertarget popovertargetaction"},
    {"canvas", "width height"},
    {"caption", "", false, V},
    {"cite"},
    {"code"},
    {"col", "span", V},
    {"colgroup", "span", false, V},
    {"data", "value"},
    {"datalist"},
    {"dd", "", false, V},
    {"del", "cite datetime"},
    {"details", "name open"},
    {"dfn"},
    {"dialog", "closedby open"},
    {"div"},
    {"dl"},
    {"dt", "", false, V},
    {"em"},
    {"embed", "src type width height", V},
    {"fieldset", "disabled form name"},
    {"figcaption"},
    {"figure"},
    {"footer"},
    {"form", "accept-charset action autocomplete enctype method name novalidate rel target"},
    {"h1"}, {"h2"}, {"h3"}, {"h4"}, {"h5"}, {"h6"},
    {"head", "", false, V},
    {"header"},
    {"hgroup"},
    {"hr", "", V},
    {"html", "", false, V},
    {"i"},
    {"iframe", "src srcdoc name sandbox allow allowfullscreen width height referrerpolicy "
               "loading"},
    {"img", "alt src srcset sizes crossorigin usemap ismap width height referrerpolicy "
            "decoding loading fetchpriority", V},
    {"input", "accept alt autocomplete capture checked dirname disabled form formaction "
              "formenctype formmethod formnovalidate formtarget height list max maxlength min "
              "minlength "
              "multiple name pattern placeholder popovertarget popovertargetaction readonly "
              "required size src step type value width", V},
    {"ins", "cite datetime"},
    {"kbd"},
    {"label", "for"},
    {"legend"},
    {"li", "value", false, V},
    {"link", "href crossorigin rel as media hreflang type sizes imagesrcset imagesizes "
             "referrerpolicy integrity blocking color disabled fetchpriority", V},
    {"main"},
    {"map", "name"},
    {"mark"},
    {"math", "display"},
    {"menu"},
    {"meta", "name http-equiv content charset media", V},
    {"meter", "value min max low high optimum"},
    {"nav"},
    {"noscript"},
    {"object", "data type name form width height"},
    {"ol", "reversed start type"},
    {"optgroup", "disabled label", false, V},
    {"option", "disabled label selected value", false, V},
    {"output", "for form name"},
    {"p", "", false, V},
    {"picture"},
    {"pre"},
    {"progress", "value max"},
    {"q", "cite"},
    {"rp", "", false, V},
    {"rt", "", false, V},
    {"ruby"},
    {"s"},
    {"samp"},
    {"script", "src type nomodule async defer crossorigin integrity referrerpolicy blocking "
               "fetchpriority"},
    {"search"},
    {"section"},
    {"select", "autocomplete disabled form multiple name required size"},
    {"selectedcontent"},
    {"slot", "name"},
    {"small"},
    {"source", "type media src srcset sizes width height", V},
    {"span"},
    {"strong"},
    {"style", "media blocking"},
    {"sub"},
    {"summary"},
    {"sup"},
    {"svg", "viewBox width height xmlns preserveAspectRatio"},
    {"table"},
    {"tbody", "", false, V},
    {"td", "colspan rowspan headers", false, V},
    {"template", "shadowrootmode shadowrootdelegatesfocus shadowrootclonable "
                 "shadowrootserializable"},
    {"textarea", "autocomplete cols dirname disabled form maxlength minlength name "
                 "placeholder readonly required rows wrap"},
    {"tfoot", "", false, V},
    {"th", "colspan rowspan headers scope abbr", false, V},
    {"thead", "", false, V},
    {"time", "datetime"},
    {"title", ""},
    {"tr", "", false, V},
    {"track", "default kind label src srclang", V},
    {"u"},
    {"ul"},
    {"var"},
    {"video", "src crossorigin poster preload autoplay playsinline loop muted controls width "
              "height"},
    {"wbr", "", V},
};

// Joined from many literals, so each piece but the last must end in a space, or two names would
// run together into one. The final entry, data-, is a prefix and not a whole name.
constexpr const char* kGlobalAttributes =
    "accesskey autocapitalize autocorrect autofocus class contenteditable dir draggable "
    "enterkeyhint hidden id inert inputmode is itemid itemprop itemref itemscope itemtype lang "
    "nonce popover slot spellcheck style tabindex title translate writingsuggestions "
    "onabort onauxclick onbeforeinput onbeforematch onbeforetoggle onblur oncancel oncanplay "
    "oncanplaythrough onchange onclick onclose oncontextlost oncontextmenu oncontextrestored "
    "oncopy oncuechange oncut ondblclick ondrag ondragend ondragenter ondragleave ondragover "
    "ondragstart ondrop ondurationchange onemptied onended onerror onfocus onformdata oninput "
    "oninvalid onkeydown onkeypress onkeyup onload onloadeddata onloadedmetadata onloadstart "
    "onmousedown onmouseenter onmouseleave onmousemove onmouseout onmouseover onmouseup "
    "onpaste onpause onplay onplaying onprogress onratechange onreset onresize onscroll "
    "onscrollend onsecuritypolicyviolation onseeked onseeking onselect onselectionchange "
    "onslotchange onstalled "
    "onsubmit onsuspend ontimeupdate ontoggle onvolumechange onwaiting onwheel "
    "role aria-activedescendant aria-atomic aria-autocomplete aria-braillelabel "
    "aria-brailleroledescription aria-busy aria-checked aria-colcount aria-colindex "
    "aria-colindextext aria-colspan aria-controls aria-current aria-describedby "
    "aria-description aria-details aria-disabled aria-errormessage aria-expanded aria-flowto "
    "aria-haspopup aria-hidden aria-invalid aria-keyshortcuts aria-label aria-labelledby "
    "aria-level aria-live aria-modal aria-multiline aria-multiselectable aria-orientation "
    "aria-owns aria-placeholder aria-posinset aria-pressed aria-readonly aria-relevant "
    "aria-required aria-roledescription aria-rowcount aria-rowindex aria-rowindextext "
    "aria-rowspan aria-selected aria-setsize aria-sort aria-valuemax aria-valuemin "
    "aria-valuenow aria-valuetext data-";

// Empty pieces are dropped, so an empty list gives no words and a doubled space does no harm.
QByteArrayList wordsOf(const char* list) {
  QByteArrayList words;
  for (const QByteArray& word : QByteArray(list).split(' '))
    if (!word.isEmpty()) words << word;
  return words;
}

// The rows in the forms the queries need, all worked out in the constructor and constant
// afterwards.
struct Table {
  std::vector<HtmlElement> elements;
  QByteArrayList names;
  QByteArray keywords;

  Table() {
    for (const Row& row : kRows) {
      HtmlElement element;
      element.name = row.name;
      element.attributes = row.attributes;
      element.isVoid = row.isVoid;
      element.optionalEnd = row.optionalEnd;
      elements.push_back(element);
      names << row.name;
    }
    // The binary search in element() depends on this order; thanks to it the rows may be written
    // in any order.
    std::sort(elements.begin(), elements.end(), [](const HtmlElement& a, const HtmlElement& b) {
      return qstrcmp(a.name, b.name) < 0;
    });
    std::sort(names.begin(), names.end());
    // Works on a copy, so that names keeps to elements while the copy also takes in attributes.
    QByteArrayList words = names;
    for (const Row& row : kRows) words += wordsOf(row.attributes);
    words += wordsOf(kGlobalAttributes);
    // The lexer knows names in lower case.
    for (QByteArray& word : words) word = word.toLower();
    // Takes out just the bare prefix, as whole entries are compared: the data element's name
    // stays.
    words.removeAll("data-");
    // Sorting comes after lowering the case and before unique, which drops only neighbouring
    // duplicates. The word cite, for one, arrives as an element and again as an attribute of
    // blockquote, q, ins and del, and is kept once.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    keywords = words.join(' ');
  }
};

// Built on the first call, by one thread even if several arrive together. References and pointers
// into it stay good until the program's statics are destroyed.
const Table& theTable() {
  static const Table table;
  return table;
}


}  // namespace

namespace html {

// Finds an element in any letter case, or gives null. The pointer leads into the shared table, so
// the caller must not delete it.
const HtmlElement* element(QByteArrayView name) {
  const std::vector<HtmlElement>& elements = theTable().elements;
  const auto found = std::lower_bound(
      elements.begin(), elements.end(), name, [](const HtmlElement& e, QByteArrayView n) {
        // Ignores case although the table was sorted by bytes; the two orders agree only because
        // the row names are all lower case. A row with a capital in its name could make the search
        // miss.
        return QByteArrayView(e.name).compare(n, Qt::CaseInsensitive) < 0;
      });
  // The search stops at the first name not less than the one asked for, which need not be equal:
  // blink lands on blockquote, differs, and gives null. An empty name lands on the first element
  // and fails the same way.
  if (found == elements.end() || QByteArrayView(found->name).compare(name, Qt::CaseInsensitive))
    return nullptr;
  return &*found;
}

// Independent of element(): a false here can mean a current element or a name HTML never had, so
// telling those apart takes both calls.
bool isObsolete(QByteArrayView name) {
  // The standard's obsolete elements, and those its parser still treats apart.
  static const QByteArrayList obsolete = wordsOf(
      "acronym applet basefont bgsound big blink center dir font frame frameset image isindex "
      "keygen listing marquee menuitem multicol nextid nobr noembed noframes param plaintext rb "
      "rtc spacer strike tt xmp");
  for (const QByteArray& known : obsolete)
    if (name.compare(known, Qt::CaseInsensitive) == 0) return true;
  return false;
}

const QByteArrayList& elementNames() { return theTable().names; }

// Builds a new sorted list on each call: the global attributes, plus the element's own if it is
// known. An unknown name still gets the global ones. Unlike the keywords, these keep their written
// case, as in viewBox, and the data- prefix.
QByteArrayList attributeNames(QByteArrayView name) {
  QByteArrayList names = wordsOf(kGlobalAttributes);
  if (const HtmlElement* e = element(name)) names += wordsOf(e->attributes);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

const QByteArray& keywordList() { return theTable().keywords; }


}  // namespace html
}  // namespace tagwright::markup
