#include "editor/editor_markup.h"

#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {

EditorMarkup& EditorMarkup::of(QsciScintilla& editor) {
  if (auto* markup = editor.findChild<EditorMarkup*>(QString(), Qt::FindDirectChildrenOnly))
    return *markup;
  return *new EditorMarkup(editor);
}

EditorMarkup::EditorMarkup(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (!parsed_) return;
            const long before = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT)
              pending_.inserting(position, length, before);
            else if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE)
              pending_.deleting(position, length, before);
          });
}

std::string_view EditorMarkup::text() {
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  // The pointer comes back as the message's result; the editor closes its gap for it.
  const auto* characters = reinterpret_cast<const char*>(
      editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  return {characters, std::size_t(length)};
}

const markup::IncrementalParse& EditorMarkup::parse() {
  if (parsed_ && !pending_.any() &&
      long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) == parsedLength_)
    return parse_;
  const std::string_view now = text();
  const std::optional<PendingEdit::Edit> edit = pending_.take(long(now.size()));
  if (parsed_ && edit && edit->at + edit->removed <= std::size_t(parsedLength_))
    parse_.edit(now, edit->at, edit->removed, edit->inserted);
  else
    parse_.reset(now);
  parsed_ = true;
  parsedLength_ = long(now.size());
  const markup::Span changed = parse_.lastChanged();
  emit reparsed(long(changed.begin), long(changed.end));
  return parse_;
}

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Elements whose content is text up to their own end tag.
bool holdsRawText(const markup::Element& element) {
  // noscript too: pages are parsed with scripting on, as the preview shows them.
  static const QByteArrayList names{"iframe", "noembed", "noframes", "noscript", "plaintext",
                                    "script", "style",   "textarea", "title",    "xmp"};
  return element.ns == markup::Namespace::Html &&
         names.contains(QByteArray::fromStdString(element.name));
}

// Whether a text that ends inside a tag ends inside a quoted attribute value.
bool endsInValue(std::string_view before) {
  std::size_t lt = before.size();
  while (lt > 0) {
    --lt;
    if (before[lt] == '<' && lt + 1 < before.size() &&
        (isAsciiLetter(before[lt + 1]) || before[lt + 1] == '/'))
      break;
  }
  char quote = 0;
  char previous = 0;
  for (std::size_t at = lt; at < before.size(); ++at) {
    const char c = before[at];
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
  return quote != 0;
}

}  // namespace

EditorMarkup::Place EditorMarkup::placeAt(long position) {
  // The parse of the text before the position ends where the position is: what it holds open
  // at its end is open there, and its errors at the end tell what the text ends inside. It
  // goes from a checkpoint of the editor's parse near the position; the checkpoints before
  // the edits not yet parsed still hold (typing "</" parses nothing again first).
  position = std::max(0L, position);
  if (!parsed_ || (pending_.any() ? long(pending_.unchangedBefore()) < position
                                  : long(editor_.SendScintilla(
                                        QsciScintillaBase::SCI_GETLENGTH)) != parsedLength_))
    parse();
  const std::string_view before = text().substr(0, std::size_t(position));
  const markup::Document document = parse_.parseBefore(text(), before.size());
  Place place;
  const markup::Element* innermost = nullptr;
  for (auto it = document.elements.rbegin(); it != document.elements.rend(); ++it) {
    if (it->closed != markup::Closed::AtEndOfFile) continue;
    // Made by the end of the text itself (a <body> after an open <script> in the head).
    if (it->opened == markup::Opened::Implied && it->startTag.begin >= before.size() &&
        !before.empty())
      continue;
    if (innermost == nullptr) innermost = &*it;
    const QByteArray name = QByteArray::fromStdString(it->name);
    if (!place.open.contains(name)) place.open << name;
  }
  // In the order found: those of the end of the text come last.
  for (auto it = document.errors.rbegin(); it != document.errors.rend(); ++it) {
    if (it->offset < before.size()) continue;
    switch (it->code) {
      case markup::ErrorCode::EofInComment:
      case markup::ErrorCode::EofInDoctype:
      case markup::ErrorCode::EofInCdata:
        place.context = markup::Context::Comment;
        return place;
      case markup::ErrorCode::EofInScriptHtmlCommentLikeText:
        place.context = markup::Context::RawText;
        return place;
      case markup::ErrorCode::EofInTag:
        place.context =
            endsInValue(before) ? markup::Context::AttributeValue : markup::Context::InTag;
        return place;
      case markup::ErrorCode::EofBeforeTagName:
        place.context = markup::Context::TagName;
        return place;
      default:
        break;
    }
  }
  if (innermost != nullptr && holdsRawText(*innermost))
    place.context = markup::Context::RawText;
  else if (innermost != nullptr && innermost->ns != markup::Namespace::Html)
    place.context = markup::Context::ForeignText;
  return place;
}

}  // namespace tagwright::documents
