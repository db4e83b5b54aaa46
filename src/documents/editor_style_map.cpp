/*
 * Holds the constant table that ties colour and font-style items to the places in the editor where
 * they show. Items are first grouped into kinds of token, then S turns a lexer style and a kind
 * into a row, so the many styles of HTML, SGML and the script languages share a small set of
 * settings. Margins, markers, the caret and the default style have rows written out in full.
 * EditorStyles walks the table through styleMap, either to apply all of it or to find the rows
 * that use a changed item.
 */
#include "documents/editor_style_map.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintillabase.h>

namespace tagwright::documents {
namespace {

using H = QsciLexerHTML;

// The kinds of token, each with its colour, background and font-style items.
struct Kind {
  // These three are item numbers, not colours or fonts: EditorStyles uses them to index its arrays
  // of current values. That is why the table can be constant while the user's colours change.
  int fore;
  // An item that holds no colour is not an error: EditorStyles then shows the window background in
  // its place.
  int back;
  // Counted separately from the colour items, so the same number means different things: 1 is
  // kFontNumber here but kColourLeftMargin in fore or back. All three fields are plain int, so the
  // compiler does not notice a swap.
  int font;
};

// Also the kind for identifiers, Python class and function names, PHP variables and CDATA, so
// these cannot be coloured apart from ordinary text.
constexpr Kind kText{kColourText, kColourTextBackground, kFontText};
// Shared by numbers in HTML and in the script languages: setting kFontNumber to bold makes them
// bold in all of these at once.
constexpr Kind kNumber{kColourNumber, kColourNumberBackground, kFontNumber};
// Keywords of the script languages only; HTML element names use kTagName.
constexpr Kind kKeyword{kColourKeyword, kColourKeywordBackground, kFontKeyword};
// Used by the JavaScript, Python and PHP operator rows; the VBScript rows have none.
constexpr Kind kOperator{kColourOperator, kColourOperatorBackground, kFontOperator};
// Its one use is the pair of matching brackets at the caret, which is an editor style and not one
// the lexer assigns to text.
constexpr Kind kScopeKeyword{kColourScopeKeyword, kColourScopeKeywordBackground,
                             kFontScopeKeyword};
// Covers HTML, SGML and ASP X-code comments as well as those in scripts, with line and doc
// comments treated alike.
constexpr Kind kComment{kColourComment, kColourCommentBackground, kFontComment};
// Wider than quoted strings: unquoted attribute values, regular expressions, unclosed strings and
// PHP variables inside double quotes take it too.
constexpr Kind kString{kColourString, kColourStringBackground, kFontString};
// For what stands in a tag without being a name, attribute or value, and for SGML declarations and
// blocks. SGML errors land here too, so they get no colour of their own.
constexpr Kind kTagText{kColourTagText, kColourTagTextBackground, kFontTagText};
// Used for HTML and SGML entities, but the SGML special entity style goes to kTagText.
constexpr Kind kEntity{kColourTagEntity, kColourTagEntityBackground, kFontTagEntity};
// Besides element names this colours the markers that open ASP, PHP and XML fragments, while the
// start styles of the script languages are kText.
constexpr Kind kTagName{kColourTagElementName, kColourTagElementNameBackground,
                        kFontTagElementName};
// Known and unknown attributes share it, and so do SGML parameters.
constexpr Kind kAttribute{kColourTagAttributeName, kColourTagAttributeNameBackground,
                          kFontTagAttributeName};
// Used by one row, for the text of the line numbers; the left and divider margins are coloured
// through margin rows instead.
constexpr Kind kLineNumber{kColourLineNumber, kColourLineNumberBackground, kFontLineNumber};

// Builds a row for a text style with all three items filled in. S(H::HTMLNumber, kNumber,
// "number") gives foreground item 6, background item 7 and font item 1. A row that mixes items of
// different kinds, such as the default style with the text colour on the window background, has to
// be written out.
constexpr StyleMapping S(int style, Kind kind, const char* what) {
  return {StyleTarget::Style, style, kind.fore, kind.back, kind.font, what};
}

// Give each style one row: applyAll runs from top to bottom, so a second row for the same style
// would override the first. kNoItem leaves a colour of a style or marker untouched, but in the
// font column of a style row it still sets the regular font. A margin row must name a background
// item and the caret row a foreground item, because applyMapping looks these up without testing
// for kNoItem. The caret's index of 0 is a filler that nothing reads. A style without a row is not
// reached by later colour or font changes.
constexpr StyleMapping kMap[] = {
    // The editor's own styles.
    {StyleTarget::Style, QsciScintillaBase::STYLE_DEFAULT, kColourText, kColourWindowBackground,
     kNoItem, "window background (beyond the text)"},
    S(QsciScintillaBase::STYLE_LINENUMBER, kLineNumber, "line numbers"),
    S(QsciScintillaBase::STYLE_BRACELIGHT, kScopeKeyword, "matching brackets at the caret"),
    {StyleTarget::MarginBackground, kLeftMargin, kNoItem, kColourLeftMargin, kNoItem,
     "left margin"},
    {StyleTarget::MarginBackground, kDividerMargin, kNoItem, kColourVerticalDividerLines, kNoItem,
     "vertical divider line"},
    {StyleTarget::Marker, kBookmarkMarker, kColourBookmark, kColourBookmarkBackground, kNoItem,
     "bookmark"},
    {StyleTarget::Marker, kDividerMarker, kNoItem, kColourHorizontalDividerLines, kNoItem,
     "horizontal divider line"},
    {StyleTarget::Marker, kHighlightMarker, kNoItem, kColourHighlightedLine, kNoItem,
     "highlighted line"},
    {StyleTarget::Caret, 0, kColourText, kNoItem, kNoItem, "caret"},

    // HTML.
    S(H::Default, kText, "text"),
    S(H::Tag, kTagName, "tag"),
    // Elements the lexer does not know (custom elements, newer HTML) are tags all the same.
    S(H::UnknownTag, kTagName, "unknown tag"),
    S(H::Attribute, kAttribute, "attribute"),
    S(H::UnknownAttribute, kAttribute, "unknown attribute"),
    S(H::HTMLNumber, kNumber, "number"),
    S(H::HTMLDoubleQuotedString, kString, "double-quoted string"),
    S(H::HTMLSingleQuotedString, kString, "single-quoted string"),
    S(H::OtherInTag, kTagText, "other text in a tag"),
    S(H::HTMLComment, kComment, "comment"),
    S(H::Entity, kEntity, "entity"),
    S(H::XMLTagEnd, kTagName, "end of an XML-style tag"),
    S(H::XMLStart, kTagName, "start of an XML fragment"),
    S(H::XMLEnd, kTagName, "end of an XML fragment"),
    S(H::Script, kTagName, "script tag"),
    S(H::ASPAtStart, kTagName, "start of an ASP fragment with @"),
    S(H::ASPStart, kTagName, "start of an ASP fragment"),
    S(H::CDATA, kText, "CDATA"),
    S(H::PHPStart, kTagName, "start of a PHP fragment"),
    S(H::HTMLValue, kString, "unquoted value"),
    S(H::ASPXCComment, kComment, "ASP X-code comment"),
    S(H::SGMLDefault, kTagText, "SGML declaration"),
    S(H::SGMLCommand, kTagName, "SGML command"),
    S(H::SGMLParameter, kAttribute, "SGML parameter"),
    S(H::SGMLDoubleQuotedString, kString, "SGML double-quoted string"),
    S(H::SGMLSingleQuotedString, kString, "SGML single-quoted string"),
    S(H::SGMLError, kTagText, "SGML error"),
    S(H::SGMLSpecial, kTagText, "SGML special entity"),
    S(H::SGMLEntity, kEntity, "SGML entity"),
    S(H::SGMLComment, kComment, "SGML comment"),
    S(H::SGMLParameterComment, kComment, "SGML parameter comment"),
    S(H::SGMLBlockDefault, kTagText, "SGML block"),

    // JavaScript in <script> and in ASP.
    S(H::JavaScriptStart, kText, "start of JavaScript"),
    S(H::JavaScriptDefault, kText, "JavaScript default"),
    S(H::JavaScriptComment, kComment, "JavaScript comment"),
    S(H::JavaScriptCommentLine, kComment, "JavaScript line comment"),
    S(H::JavaScriptCommentDoc, kComment, "JavaScript doc comment"),
    S(H::JavaScriptNumber, kNumber, "JavaScript number"),
    S(H::JavaScriptWord, kText, "JavaScript identifier"),
    S(H::JavaScriptKeyword, kKeyword, "JavaScript keyword"),
    S(H::JavaScriptDoubleQuotedString, kString, "JavaScript double-quoted string"),
    S(H::JavaScriptSingleQuotedString, kString, "JavaScript single-quoted string"),
    S(H::JavaScriptSymbol, kOperator, "JavaScript operator"),
    S(H::JavaScriptUnclosedString, kString, "JavaScript unclosed string"),
    S(H::JavaScriptRegex, kString, "JavaScript regular expression"),
    S(H::ASPJavaScriptStart, kText, "start of ASP JavaScript"),
    S(H::ASPJavaScriptDefault, kText, "ASP JavaScript default"),
    S(H::ASPJavaScriptComment, kComment, "ASP JavaScript comment"),
    S(H::ASPJavaScriptCommentLine, kComment, "ASP JavaScript line comment"),
    S(H::ASPJavaScriptCommentDoc, kComment, "ASP JavaScript doc comment"),
    S(H::ASPJavaScriptNumber, kNumber, "ASP JavaScript number"),
    S(H::ASPJavaScriptWord, kText, "ASP JavaScript identifier"),
    S(H::ASPJavaScriptKeyword, kKeyword, "ASP JavaScript keyword"),
    S(H::ASPJavaScriptDoubleQuotedString, kString, "ASP JavaScript double-quoted string"),
    S(H::ASPJavaScriptSingleQuotedString, kString, "ASP JavaScript single-quoted string"),
    S(H::ASPJavaScriptSymbol, kOperator, "ASP JavaScript operator"),
    S(H::ASPJavaScriptUnclosedString, kString, "ASP JavaScript unclosed string"),
    S(H::ASPJavaScriptRegex, kString, "ASP JavaScript regular expression"),

    // VBScript.
    S(H::VBScriptStart, kText, "start of VBScript"),
    S(H::VBScriptDefault, kText, "VBScript default"),
    S(H::VBScriptComment, kComment, "VBScript comment"),
    S(H::VBScriptNumber, kNumber, "VBScript number"),
    S(H::VBScriptKeyword, kKeyword, "VBScript keyword"),
    S(H::VBScriptString, kString, "VBScript string"),
    S(H::VBScriptIdentifier, kText, "VBScript identifier"),
    S(H::VBScriptUnclosedString, kString, "VBScript unclosed string"),
    S(H::ASPVBScriptStart, kText, "start of ASP VBScript"),
    S(H::ASPVBScriptDefault, kText, "ASP VBScript default"),
    S(H::ASPVBScriptComment, kComment, "ASP VBScript comment"),
    S(H::ASPVBScriptNumber, kNumber, "ASP VBScript number"),
    S(H::ASPVBScriptKeyword, kKeyword, "ASP VBScript keyword"),
    S(H::ASPVBScriptString, kString, "ASP VBScript string"),
    S(H::ASPVBScriptIdentifier, kText, "ASP VBScript identifier"),
    S(H::ASPVBScriptUnclosedString, kString, "ASP VBScript unclosed string"),

    // Python.
    S(H::PythonStart, kText, "start of Python"),
    S(H::PythonDefault, kText, "Python default"),
    S(H::PythonComment, kComment, "Python comment"),
    S(H::PythonNumber, kNumber, "Python number"),
    S(H::PythonDoubleQuotedString, kString, "Python double-quoted string"),
    S(H::PythonSingleQuotedString, kString, "Python single-quoted string"),
    S(H::PythonKeyword, kKeyword, "Python keyword"),
    S(H::PythonTripleSingleQuotedString, kString, "Python triple single-quoted string"),
    S(H::PythonTripleDoubleQuotedString, kString, "Python triple double-quoted string"),
    S(H::PythonClassName, kText, "Python class name"),
    S(H::PythonFunctionMethodName, kText, "Python function name"),
    S(H::PythonOperator, kOperator, "Python operator"),
    S(H::PythonIdentifier, kText, "Python identifier"),
    S(H::ASPPythonStart, kText, "start of ASP Python"),
    S(H::ASPPythonDefault, kText, "ASP Python default"),
    S(H::ASPPythonComment, kComment, "ASP Python comment"),
    S(H::ASPPythonNumber, kNumber, "ASP Python number"),
    S(H::ASPPythonDoubleQuotedString, kString, "ASP Python double-quoted string"),
    S(H::ASPPythonSingleQuotedString, kString, "ASP Python single-quoted string"),
    S(H::ASPPythonKeyword, kKeyword, "ASP Python keyword"),
    S(H::ASPPythonTripleSingleQuotedString, kString, "ASP Python triple single-quoted string"),
    S(H::ASPPythonTripleDoubleQuotedString, kString, "ASP Python triple double-quoted string"),
    S(H::ASPPythonClassName, kText, "ASP Python class name"),
    S(H::ASPPythonFunctionMethodName, kText, "ASP Python function name"),
    S(H::ASPPythonOperator, kOperator, "ASP Python operator"),
    S(H::ASPPythonIdentifier, kText, "ASP Python identifier"),

    // PHP.
    S(H::PHPDefault, kText, "PHP default"),
    S(H::PHPDoubleQuotedString, kString, "PHP double-quoted string"),
    S(H::PHPSingleQuotedString, kString, "PHP single-quoted string"),
    S(H::PHPKeyword, kKeyword, "PHP keyword"),
    S(H::PHPNumber, kNumber, "PHP number"),
    S(H::PHPVariable, kText, "PHP variable"),
    S(H::PHPComment, kComment, "PHP comment"),
    S(H::PHPCommentLine, kComment, "PHP line comment"),
    S(H::PHPDoubleQuotedVariable, kString, "PHP variable in a double-quoted string"),
    S(H::PHPOperator, kOperator, "PHP operator"),
};

}  // namespace

// Returns a view, not a copy. The table is a constant with static storage, so the view stays valid
// for the whole run, and its length comes from the array, so a new row needs no count to be
// updated.
std::span<const StyleMapping> styleMap() { return kMap; }

}  // namespace tagwright::documents
