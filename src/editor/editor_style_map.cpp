/*
 * Builds, for each editor language, the table that ties Scintilla style numbers, margins, markers
 * and the caret to the colour and font items that paint them. Lexer styles are first reduced to a
 * few kinds of token, so that the same sort of token looks alike in pages, style sheets and
 * scripts. Each table opens with the rows common to all editors, followed by those of its own
 * lexer; the page table also takes the style sheet rows, under shifted numbers. styleMap builds
 * the three tables on its first call and hands out views of them from then on.
 */
#include "editor/editor_style_map.h"

#include <vector>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintillabase.h>

#include "editor/html_lexer.h"

namespace tagwright::documents {
namespace {

using Lexer = QsciLexerHTML;

// The kinds of token, each with its colour, background and font-style items.
struct Kind {
  // These fields name items, not colours or fonts themselves. All three are plain ints filled by
  // position, so two swapped in an initialiser below would still build and would paint with the
  // wrong item.
  int fore;
  int back;
  int font;
};

// Also the kind for names that get no colour of their own: script identifiers, Python class and
// function names, PHP variables and CSS variables. The caret and the default style use its colour
// item directly, so a change of that item reaches them too.
constexpr Kind kText{kColourText, kColourTextBackground, kFontText};
// Shared by markup and the script languages. No style sheet row uses it; Css::Value takes kString
// instead.
constexpr Kind kNumber{kColourNumber, kColourNumberBackground, kFontNumber};
// Besides the keywords of the script languages, this covers the at-rules and !important of style
// sheets. No row for the markup itself uses it.
constexpr Kind kKeyword{kColourKeyword, kColourKeywordBackground, kFontKeyword};
// Used for JavaScript, Python, PHP and CSS. The VBScript rows have no operator style, so nothing
// there takes this kind.
constexpr Kind kOperator{kColourOperator, kColourOperatorBackground, kFontOperator};
// Only the row for matching brackets at the caret uses this kind. No lexer token has it, so
// changing its items alters nothing else in these tables.
constexpr Kind kScopeKeyword{kColourScopeKeyword, kColourScopeKeywordBackground,
                             kFontScopeKeyword};
// Doc comments, the keywords inside them and task markers take this kind as well, so a comment
// keeps one look from end to end.
constexpr Kind kComment{kColourComment, kColourCommentBackground, kFontComment};
// Wider than quoted text: it also covers unquoted attribute values, CSS values, regular
// expressions, template literals, and PHP variables inside a double-quoted string. Unclosed
// strings have it too, so they look no different from closed ones.
constexpr Kind kString{kColourString, kColourStringBackground, kFontString};
// For what stands in a tag or an SGML declaration without being a name, an attribute or a value.
// SGML errors share it and so are not set apart by colour.
constexpr Kind kTagText{kColourTagText, kColourTagTextBackground, kFontTagText};
// CSS pseudo-classes and pseudo-elements borrow this kind: in the selector a:hover, the element
// name takes kTagName and hover takes this one.
constexpr Kind kEntity{kColourTagEntity, kColourTagEntityBackground, kFontTagEntity};
// Also marks where ASP, PHP and XML fragments start, and the element, class, ID and attribute
// selectors of CSS.
constexpr Kind kTagName{kColourTagElementName, kColourTagElementNameBackground,
                        kFontTagElementName};
// The CSS property styles, known, unknown and browser-specific, share this kind with HTML
// attributes and SGML parameters.
constexpr Kind kAttribute{kColourTagAttributeName, kColourTagAttributeNameBackground,
                          kFontTagAttributeName};
constexpr Kind kLineNumber{kColourLineNumber, kColourLineNumberBackground, kFontLineNumber};

// Fixes the target to Style, so rows for margins, markers and the caret have to be written out in
// full. The row for STYLE_DEFAULT is written out too, because it pairs the text colour with the
// window's background and has no font item, which no kind offers.
constexpr StyleMapping mapping(int style, Kind kind, const char* what) {
  return {StyleTarget::Style, style, kind.fore, kind.back, kind.font, what};
}

// The editor's own styles, its margins, markers and caret, whatever the language.
constexpr StyleMapping kEditorRows[] = {
    {StyleTarget::Style, QsciScintillaBase::STYLE_DEFAULT, kColourText, kColourWindowBackground,
     kNoItem, "window background (beyond the text)"},
    mapping(QsciScintillaBase::STYLE_LINENUMBER, kLineNumber, "line numbers"),
    mapping(QsciScintillaBase::STYLE_BRACELIGHT, kScopeKeyword, "matching brackets at the caret"),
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
};

// JavaScript, VBScript and Python each appear twice, once for scripts in the page and once for
// ASP, because the lexer numbers the two apart. The paired rows hold the same kinds, and a change
// to one needs the same change in the other to keep them alike. The JavaScript rows are also
// separate from kScriptRows, which colours script files.
constexpr StyleMapping kHtmlRows[] = {
    mapping(Lexer::Default, kText, "text"),
    mapping(Lexer::Tag, kTagName, "tag"),
    // Elements the lexer does not know (custom elements, newer HTML) are tags all the same.
    mapping(Lexer::UnknownTag, kTagName, "unknown tag"),
    mapping(Lexer::Attribute, kAttribute, "attribute"),
    mapping(Lexer::UnknownAttribute, kAttribute, "unknown attribute"),
    mapping(Lexer::HTMLNumber, kNumber, "number"),
    mapping(Lexer::HTMLDoubleQuotedString, kString, "double-quoted string"),
    mapping(Lexer::HTMLSingleQuotedString, kString, "single-quoted string"),
    mapping(Lexer::OtherInTag, kTagText, "other text in a tag"),
    mapping(Lexer::HTMLComment, kComment, "comment"),
    mapping(Lexer::Entity, kEntity, "entity"),
    mapping(Lexer::XMLTagEnd, kTagName, "end of an XML-style tag"),
    mapping(Lexer::XMLStart, kTagName, "start of an XML fragment"),
    mapping(Lexer::XMLEnd, kTagName, "end of an XML fragment"),
    mapping(Lexer::Script, kTagName, "script tag"),
    mapping(Lexer::ASPAtStart, kTagName, "start of an ASP fragment with @"),
    mapping(Lexer::ASPStart, kTagName, "start of an ASP fragment"),
    mapping(Lexer::CDATA, kText, "CDATA"),
    mapping(Lexer::PHPStart, kTagName, "start of a PHP fragment"),
    mapping(Lexer::HTMLValue, kString, "unquoted value"),
    mapping(Lexer::ASPXCComment, kComment, "ASP X-code comment"),
    mapping(Lexer::SGMLDefault, kTagText, "SGML declaration"),
    mapping(Lexer::SGMLCommand, kTagName, "SGML command"),
    mapping(Lexer::SGMLParameter, kAttribute, "SGML parameter"),
    mapping(Lexer::SGMLDoubleQuotedString, kString, "SGML double-quoted string"),
    mapping(Lexer::SGMLSingleQuotedString, kString, "SGML single-quoted string"),
    mapping(Lexer::SGMLError, kTagText, "SGML error"),
    mapping(Lexer::SGMLSpecial, kTagText, "SGML special entity"),
    mapping(Lexer::SGMLEntity, kEntity, "SGML entity"),
    mapping(Lexer::SGMLComment, kComment, "SGML comment"),
    mapping(Lexer::SGMLParameterComment, kComment, "SGML parameter comment"),
    mapping(Lexer::SGMLBlockDefault, kTagText, "SGML block"),

    // JavaScript in <script> and in ASP.
    mapping(Lexer::JavaScriptStart, kText, "start of JavaScript"),
    mapping(Lexer::JavaScriptDefault, kText, "JavaScript default"),
    mapping(Lexer::JavaScriptComment, kComment, "JavaScript comment"),
    mapping(Lexer::JavaScriptCommentLine, kComment, "JavaScript line comment"),
    mapping(Lexer::JavaScriptCommentDoc, kComment, "JavaScript doc comment"),
    mapping(Lexer::JavaScriptNumber, kNumber, "JavaScript number"),
    mapping(Lexer::JavaScriptWord, kText, "JavaScript identifier"),
    mapping(Lexer::JavaScriptKeyword, kKeyword, "JavaScript keyword"),
    mapping(Lexer::JavaScriptDoubleQuotedString, kString, "JavaScript double-quoted string"),
    mapping(Lexer::JavaScriptSingleQuotedString, kString, "JavaScript single-quoted string"),
    mapping(Lexer::JavaScriptSymbol, kOperator, "JavaScript operator"),
    mapping(Lexer::JavaScriptUnclosedString, kString, "JavaScript unclosed string"),
    mapping(Lexer::JavaScriptRegex, kString, "JavaScript regular expression"),
    mapping(Lexer::ASPJavaScriptStart, kText, "start of ASP JavaScript"),
    mapping(Lexer::ASPJavaScriptDefault, kText, "ASP JavaScript default"),
    mapping(Lexer::ASPJavaScriptComment, kComment, "ASP JavaScript comment"),
    mapping(Lexer::ASPJavaScriptCommentLine, kComment, "ASP JavaScript line comment"),
    mapping(Lexer::ASPJavaScriptCommentDoc, kComment, "ASP JavaScript doc comment"),
    mapping(Lexer::ASPJavaScriptNumber, kNumber, "ASP JavaScript number"),
    mapping(Lexer::ASPJavaScriptWord, kText, "ASP JavaScript identifier"),
    mapping(Lexer::ASPJavaScriptKeyword, kKeyword, "ASP JavaScript keyword"),
    mapping(Lexer::ASPJavaScriptDoubleQuotedString, kString, "ASP JavaScript double-quoted string"),
    mapping(Lexer::ASPJavaScriptSingleQuotedString, kString, "ASP JavaScript single-quoted string"),
    mapping(Lexer::ASPJavaScriptSymbol, kOperator, "ASP JavaScript operator"),
    mapping(Lexer::ASPJavaScriptUnclosedString, kString, "ASP JavaScript unclosed string"),
    mapping(Lexer::ASPJavaScriptRegex, kString, "ASP JavaScript regular expression"),

    // VBScript.
    mapping(Lexer::VBScriptStart, kText, "start of VBScript"),
    mapping(Lexer::VBScriptDefault, kText, "VBScript default"),
    mapping(Lexer::VBScriptComment, kComment, "VBScript comment"),
    mapping(Lexer::VBScriptNumber, kNumber, "VBScript number"),
    mapping(Lexer::VBScriptKeyword, kKeyword, "VBScript keyword"),
    mapping(Lexer::VBScriptString, kString, "VBScript string"),
    mapping(Lexer::VBScriptIdentifier, kText, "VBScript identifier"),
    mapping(Lexer::VBScriptUnclosedString, kString, "VBScript unclosed string"),
    mapping(Lexer::ASPVBScriptStart, kText, "start of ASP VBScript"),
    mapping(Lexer::ASPVBScriptDefault, kText, "ASP VBScript default"),
    mapping(Lexer::ASPVBScriptComment, kComment, "ASP VBScript comment"),
    mapping(Lexer::ASPVBScriptNumber, kNumber, "ASP VBScript number"),
    mapping(Lexer::ASPVBScriptKeyword, kKeyword, "ASP VBScript keyword"),
    mapping(Lexer::ASPVBScriptString, kString, "ASP VBScript string"),
    mapping(Lexer::ASPVBScriptIdentifier, kText, "ASP VBScript identifier"),
    mapping(Lexer::ASPVBScriptUnclosedString, kString, "ASP VBScript unclosed string"),

    // Python.
    mapping(Lexer::PythonStart, kText, "start of Python"),
    mapping(Lexer::PythonDefault, kText, "Python default"),
    mapping(Lexer::PythonComment, kComment, "Python comment"),
    mapping(Lexer::PythonNumber, kNumber, "Python number"),
    mapping(Lexer::PythonDoubleQuotedString, kString, "Python double-quoted string"),
    mapping(Lexer::PythonSingleQuotedString, kString, "Python single-quoted string"),
    mapping(Lexer::PythonKeyword, kKeyword, "Python keyword"),
    mapping(Lexer::PythonTripleSingleQuotedString, kString, "Python triple single-quoted string"),
    mapping(Lexer::PythonTripleDoubleQuotedString, kString, "Python triple double-quoted string"),
    mapping(Lexer::PythonClassName, kText, "Python class name"),
    mapping(Lexer::PythonFunctionMethodName, kText, "Python function name"),
    mapping(Lexer::PythonOperator, kOperator, "Python operator"),
    mapping(Lexer::PythonIdentifier, kText, "Python identifier"),
    mapping(Lexer::ASPPythonStart, kText, "start of ASP Python"),
    mapping(Lexer::ASPPythonDefault, kText, "ASP Python default"),
    mapping(Lexer::ASPPythonComment, kComment, "ASP Python comment"),
    mapping(Lexer::ASPPythonNumber, kNumber, "ASP Python number"),
    mapping(Lexer::ASPPythonDoubleQuotedString, kString, "ASP Python double-quoted string"),
    mapping(Lexer::ASPPythonSingleQuotedString, kString, "ASP Python single-quoted string"),
    mapping(Lexer::ASPPythonKeyword, kKeyword, "ASP Python keyword"),
    mapping(Lexer::ASPPythonTripleSingleQuotedString, kString,
            "ASP Python triple single-quoted string"),
    mapping(Lexer::ASPPythonTripleDoubleQuotedString, kString,
            "ASP Python triple double-quoted string"),
    mapping(Lexer::ASPPythonClassName, kText, "ASP Python class name"),
    mapping(Lexer::ASPPythonFunctionMethodName, kText, "ASP Python function name"),
    mapping(Lexer::ASPPythonOperator, kOperator, "ASP Python operator"),
    mapping(Lexer::ASPPythonIdentifier, kText, "ASP Python identifier"),

    // PHP.
    mapping(Lexer::PHPDefault, kText, "PHP default"),
    mapping(Lexer::PHPDoubleQuotedString, kString, "PHP double-quoted string"),
    mapping(Lexer::PHPSingleQuotedString, kString, "PHP single-quoted string"),
    mapping(Lexer::PHPKeyword, kKeyword, "PHP keyword"),
    mapping(Lexer::PHPNumber, kNumber, "PHP number"),
    mapping(Lexer::PHPVariable, kText, "PHP variable"),
    mapping(Lexer::PHPComment, kComment, "PHP comment"),
    mapping(Lexer::PHPCommentLine, kComment, "PHP line comment"),
    mapping(Lexer::PHPDoubleQuotedVariable, kString, "PHP variable in a double-quoted string"),
    mapping(Lexer::PHPOperator, kOperator, "PHP operator"),
};

// Style sheets, and the CSS inside pages: a selector is coloured as the tags it picks, a
// property as an attribute and its value as an attribute's value, at-rules and !important as
// keywords.
using Css = QsciLexerCSS;
// The numbers are those of QsciLexerCSS itself. tableOf uses these rows twice, unshifted for style
// sheets and shifted for pages, so one edit here changes both. A row for a new style must fit the
// range that the page lexer sets aside from kCssStyleBase on.
constexpr StyleMapping kCssRows[] = {
    mapping(Css::Default, kText, "CSS default"),
    mapping(Css::Tag, kTagName, "CSS element selector"),
    mapping(Css::ClassSelector, kTagName, "CSS class selector"),
    mapping(Css::IDSelector, kTagName, "CSS ID selector"),
    mapping(Css::Attribute, kTagName, "CSS attribute selector"),
    mapping(Css::PseudoClass, kEntity, "CSS pseudo-class"),
    mapping(Css::UnknownPseudoClass, kEntity, "CSS unknown pseudo-class"),
    mapping(Css::PseudoElement, kEntity, "CSS pseudo-element"),
    mapping(Css::ExtendedPseudoClass, kEntity, "CSS browser-specific pseudo-class"),
    mapping(Css::ExtendedPseudoElement, kEntity, "CSS browser-specific pseudo-element"),
    mapping(Css::Operator, kOperator, "CSS operator"),
    mapping(Css::CSS1Property, kAttribute, "CSS property"),
    mapping(Css::CSS2Property, kAttribute, "CSS 2 property"),
    mapping(Css::CSS3Property, kAttribute, "CSS 3 property"),
    // Vendor-prefixed and newer properties are properties all the same.
    mapping(Css::UnknownProperty, kAttribute, "CSS unknown property"),
    mapping(Css::ExtendedCSSProperty, kAttribute, "CSS browser-specific property"),
    mapping(Css::Value, kString, "CSS value"),
    mapping(Css::DoubleQuotedString, kString, "CSS double-quoted string"),
    mapping(Css::SingleQuotedString, kString, "CSS single-quoted string"),
    mapping(Css::Comment, kComment, "CSS comment"),
    mapping(Css::Important, kKeyword, "CSS !important"),
    mapping(Css::AtRule, kKeyword, "CSS @-rule"),
    mapping(Css::MediaRule, kKeyword, "CSS @media"),
    mapping(Css::Variable, kText, "CSS variable"),
};

// Scripts, coloured as the JavaScript inside pages is.
using Script = QsciLexerJavaScript;
// These rows cannot be shared with the page table, since the two lexers number their styles
// differently: 1 is a comment here and a tag in kHtmlRows. A kind changed here has to be changed
// in the JavaScript rows there as well, or scripts will look different inside and outside pages.
// QsciLexerJavaScript inherits its styles from the C++ lexer, hence the rows for preprocessor
// lines, UUIDs and raw strings.
constexpr StyleMapping kScriptRows[] = {
    mapping(Script::Default, kText, "JavaScript default"),
    mapping(Script::Comment, kComment, "JavaScript comment"),
    mapping(Script::CommentLine, kComment, "JavaScript line comment"),
    mapping(Script::CommentDoc, kComment, "JavaScript doc comment"),
    mapping(Script::CommentLineDoc, kComment, "JavaScript line doc comment"),
    mapping(Script::CommentDocKeyword, kComment, "JavaScript doc comment keyword"),
    mapping(Script::CommentDocKeywordError, kComment, "JavaScript doc comment keyword error"),
    mapping(Script::TaskMarker, kComment, "JavaScript task marker"),
    mapping(Script::PreProcessorComment, kComment, "JavaScript preprocessor comment"),
    mapping(Script::PreProcessorCommentLineDoc, kComment, "JavaScript preprocessor doc comment"),
    mapping(Script::Number, kNumber, "JavaScript number"),
    mapping(Script::UserLiteral, kNumber, "JavaScript user literal"),
    mapping(Script::Keyword, kKeyword, "JavaScript keyword"),
    mapping(Script::KeywordSet2, kKeyword, "JavaScript secondary keyword"),
    mapping(Script::DoubleQuotedString, kString, "JavaScript double-quoted string"),
    mapping(Script::SingleQuotedString, kString, "JavaScript single-quoted string"),
    mapping(Script::UnclosedString, kString, "JavaScript unclosed string"),
    mapping(Script::RawString, kString, "JavaScript template literal"),
    mapping(Script::VerbatimString, kString, "JavaScript verbatim string"),
    mapping(Script::TripleQuotedVerbatimString, kString, "JavaScript triple-quoted string"),
    mapping(Script::HashQuotedString, kString, "JavaScript hash-quoted string"),
    mapping(Script::EscapeSequence, kString, "JavaScript escape sequence"),
    mapping(Script::Regex, kString, "JavaScript regular expression"),
    mapping(Script::UUID, kText, "JavaScript UUID"),
    mapping(Script::PreProcessor, kText, "JavaScript preprocessor line"),
    mapping(Script::Operator, kOperator, "JavaScript operator"),
    mapping(Script::Identifier, kText, "JavaScript identifier"),
    mapping(Script::GlobalClass, kText, "JavaScript global class"),
};

// Adds a lexer's rows to a table, its styles moved up by `base`.
void append(std::vector<StyleMapping>& table, std::span<const StyleMapping> rows, int base = 0) {
  // Each row is copied, so the shift below changes the copy and leaves the constant arrays as they
  // are for the next table.
  for (StyleMapping row : rows) {
    // For other targets the index is a margin or marker number, or a plain 0 for the caret, and
    // must not move with the lexer's styles.
    if (row.target == StyleTarget::Style) row.index += base;
    // Rows are added as they come, with no check for a style already in the table; keeping style
    // numbers distinct is up to the arrays and the base.
    table.push_back(row);
  }
}

// Makes a fresh table by value; styleMap keeps the results, so this runs once for each language.
std::vector<StyleMapping> tableOf(EditorLanguage language) {
  std::vector<StyleMapping> table;
  // Whatever the language, the editor's own rows come first and unshifted, as their numbers belong
  // to Scintilla and not to a lexer.
  append(table, kEditorRows);
  switch (language) {
    case EditorLanguage::Css: append(table, kCssRows); break;
    case EditorLanguage::JavaScript: append(table, kScriptRows); break;
    case EditorLanguage::Html:
      append(table, kHtmlRows);
      // Both lexers count from 0, so without the base their styles would collide: Tag is 1 in
      // each, and a CSS element selector would claim the number of an HTML tag. With it, the
      // selector's row gets kCssStyleBase + 1 and the HTML row keeps 1.
      append(table, kCssRows, HtmlLexer::kCssStyleBase);
      break;
  }
  return table;
}

}  // namespace

// The returned view points into a table that lives until the program ends and is not changed after
// it is built, so callers may keep the view and need not copy the rows.
std::span<const StyleMapping> styleMap(EditorLanguage language) {
  // All three tables are built on the first call, whichever language is asked for. The language
  // guarantees that static locals are initialised once, even when first calls come from several
  // threads.
  static const std::vector<StyleMapping> html = tableOf(EditorLanguage::Html);
  static const std::vector<StyleMapping> css = tableOf(EditorLanguage::Css);
  static const std::vector<StyleMapping> script = tableOf(EditorLanguage::JavaScript);
  switch (language) {
    case EditorLanguage::Css: return css;
    case EditorLanguage::JavaScript: return script;
    // Leaves the switch for the return below it, which also gives a value outside the enumerators
    // the page table.
    case EditorLanguage::Html: break;
  }
  return html;
}

}  // namespace tagwright::documents
