#include "editor/end_tags.h"

#include <QKeyEvent>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "markup/html_tags.h"

namespace tagwright::documents {
namespace {

// End tags put in and remembered for typing over; older ones are forgotten.
constexpr std::size_t kRemembered = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// What ends a tag's name, as the tokenizer reads it.
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool mayEndUnwritten(const markup::Element& element) {
  if (element.ns != markup::Namespace::Html) return false;
  const markup::HtmlElement* known = markup::html::element(QByteArrayView(element.name));
  return known != nullptr && known->optionalEnd;
}

// Elements whose content is text up to their own end tag.
bool holdsRawText(const markup::Element& element) {
  static const QByteArrayList names{"iframe", "noembed", "noframes", "noscript", "script",
                                    "style", "textarea", "title", "xmp"};
  return element.ns == markup::Namespace::Html &&
         names.contains(QByteArray::fromStdString(element.name));
}

// Whether a start tag of that name (ASCII case ignored) is written in the text.
bool writesStartTag(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::size_t end = at + 1 + name.size();
    if (end >= text.size()) return false;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = asciiLower(text[at + 1 + i]) == name[i];
    if (same && endsName(text[end])) return true;
  }
  return false;
}

// Whether the end tag that closes an element was another element's before its start tag was
// typed: an enclosing element of its name is left without one, or, for an element of raw text,
// a start tag of its name is in that text.
bool tookAnotherEndTag(const markup::Document& document, const markup::Element& element,
                       std::string_view text) {
  for (int parent = element.parent; parent >= 0;
       parent = document.elements[std::size_t(parent)].parent) {
    const markup::Element& outer = document.elements[std::size_t(parent)];
    if (outer.name == element.name && outer.ns == element.ns &&
        outer.opened == markup::Opened::ByStartTag && outer.closed != markup::Closed::ByEndTag &&
        outer.closed != markup::Closed::Void && !mayEndUnwritten(outer))
      return true;
  }
  return holdsRawText(element) &&
         writesStartTag(text.substr(element.startTag.end,
                                    element.endTag.begin - element.startTag.end),
                        element.name);
}

}  // namespace

EndTags::EndTags(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_CHARADDED, this, &EndTags::charAdded);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            modified(position, type, length);
          });
}

EndTags* EndTags::of(QsciScintilla& editor) {
  return editor.findChild<EndTags*>(QString(), Qt::FindDirectChildrenOnly);
}

QByteArray EndTags::textOf(const Inserted& tag) const {
  const char* text = reinterpret_cast<const char*>(editor_.SendScintilla(
      QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(tag.at), tag.length));
  return QByteArray(text, tag.length);
}

int EndTags::insertedAt(long position) const {
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  for (std::size_t i = inserted_.size(); i-- > 0;) {
    const Inserted& tag = inserted_[i];
    if (tag.at != position || tag.at + tag.length > length) continue;
    const QByteArray text = textOf(tag);
    bool named = text.size() > 3;
    for (qsizetype at = 2; at + 1 < text.size() && named; ++at) named = !endsName(text[at]) && text[at] != '<';
    if (named && text.startsWith("</") && text.endsWith('>')) return int(i);
  }
  return -1;
}

bool EndTags::takeKey(QKeyEvent* event) {
  if (inserted_.empty()) return false;
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return false;  // the key of a character still to come
    default:
      break;
  }
  if (editor_.isReadOnly() || editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1 ||
      !editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY)) {
    stopTypingOver();
    return false;
  }
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const bool command =
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  const QString text = event->text();
  const bool character = !command && text.size() == 1 && text.at(0) >= QLatin1Char(' ') &&
                         text.at(0) != QChar(0x7f);
  int index = overAt_ >= 0 && overAt_ + typedOver_.size() == caret ? insertedAt(overAt_) : -1;
  if (index < 0) {
    stopTypingOver();
    // An end tag is typed over from its '<' on.
    if (!character || text != QLatin1String("<") ||
        editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE))
      return false;
    index = insertedAt(caret);
    if (index < 0) return false;
    overAt_ = caret;
  }
  const QByteArray tag = textOf(inserted_[std::size_t(index)]);
  const qsizetype typed = typedOver_.size();
  if (character) {
    const QChar c = text.at(0);
    if (typed < tag.size() && c.unicode() < 0x80 &&
        asciiLower(char(c.unicode())) == asciiLower(tag.at(typed)) &&
        (typed != 1 || closesInnermost(overAt_, tag))) {
      typedOver_ += char(c.unicode());
      moveCaret(caret + 1);
      if (typedOver_.size() == tag.size()) {
        inserted_.erase(inserted_.begin() + index);
        stopTypingOver();
      }
      return true;
    }
    // Another tag after all: what was typed goes in, and then this key.
    writeOutTypedOver();
    return false;
  }
  if (event->key() == Qt::Key_Backspace && !command) {
    typedOver_.chop(1);
    moveCaret(caret - 1);
    if (typedOver_.isEmpty()) stopTypingOver();
    return true;
  }
  const bool enterOrTab = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                          event->key() == Qt::Key_Tab;
  if (enterOrTab && !command) {
    if (typed >= 2) {
      // After "</" these take the end tag, as they take the one the list offers.
      moveCaret(overAt_ + tag.size());
      inserted_.erase(inserted_.begin() + index);
      stopTypingOver();
      return true;
    }
    writeOutTypedOver();
    return false;
  }
  // A key that moves the caret or runs a command: what was typed over was the end tag's own.
  stopTypingOver();
  return false;
}

bool EndTags::closesInnermost(long position, const QByteArray& tag) {
  const EditorMarkup::Place place = EditorMarkup::of(editor_).placeAt(position);
  return !place.open.isEmpty() &&
         place.open.first().compare(tag.mid(2, tag.size() - 3), Qt::CaseInsensitive) == 0;
}

void EndTags::writeOutTypedOver() {
  const long at = overAt_;
  const QByteArray typed = typedOver_;
  stopTypingOver();
  editing_ = true;
  editor_.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                        typed.constData());
  editing_ = false;
  moveCaret(at + typed.size());
}

void EndTags::stopTypingOver() {
  overAt_ = -1;
  typedOver_.clear();
}

void EndTags::moveCaret(long position) {
  editor_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
}

void EndTags::modified(int position, int type, int length) {
  const bool inserting = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
  if (!inserting && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE)) return;
  if (!editing_) stopTypingOver();
  for (auto it = inserted_.begin(); it != inserted_.end();) {
    // Its name, between "</" and '>', may change; anything else of it makes it none.
    const long nameAt = it->at + 2;
    const long nameEnd = it->at + it->length - 1;
    bool gone = false;
    if (inserting) {
      if (position <= it->at)
        it->at += length;
      else if (position >= nameAt && position <= nameEnd)
        it->length += length;
      else
        gone = position < it->at + it->length;
    } else if (position + length <= it->at) {
      it->at -= length;
    } else if (position >= nameAt && position + length <= nameEnd) {
      it->length -= length;
    } else {
      gone = position < it->at + it->length;
    }
    it = gone ? inserted_.erase(it) : it + 1;
  }
}

void EndTags::charAdded(int ch) {
  if (ch != '>' || editing_ || editor_.isReadOnly() ||
      editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1 ||
      !editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY))
    return;
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const QByteArray tag = endTagFor(caret);
  if (tag.isEmpty()) return;
  // A step of its own to undo, apart from the typing before and after it.
  editing_ = true;
  editor_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  editor_.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(caret),
                        tag.constData());
  editor_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
  editing_ = false;
  if (inserted_.size() >= kRemembered) inserted_.erase(inserted_.begin());
  inserted_.push_back({caret, long(tag.size())});
}

QByteArray EndTags::endTagFor(long caret) {
  if (caret < 3) return {};
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::IncrementalParse& parse = markup.parse();
  const std::string_view text = markup.text();
  if (std::size_t(caret) > text.size() || text[std::size_t(caret) - 2] == '/') return {};
  const int index = parse.elementAtTag(std::size_t(caret) - 1);
  if (index < 0) return {};
  const markup::Document& document = parse.document();
  const markup::Element& element = document.elements[std::size_t(index)];
  if (element.opened != markup::Opened::ByStartTag || element.startTag.end != std::size_t(caret))
    return {};
  switch (element.closed) {
    case markup::Closed::Void:
      return {};
    case markup::Closed::AtEndOfFile:
      break;
    case markup::Closed::ByEndTag:
      if (!tookAnotherEndTag(document, element, text)) return {};
      break;
    case markup::Closed::Implied:
    case markup::Closed::ByOtherEndTag: {
      // HTML ends it without an end tag; only an element with nothing in it yet gets one.
      std::size_t next = std::size_t(caret);
      while (next < text.size() && isSpace(text[next])) ++next;
      if (next < text.size() && text[next] != '<') return {};
      break;
    }
  }
  // Its name as it is written.
  std::size_t nameEnd = element.startTag.begin + 1;
  while (nameEnd < element.startTag.end && !endsName(text[nameEnd])) ++nameEnd;
  const std::string_view name =
      text.substr(element.startTag.begin + 1, nameEnd - element.startTag.begin - 1);
  if (name.empty()) return {};
  return "</" + QByteArray(name.data(), qsizetype(name.size())) + ">";
}

}  // namespace tagwright::documents
