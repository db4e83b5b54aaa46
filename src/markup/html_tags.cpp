#include "markup/html_tags.h"

#include <algorithm>
#include <vector>

namespace tagwright::markup {
namespace {

// Start tags that end an open <p>.
constexpr const char* kEndsParagraph =
    "address article aside blockquote details dialog div dl fieldset figcaption figure footer "
    "form h1 h2 h3 h4 h5 h6 header hgroup hr main menu nav ol p pre search section table ul";
constexpr const char* kEndsCell = "td th tr tbody thead tfoot";
constexpr const char* kMedia = "src crossorigin preload autoplay loop muted controls";

struct Row {
  const char* name;
  const char* attributes = "";
  const char* closedBy = "";
  bool isVoid = false;
  bool optionalEnd = false;
  bool rawText = false;
};

constexpr bool V = true;

// Current HTML's elements (the WHATWG standard), and MathML's and SVG's roots.
const Row kRows[] = {
    {"a", "href target download ping rel hreflang type referrerpolicy"},
    {"abbr"},
    {"address"},
    {"area", "alt coords shape href target download ping rel referrerpolicy", "", V},
    {"article"},
    {"aside"},
    {"audio", kMedia},
    {"b"},
    {"base", "href target", "", V},
    {"bdi"},
    {"bdo"},
    {"blockquote", "cite"},
    {"body",
     "onafterprint onbeforeprint onbeforeunload onhashchange onlanguagechange onmessage "
     "onmessageerror onoffline ononline onpagehide onpagereveal onpageshow onpageswap "
     "onpopstate onrejectionhandled onstorage onunhandledrejection onunload",
     "", false, V},
    {"br", "", "", V},
    {"button", "command commandfor disabled form name type value formaction formenctype "
               "formmethod formnovalidate formtarget popovertarget popovertargetaction"},
    {"canvas", "width height"},
    {"caption", "", "colgroup col thead tbody tfoot tr", false, V},
    {"cite"},
    {"code"},
    {"col", "span", "", V},
    {"colgroup", "span", "thead tbody tfoot tr", false, V},
    {"data", "value"},
    {"datalist"},
    {"dd", "", "dd dt", false, V},
    {"del", "cite datetime"},
    {"details", "name open"},
    {"dfn"},
    {"dialog", "closedby open"},
    {"div"},
    {"dl"},
    {"dt", "", "dd dt", false, V},
    {"em"},
    {"embed", "src type width height", "", V},
    {"fieldset", "disabled form name"},
    {"figcaption"},
    {"figure"},
    {"footer"},
    {"form", "accept-charset action autocomplete enctype method name novalidate rel target"},
    {"h1"}, {"h2"}, {"h3"}, {"h4"}, {"h5"}, {"h6"},
    {"head", "", "body", false, V},
    {"header"},
    {"hgroup"},
    {"hr", "", "", V},
    {"html", "", "", false, V},
    {"i"},
    {"iframe", "src srcdoc name sandbox allow allowfullscreen width height referrerpolicy "
               "loading"},
    {"img", "alt src srcset sizes crossorigin usemap ismap width height referrerpolicy "
            "decoding loading fetchpriority",
     "", V},
    {"input", "accept alt autocomplete capture checked dirname disabled form formaction "
              "formenctype formmethod formnovalidate formtarget height list max maxlength min "
              "minlength "
              "multiple name pattern placeholder popovertarget popovertargetaction readonly "
              "required size src step type value width",
     "", V},
    {"ins", "cite datetime"},
    {"kbd"},
    {"label", "for"},
    {"legend"},
    {"li", "value", "li", false, V},
    {"link", "href crossorigin rel as media hreflang type sizes imagesrcset imagesizes "
             "referrerpolicy integrity blocking color disabled fetchpriority",
     "", V},
    {"main"},
    {"map", "name"},
    {"mark"},
    {"math", "display"},
    {"menu"},
    {"meta", "name http-equiv content charset media", "", V},
    {"meter", "value min max low high optimum"},
    {"nav"},
    {"noscript"},
    {"object", "data type name form width height"},
    {"ol", "reversed start type"},
    {"optgroup", "disabled label", "optgroup hr", false, V},
    {"option", "disabled label selected value", "option optgroup hr", false, V},
    {"output", "for form name"},
    {"p", "", kEndsParagraph, false, V},
    {"picture"},
    {"pre"},
    {"progress", "value max"},
    {"q", "cite"},
    {"rp", "", "rp rt", false, V},
    {"rt", "", "rp rt", false, V},
    {"ruby"},
    {"s"},
    {"samp"},
    {"script", "src type nomodule async defer crossorigin integrity referrerpolicy blocking "
               "fetchpriority",
     "", false, false, V},
    {"search"},
    {"section"},
    {"select", "autocomplete disabled form multiple name required size"},
    {"selectedcontent"},
    {"slot", "name"},
    {"small"},
    {"source", "type media src srcset sizes width height", "", V},
    {"span"},
    {"strong"},
    {"style", "media blocking", "", false, false, V},
    {"sub"},
    {"summary"},
    {"sup"},
    {"svg", "viewBox width height xmlns preserveAspectRatio"},
    {"table"},
    {"tbody", "", "tbody tfoot", false, V},
    {"td", "colspan rowspan headers", kEndsCell, false, V},
    {"template", "shadowrootmode shadowrootdelegatesfocus shadowrootclonable "
                 "shadowrootserializable"},
    {"textarea", "autocomplete cols dirname disabled form maxlength minlength name "
                 "placeholder readonly required rows wrap",
     "", false, false, V},
    {"tfoot", "", "tbody", false, V},
    {"th", "colspan rowspan headers scope abbr", kEndsCell, false, V},
    {"thead", "", "tbody tfoot", false, V},
    {"time", "datetime"},
    {"title", "", "", false, false, V},
    {"tr", "", "tr tbody thead tfoot", false, V},
    {"track", "default kind label src srclang", "", V},
    {"u"},
    {"ul"},
    {"var"},
    {"video", "src crossorigin poster preload autoplay playsinline loop muted controls width "
              "height"},
    {"wbr", "", "", V},
};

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

QByteArrayList wordsOf(const char* list) {
  QByteArrayList words;
  for (const QByteArray& word : QByteArray(list).split(' '))
    if (!word.isEmpty()) words << word;
  return words;
}

bool inList(const char* list, QByteArrayView word) {
  for (const char* at = list; *at;) {
    const char* end = at;
    while (*end && *end != ' ') ++end;
    if (QByteArrayView(at, end - at).compare(word, Qt::CaseInsensitive) == 0) return true;
    at = *end ? end + 1 : end;
  }
  return false;
}

struct Table {
  std::vector<HtmlElement> elements;
  QByteArrayList names;
  QByteArray keywords;

  Table() {
    for (const Row& row : kRows) {
      HtmlElement element;
      element.name = row.name;
      element.attributes = row.attributes;
      element.closedBy = row.closedBy;
      element.isVoid = row.isVoid;
      element.optionalEnd = row.optionalEnd;
      element.rawText = row.rawText;
      elements.push_back(element);
      names << row.name;
    }
    std::sort(elements.begin(), elements.end(), [](const HtmlElement& a, const HtmlElement& b) {
      return qstrcmp(a.name, b.name) < 0;
    });
    static const char* const kBoundaries =
        "applet button caption datalist dl html marquee math menu object ol ruby select svg "
        "table td template th ul";
    Q_ASSERT(elements.size() <= HtmlElement().endedBy.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      elements[i].index = int(i);
      elements[i].scopeBoundary = inList(kBoundaries, elements[i].name);
    }
    for (HtmlElement& open : elements) {
      for (HtmlElement& start : elements) {
        if (!open.optionalEnd || !inList(open.closedBy, start.name)) continue;
        open.endedBy.set(std::size_t(start.index));
        start.endsOthers = true;
      }
    }
    std::sort(names.begin(), names.end());
    QByteArrayList words = names;
    for (const Row& row : kRows) words += wordsOf(row.attributes);
    words += wordsOf(kGlobalAttributes);
    // The lexer knows names in lower case.
    for (QByteArray& word : words) word = word.toLower();
    words.removeAll("data-");
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    keywords = words.join(' ');
  }
};

const Table& theTable() {
  static const Table table;
  return table;
}


}  // namespace

namespace html {

const HtmlElement* element(QByteArrayView name) {
  const std::vector<HtmlElement>& elements = theTable().elements;
  const auto found = std::lower_bound(
      elements.begin(), elements.end(), name, [](const HtmlElement& e, QByteArrayView n) {
        return QByteArrayView(e.name).compare(n, Qt::CaseInsensitive) < 0;
      });
  if (found == elements.end() || QByteArrayView(found->name).compare(name, Qt::CaseInsensitive))
    return nullptr;
  return &*found;
}

const QByteArrayList& elementNames() { return theTable().names; }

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
