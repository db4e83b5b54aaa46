/*
 * Extends the keyword lists of QsciLexerHTML with newer words. Each extended list is the base
 * class's words for a set, a space and the words added here, made once and then kept for the rest
 * of the program. Sets 1 and 2 are extended this way, and a request for another set goes straight
 * to the base class.
 */
#include "documents/html_lexer.h"

#include <QByteArray>

namespace tagwright::documents {
namespace {

// Elements and attributes of current HTML that the HTML 4 list lacks.
constexpr const char* kNewerHtml =
    "article aside audio bdi canvas data datalist details dialog embed figcaption figure footer "
    "header hgroup main mark math meter nav output picture portal progress rb rp rt rtc ruby "
    "search section slot source summary svg template time track video wbr "
    "allow allowfullscreen as async autocapitalize autocomplete autofocus autoplay blocking "
    "capture contenteditable controls crossorigin decoding default dirname download draggable "
    "enterkeyhint fetchpriority form formaction formenctype formmethod formnovalidate formtarget "
    "high imagesizes imagesrcset inert inputmode integrity is itemid itemprop itemref itemscope "
    "itemtype kind list loading loop low max min minlength muted nomodule nonce novalidate open "
    "optimum pattern ping placeholder playsinline popover popovertarget popovertargetaction "
    "poster preload referrerpolicy required reversed role sandbox shadowrootmode sizes "
    "spellcheck srcdoc srclang srcset step translate wrap "
    "onabort onafterprint onauxclick onbeforeinput onbeforeprint onbeforeunload oncancel "
    "oncanplay oncanplaythrough onclose oncontextmenu oncopy oncuechange oncut ondrag ondragend "
    "ondragenter ondragleave ondragover ondragstart ondrop ondurationchange onemptied onended "
    "onerror onformdata onhashchange oninput oninvalid onlanguagechange onloadeddata "
    "onloadedmetadata onloadstart onmessage onmouseenter onmouseleave onoffline ononline "
    "onpagehide onpageshow onpaste onpause onplay onplaying onpopstate onprogress onratechange "
    "onrejectionhandled onresize onscroll onsecuritypolicyviolation onseeked onseeking "
    "onselectionchange onslotchange onstalled onstorage onsuspend ontimeupdate ontoggle "
    "onunhandledrejection onvolumechange onwaiting onwheel "
    "color date datetime-local email month number range search tel time url week";

// JavaScript keywords added since the lexer's list was made.
constexpr const char* kNewerJavaScript =
    "async await false get let null of set true undefined yield";

// Both lists are separated by spaces, so one space has to stand between them or the last word of
// the first would run into the first word of the second. A null or empty base adds no space: "a b"
// and "c" give "a b c", null and "c" give "c".
QByteArray joined(const char* base, const char* more) {
  QByteArray words(base ? base : "");
  if (!words.isEmpty()) words += ' ';
  words += more;
  return words;
}

}  // namespace

// The caller gets a bare pointer, so the text behind it has to outlive the call. The static arrays
// see to that, and as nothing changes them once they are built, the pointers stay valid.
const char* HtmlLexer::keywords(int set) const {
  // The first call builds both lists, whichever set it asks for. The base class is named
  // explicitly, because a plain keywords(1) would come back into this function while the static is
  // still being initialised.
  static const QByteArray html = joined(QsciLexerHTML::keywords(1), kNewerHtml);
  static const QByteArray javaScript = joined(QsciLexerHTML::keywords(2), kNewerJavaScript);
  switch (set) {
    case 1: return html.constData();
    case 2: return javaScript.constData();
    default: return QsciLexerHTML::keywords(set);
  }
}

}  // namespace tagwright::documents
