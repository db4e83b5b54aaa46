#include "documents/html_completion.h"

#include <algorithm>

#include <QByteArrayList>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "documents/html_structure.h"
#include "markup/html_tags.h"

namespace tagwright::documents {
namespace {

// Characters that cannot be in a name: typed while a list is open, they close it and go in.
// Not '/' or a space, which open lists of their own (the editor looks at the character after
// it has told of it, and would close the new list); a name with one in matches none, and
// that closes the list as well.
constexpr const char* kStops = "<>=\"'";
constexpr int kListRows = 8;

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

HtmlCompletion::HtmlCompletion(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_CHARADDED, this, &HtmlCompletion::charAdded);
  connect(&editor_,
          qOverload<const char*, int, int, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
          [this](const char* text, int position, int, int) { accepted(text, position); });
}

void HtmlCompletion::charAdded(int ch) {
  if (editor_.isReadOnly()) return;
  if (editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) {
    // A space ends the name being chosen; it may start the list of attributes.
    if (ch != ' ') return;
    editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
  }
  if (editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1 ||
      !editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY))
    return;
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  if (caret < 2) return;
  auto charAt = [this](long position) {
    return char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, position));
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
  if (ch == ' ') {
    const QByteArray tag = startTagBefore(caret);
    if (!tag.isEmpty()) show(markup::html::attributeNames(tag), 0, false);
    return;
  }
  if (isAsciiLetter(ch) && before == '<' &&
      html_structure::contextAt(editor_, caret - 2).state == HtmlScanner::State::Text)
    show(markup::html::elementNames(), 1, false);
}

QByteArray HtmlCompletion::startTagBefore(long position) const {
  // A tag's attributes are rarely this long; past it no list opens.
  constexpr long kLongestTag = 4096;
  const long from = std::max(0L, position - kLongestTag);
  const char* text = reinterpret_cast<const char*>(editor_.SendScintilla(
      QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), position - from));
  long lt = position - 1;
  while (lt >= from && text[lt - from] != '<' && text[lt - from] != '>') --lt;
  if (lt < from || text[lt - from] != '<' || lt + 1 >= position ||
      !isAsciiLetter(text[lt + 1 - from]))
    return {};
  // The lexer's colour of the '<' says whether it starts a tag or is in a comment, a script or
  // a value. Keys typed faster than the editor paints may find it not coloured yet.
  if (long(editor_.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)) <= lt)
    editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE,
                          long(editor_.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)), lt + 2);
  const int style = int(editor_.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, lt) & 0xFF);
  if (style != QsciLexerHTML::Tag && style != QsciLexerHTML::UnknownTag) return {};
  long nameEnd = lt + 1;
  while (nameEnd < position && !isSpace(text[nameEnd - from]) && text[nameEnd - from] != '/')
    ++nameEnd;
  if (nameEnd >= position) return {};
  // Between attributes, not in a value: quotes open only after '='.
  char quote = 0;
  char previous = 0;
  for (long at = nameEnd; at < position; ++at) {
    const char c = text[at - from];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
        previous = c;
      }
      continue;
    }
    if ((c == '"' || c == '\'') && previous == '=') quote = c;
    if (!isSpace(c)) previous = c;
  }
  if (quote != 0 || previous == '=') return {};
  return QByteArray(text + (lt + 1 - from), nameEnd - lt - 1);
}

void HtmlCompletion::show(const QByteArrayList& names, int typed, bool closingTag) {
  closingTag_ = closingTag;
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, long(' '));
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                        long(QsciScintillaBase::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
  // End tags innermost first; names in order.
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER,
                        long(closingTag ? QsciScintillaBase::SC_ORDER_CUSTOM
                                        : QsciScintillaBase::SC_ORDER_PERFORMSORT));
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSTOPS, 0UL, kStops);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETFILLUPS, 0UL, "");
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETAUTOHIDE, 1L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCHOOSESINGLE, 0L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETDROPRESTOFWORD, 0L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCANCELATSTART, 1L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETMAXHEIGHT, long(kListRows));
  const QByteArray list = names.join(' ');
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(typed),
                        list.constData());
}

void HtmlCompletion::accepted(const char* text, int position) {
  if (!closingTag_) return;  // a name goes in as the list puts it
  // An end tag's name goes in with its '>', as one step to undo.
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  QByteArray insert(text);
  const bool closed = char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret)) == '>';
  if (!closed) insert += '>';
  editor_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, long(position), caret);
  editor_.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, insert.constData());
  if (closed) editor_.SendScintilla(QsciScintillaBase::SCI_CHARRIGHT);
  editor_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}

}  // namespace tagwright::documents
