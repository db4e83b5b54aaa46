#include "editor/html_completion.h"

#include <algorithm>

#include <QByteArrayList>
#include <QListWidget>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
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

// The attributes in the order an author reaches for them: the element's own, then the global
// ones, then ARIA's (role first), the event handlers last; each part in alphabetical order.
QByteArrayList inAuthorsOrder(QByteArrayView element) {
  // An element HTML does not define takes only the global attributes.
  const QByteArrayList global = markup::html::attributeNames(QByteArrayView());
  QByteArrayList names = markup::html::attributeNames(element);
  auto part = [&global](const QByteArray& name) {
    if (name.size() > 2 && name.startsWith("on")) return 3;
    if (name == "role" || name.startsWith("aria-")) return 2;
    return std::binary_search(global.begin(), global.end(), name) ? 1 : 0;
  };
  std::stable_sort(names.begin(), names.end(), [&part](const QByteArray& a, const QByteArray& b) {
    return part(a) < part(b);
  });
  return names;
}

bool startsWith(QByteArrayView name, QByteArrayView typed) {
  return name.size() >= typed.size() &&
         name.first(typed.size()).compare(typed, Qt::CaseInsensitive) == 0;
}

}  // namespace

HtmlCompletion::HtmlCompletion(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_CHARADDED, this, &HtmlCompletion::charAdded);
  connect(&editor_,
          qOverload<const char*, int, int, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
          [this](const char* text, int position, int, int) { accepted(text, position); });
  // After the editor has moved the list's selection for a character deleted.
  connect(&editor_, &QsciScintillaBase::SCN_AUTOCCHARDELETED, this, [this] {
    if (editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) filter();
  });
}

void HtmlCompletion::charAdded(int ch) {
  if (editor_.isReadOnly()) return;
  if (editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) {
    // A space ends the name being chosen; it may start the list of attributes.
    if (ch != ' ') {
      filter();
      return;
    }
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
    // What the parser holds where the "</" starts: in text, the elements open there; in a raw
    // text element, the one its end tag may end.
    const EditorMarkup::Place place = EditorMarkup::of(editor_).placeAt(caret - 2);
    const bool rawText = place.context == markup::Context::RawText;
    if (!rawText && place.context != markup::Context::Text &&
        place.context != markup::Context::ForeignText)
      return;
    // Only its own end tag ends a raw text element.
    const QByteArrayList open = rawText ? place.open.mid(0, 1) : place.open;
    if (!open.isEmpty()) show(open, 0, 0, true, tr("End tag"));
    return;
  }
  if (ch == ' ') {
    const QByteArray tag = startTagBefore(caret);
    if (!tag.isEmpty())
      show(inAuthorsOrder(tag), 0, 0, false,
           tr("Attributes of <%1>").arg(QString::fromLatin1(tag).toLower()));
    return;
  }
  if (isAsciiLetter(ch) && before == '<') {
    const markup::Context context = EditorMarkup::of(editor_).placeAt(caret - 2).context;
    if (context == markup::Context::Text)
      show(markup::html::elementNames(), 1, 1, false, tr("Element names"));
  }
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
  long nameEnd = lt + 1;
  while (nameEnd < position && !isSpace(text[nameEnd - from]) && text[nameEnd - from] != '/')
    ++nameEnd;
  if (nameEnd >= position) return {};
  // The parser says whether the space is between a start tag's attributes: not in a value, a
  // comment or a script. Right after '=' a value is still to come.
  long last = position - 1;
  while (last > nameEnd && isSpace(text[last - from])) --last;
  if (text[last - from] == '=') return {};
  const QByteArray name(text + (lt + 1 - from), nameEnd - lt - 1);
  if (EditorMarkup::of(editor_).placeAt(position).context != markup::Context::InTag) return {};
  return name;
}

void HtmlCompletion::show(const QByteArrayList& names, int typed, int required,
                          bool closingTag, const QString& accessibleName) {
  closingTag_ = closingTag;
  offered_ = names;
  shown_.clear();
  nameStart_ = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) - typed;
  required_ = required;
  accessibleName_ = accessibleName;
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, long(' '));
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                        long(QsciScintillaBase::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
  // In the order given: end tags innermost first, element names sorted, attributes as an
  // author reaches for them.
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER,
                        long(QsciScintillaBase::SC_ORDER_CUSTOM));
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSTOPS, 0UL, kStops);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETFILLUPS, 0UL, "");
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETAUTOHIDE, 1L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCHOOSESINGLE, 0L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETDROPRESTOFWORD, 0L);
  // Each list shown starts where the caret is; deleting back to there must not close it.
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETCANCELATSTART, 0L);
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSETMAXHEIGHT, long(kListRows));
  filter();
}

void HtmlCompletion::filter() {
  const long typed = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) - nameStart_;
  QByteArrayList matching;
  if (typed >= required_) {
    const QByteArrayView word(
        reinterpret_cast<const char*>(editor_.SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(nameStart_), typed)),
        typed);
    for (const QByteArray& name : offered_)
      if (startsWith(name, word)) matching << name;
  }
  if (matching.isEmpty()) {
    shown_.clear();
    editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
  } else if (matching != shown_) {
    display(matching, int(typed));
  }
}

void HtmlCompletion::display(const QByteArrayList& names, int typed) {
  shown_ = names;
  const QByteArray list = names.join(' ');
  editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(typed),
                        list.constData());
  // Each list shown is a new widget, the last made; the ones before it are being deleted.
  const QList<QListWidget*> lists =
      editor_.findChildren<QListWidget*>(Qt::FindDirectChildrenOnly);
  if (!lists.isEmpty()) lists.last()->setAccessibleName(accessibleName_);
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
