#include "documents/html_completion.h"

#include <QByteArrayList>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "documents/html_structure.h"
#include "documents/html_tags.h"

namespace tagwright::documents {
namespace {

using B = QsciScintillaBase;

// Characters that cannot be in a name: typed while a list is open, they close it and go in.
// Not '/', which opens the list of end tags; a name with it in matches none, and that closes
// the list as well.
constexpr const char* kStops = " \t\r\n<>=\"'";
constexpr int kListRows = 8;

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Styles of the text between a tag's name and its '>', where an attribute name may start.
bool isBetweenAttributes(int style) {
  switch (style) {
    case QsciLexerHTML::Tag:
    case QsciLexerHTML::UnknownTag:
    case QsciLexerHTML::OtherInTag:
    case QsciLexerHTML::Attribute:
    case QsciLexerHTML::UnknownAttribute:
      return true;
    default:
      return false;
  }
}

}  // namespace

HtmlCompletion::HtmlCompletion(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_CHARADDED, this, &HtmlCompletion::charAdded);
  connect(&editor_,
          qOverload<const char*, int, int, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
          [this](const char* text, int position, int, int) { accepted(text, position); });
}

void HtmlCompletion::charAdded(int ch) {
  if (editor_.SendScintilla(B::SCI_AUTOCACTIVE) || editor_.isReadOnly()) return;
  if (editor_.SendScintilla(B::SCI_GETSELECTIONS) > 1 ||
      !editor_.SendScintilla(B::SCI_GETSELECTIONEMPTY))
    return;
  const long caret = long(editor_.SendScintilla(B::SCI_GETCURRENTPOS));
  if (caret < 2) return;
  auto charAt = [this](long position) {
    return char(editor_.SendScintilla(B::SCI_GETCHARAT, position));
  };
  const char before = charAt(caret - 2);
  if (ch == '/' && before == '<') {
    // The scan says what the "</" is in: text, or a raw text element that it may end.
    const html_structure::Context context = html_structure::contextAt(editor_, caret - 2);
    if ((context.state == HtmlScanner::State::Text ||
         context.state == HtmlScanner::State::RawText) &&
        !context.open.isEmpty())
      show(context.open, 0, true);
    return;
  }
  if (!isAsciiLetter(ch)) return;
  if (before == '<') {
    if (html_structure::contextAt(editor_, caret - 2).state == HtmlScanner::State::Text)
      show(html::elementNames(), 1, false);
    return;
  }
  if (isSpace(before)) {
    // An attribute's name starts: the lexer's colours say whether this is inside a start
    // tag, and between its attributes rather than in a value.
    editor_.SendScintilla(B::SCI_COLOURISE, long(editor_.SendScintilla(B::SCI_GETENDSTYLED)),
                          caret);
    if (!isBetweenAttributes(int(editor_.SendScintilla(B::SCI_GETSTYLEAT, caret - 2) & 0xFF)))
      return;
    // Back to the tag's '<' for the element's name.
    constexpr long kLongestTag = 4096;
    long lt = caret - 2;
    while (lt > 0 && caret - lt < kLongestTag && charAt(lt) != '<' && charAt(lt) != '>') --lt;
    if (charAt(lt) != '<' || !isAsciiLetter(charAt(lt + 1))) return;
    QByteArray name;
    for (long at = lt + 1; at < caret - 2 && !isSpace(charAt(at)) && charAt(at) != '/'; ++at)
      name += charAt(at);
    show(html::attributeNames(name), 1, false);
  }
}

void HtmlCompletion::show(const QByteArrayList& names, int typed, bool closingTag) {
  closingTag_ = closingTag;
  editor_.SendScintilla(B::SCI_AUTOCSETSEPARATOR, long(' '));
  editor_.SendScintilla(B::SCI_AUTOCSETIGNORECASE, 1L);
  editor_.SendScintilla(B::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                        long(B::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
  // End tags innermost first; names in order.
  editor_.SendScintilla(B::SCI_AUTOCSETORDER,
                        long(closingTag ? B::SC_ORDER_CUSTOM : B::SC_ORDER_PERFORMSORT));
  editor_.SendScintilla(B::SCI_AUTOCSTOPS, 0UL, kStops);
  editor_.SendScintilla(B::SCI_AUTOCSETFILLUPS, 0UL, "");
  editor_.SendScintilla(B::SCI_AUTOCSETAUTOHIDE, 1L);
  editor_.SendScintilla(B::SCI_AUTOCSETCHOOSESINGLE, 0L);
  editor_.SendScintilla(B::SCI_AUTOCSETDROPRESTOFWORD, 0L);
  editor_.SendScintilla(B::SCI_AUTOCSETCANCELATSTART, 1L);
  editor_.SendScintilla(B::SCI_AUTOCSETMAXHEIGHT, long(kListRows));
  const QByteArray list = names.join(' ');
  editor_.SendScintilla(B::SCI_AUTOCSHOW, static_cast<unsigned long>(typed), list.constData());
}

void HtmlCompletion::accepted(const char* text, int position) {
  if (!closingTag_) return;  // a name goes in as the list puts it
  // An end tag's name goes in with its '>', as one step to undo.
  editor_.SendScintilla(B::SCI_AUTOCCANCEL);
  const long caret = long(editor_.SendScintilla(B::SCI_GETCURRENTPOS));
  QByteArray insert(text);
  const bool closed = char(editor_.SendScintilla(B::SCI_GETCHARAT, caret)) == '>';
  if (!closed) insert += '>';
  editor_.SendScintilla(B::SCI_BEGINUNDOACTION);
  editor_.SendScintilla(B::SCI_SETSEL, long(position), caret);
  editor_.SendScintilla(B::SCI_REPLACESEL, 0UL, insert.constData());
  if (closed) editor_.SendScintilla(B::SCI_CHARRIGHT);
  editor_.SendScintilla(B::SCI_ENDUNDOACTION);
}

}  // namespace tagwright::documents
