/*
 * Supplies the keyword lists that QScintilla's CSS and JavaScript lexers colour by. A lexer is
 * asked for its words by set number and answers with one space-separated string, or null for a set
 * without words. The CSS lists are constants, handed out both through plain functions and through
 * CssLexer, so all users share one copy. The JavaScript list is put together at run time, from the
 * base lexer's own words and the newer ones kept here.
 */
#include "editor/style_sheet_lexers.h"

#include <QByteArray>

namespace tagwright::documents {
namespace {

// Vendor-prefixed properties are not listed: they are coloured as unknown ones, which look the
// same.
constexpr const char* kProperties =
    "accent-color align-content align-items align-self all animation animation-composition "
    "animation-delay animation-direction animation-duration animation-fill-mode "
    "animation-iteration-count animation-name animation-play-state animation-timing-function "
    "appearance aspect-ratio backdrop-filter backface-visibility background "
    "background-attachment background-blend-mode background-clip background-color "
    "background-image background-origin background-position background-position-x "
    "background-position-y background-repeat background-size block-size border border-block "
    "border-block-color border-block-end border-block-end-color border-block-end-style "
    "border-block-end-width border-block-start border-block-start-color "
    "border-block-start-style border-block-start-width border-block-style border-block-width "
    "border-bottom border-bottom-color border-bottom-left-radius border-bottom-right-radius "
    "border-bottom-style border-bottom-width border-collapse border-color "
    "border-end-end-radius border-end-start-radius border-image border-image-outset "
    "border-image-repeat border-image-slice border-image-source border-image-width "
    "border-inline border-inline-color border-inline-end border-inline-end-color "
    "border-inline-end-style border-inline-end-width border-inline-start "
    "border-inline-start-color border-inline-start-style border-inline-start-width "
    "border-inline-style border-inline-width border-left border-left-color border-left-style "
    "border-left-width border-radius border-right border-right-color border-right-style "
    "border-right-width border-spacing border-start-end-radius border-start-start-radius "
    "border-style border-top border-top-color border-top-left-radius border-top-right-radius "
    "border-top-style border-top-width border-width bottom box-decoration-break box-shadow "
    "box-sizing break-after break-before break-inside caption-side caret-color clear clip "
    "clip-path clip-rule color color-scheme column-count column-fill column-gap column-rule "
    "column-rule-color column-rule-style column-rule-width column-span column-width columns "
    "contain contain-intrinsic-size container container-name container-type content "
    "content-visibility counter-increment counter-reset counter-set cursor direction display "
    "empty-cells fill fill-opacity fill-rule filter flex flex-basis flex-direction flex-flow "
    "flex-grow flex-shrink flex-wrap float font font-display font-family "
    "font-feature-settings font-kerning font-language-override font-optical-sizing "
    "font-palette font-size font-size-adjust font-stretch font-style font-synthesis "
    "font-variant font-variant-alternates font-variant-caps font-variant-east-asian "
    "font-variant-ligatures font-variant-numeric font-variant-position "
    "font-variation-settings font-weight forced-color-adjust gap grid grid-area "
    "grid-auto-columns grid-auto-flow grid-auto-rows grid-column grid-column-end "
    "grid-column-start grid-row grid-row-end grid-row-start grid-template grid-template-areas "
    "grid-template-columns grid-template-rows hanging-punctuation height hyphenate-character "
    "hyphens image-orientation image-rendering initial-letter inline-size inset inset-block "
    "inset-block-end inset-block-start inset-inline inset-inline-end inset-inline-start "
    "isolation justify-content justify-items justify-self left letter-spacing line-break "
    "line-height list-style list-style-image list-style-position list-style-type margin "
    "margin-block margin-block-end margin-block-start margin-bottom margin-inline "
    "margin-inline-end margin-inline-start margin-left margin-right margin-top marker "
    "marker-end marker-mid marker-start mask mask-border mask-clip mask-composite mask-image "
    "mask-mode mask-origin mask-position mask-repeat mask-size mask-type math-depth "
    "math-style max-block-size max-height max-inline-size max-width min-block-size "
    "min-height min-inline-size min-width mix-blend-mode object-fit object-position offset "
    "offset-anchor offset-distance offset-path offset-position offset-rotate opacity order "
    "orphans outline outline-color outline-offset outline-style outline-width overflow "
    "overflow-anchor overflow-block overflow-clip-margin overflow-inline overflow-wrap "
    "overflow-x overflow-y overscroll-behavior overscroll-behavior-block "
    "overscroll-behavior-inline overscroll-behavior-x overscroll-behavior-y padding "
    "padding-block padding-block-end padding-block-start padding-bottom padding-inline "
    "padding-inline-end padding-inline-start padding-left padding-right padding-top page "
    "page-break-after page-break-before page-break-inside paint-order perspective "
    "perspective-origin place-content place-items place-self pointer-events position "
    "print-color-adjust quotes resize right rotate row-gap ruby-align ruby-position scale "
    "scroll-behavior scroll-margin scroll-margin-block scroll-margin-block-end "
    "scroll-margin-block-start scroll-margin-bottom scroll-margin-inline "
    "scroll-margin-inline-end scroll-margin-inline-start scroll-margin-left "
    "scroll-margin-right scroll-margin-top scroll-padding scroll-padding-block "
    "scroll-padding-block-end scroll-padding-block-start scroll-padding-bottom "
    "scroll-padding-inline scroll-padding-inline-end scroll-padding-inline-start "
    "scroll-padding-left scroll-padding-right scroll-padding-top scroll-snap-align "
    "scroll-snap-stop scroll-snap-type scrollbar-color scrollbar-gutter scrollbar-width "
    "shape-image-threshold shape-margin shape-outside stroke stroke-dasharray "
    "stroke-dashoffset stroke-linecap stroke-linejoin stroke-miterlimit stroke-opacity "
    "stroke-width tab-size table-layout text-align text-align-last text-combine-upright "
    "text-decoration text-decoration-color text-decoration-line text-decoration-skip-ink "
    "text-decoration-style text-decoration-thickness text-emphasis text-emphasis-color "
    "text-emphasis-position text-emphasis-style text-indent text-justify text-orientation "
    "text-overflow text-rendering text-shadow text-transform text-underline-offset "
    "text-underline-position text-wrap top touch-action transform transform-box "
    "transform-origin transform-style transition transition-delay transition-duration "
    "transition-property transition-timing-function translate unicode-bidi unicode-range "
    "user-select vertical-align visibility white-space widows width will-change word-break "
    "word-spacing word-wrap writing-mode z-index zoom "
    // Descriptors of @font-face and @page.
    "ascent-override descent-override line-gap-override size size-adjust src";

// Names are written without their colon, and functional ones such as nth-child or not without
// parentheses. The first, left and right entries also serve @page. Adjacent literals are joined
// with nothing between them, so each piece that another follows must end in a space: without the
// one after "where", the list would hold the single word "whereafter" and lose both names.
constexpr const char* kPseudoClasses =
    "active any-link autofill blank checked current default defined dir disabled empty "
    "enabled first first-child first-of-type focus focus-visible focus-within fullscreen "
    "future has host host-context hover in-range indeterminate invalid is lang last-child "
    "last-of-type left link local-link modal not nth-child nth-col nth-last-child "
    "nth-last-col nth-last-of-type nth-of-type only-child only-of-type optional out-of-range "
    "past paused picture-in-picture placeholder-shown playing read-only read-write required "
    "right root scope target target-within user-invalid user-valid valid visited where "
    // Written with one colon in CSS 2.
    "after before first-letter first-line";

// These are the names that follow two colons. The four that CSS 2 wrote with one colon, after,
// before, first-letter and first-line, stand in the pseudo-class list as well, so both spellings
// are recognised; keep them in both lists when editing either.
constexpr const char* kPseudoElements =
    "after backdrop before cue cue-region file-selector-button first-letter first-line "
    "grammar-error highlight marker part placeholder selection slotted spelling-error "
    "target-text";

// JavaScript keywords added since the lexer's list was made.
constexpr const char* kNewerJavaScript =
    "async await false get let null of set true undefined yield";

}  // namespace

// The returned pointer is to a constant that lasts as long as the program, so callers may keep it
// and must not free it. The same holds for the two functions below.
const char* cssProperties() { return kProperties; }
// Holds the one-colon spellings of the old pseudo-elements too, so it is not a list of
// pseudo-classes alone.
const char* cssPseudoClasses() { return kPseudoClasses; }
const char* cssPseudoElements() { return kPseudoElements; }

// The set numbers are QScintilla's own and count from one, so the cases cannot be renumbered
// freely. The base class is not consulted for any set, which means that a word missing from the
// lists above is unknown to this lexer, even if QsciLexerCSS has it.
const char* CssLexer::keywords(int set) const {
  // The lexer's lists of CSS 1, 2 and 3 properties become one; the browser-specific ones
  // stay empty.
  switch (set) {
    // With every property in this one set, grid gets the same style as color, and the separate
    // styles for CSS 2 and CSS 3 properties are not reached through keywords.
    case 1: return kProperties;
    case 2: return kPseudoClasses;
    // Pseudo-elements are the fifth set, not the third: sets 3 and 4 are the later property lists,
    // which fall to the default.
    case 5: return kPseudoElements;
    // Null stands for an empty set. Calling the base here instead would bring its older property
    // lists back, and colour some properties differently from the rest.
    default: return nullptr;
  }
}

ScriptLexer::ScriptLexer(QObject* parent) : QsciLexerJavaScript(parent) {
  // QScintilla leaves this off by default, so it has to be set for each lexer made.
  setHighlightBackQuotedStrings(true);
}

// Only set 1 is extended; it holds the language's keywords. Any other number gets null.
const char* ScriptLexer::keywords(int set) const {
  // The array is static because the caller receives a bare pointer into it, which a local array
  // would leave dangling on return. It is built once, on the first call, and shared by all
  // instances. The base must be named explicitly: a plain keywords(1) would call this override
  // again while the array is still being initialised. The space between the lists keeps the base's
  // last word from running into "async".
  static const QByteArray words =
      QByteArray(QsciLexerJavaScript::keywords(1)) + ' ' + kNewerJavaScript;
  // The pointer stays valid for later calls too, since the array is const and never rebuilt.
  return set == 1 ? words.constData() : nullptr;
}

}  // namespace tagwright::documents
