#include "editor/end_tags.h"

#include <algorithm>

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

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
  const StartTag start = startTagBefore(caret);
  if (start.name.isEmpty()) return;
  const QByteArray tag = "</" + start.name + ">";
  editing_ = true;
  // Asked with the end tag in, the parse meets its old state right after it, where it would
  // go on to the page's end without (an element left open changes all that follows). The
  // trial is no step to undo or redo.
  editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  editor_.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(caret),
                        tag.constData());
  const bool wanted = closesAlone(start.at, caret, tag);
  editor_.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(caret),
                        long(tag.size()));
  editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
  if (wanted) {
    // A step of its own to undo, apart from the typing before and after it.
    editor_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    editor_.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(caret),
                          tag.constData());
    editor_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
  }
  editing_ = false;
  if (!wanted) return;
  if (inserted_.size() >= kRemembered) inserted_.erase(inserted_.begin());
  inserted_.push_back({caret, long(tag.size())});
}

EndTags::StartTag EndTags::startTagBefore(long caret) {
  // A tag's attributes are rarely this long; past it no end tag is put in.
  constexpr long kLongestTag = 4096;
  if (caret < 3) return {};
  const long from = std::max(0L, caret - kLongestTag);
  const std::string_view text(
      reinterpret_cast<const char*>(editor_.SendScintilla(
          QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), caret - from)),
      std::size_t(caret - from));
  if (text[text.size() - 2] == '/') return {};
  // The '<' whose tag the '>' ends: a value may hold a '<' or a '>' of its own.
  for (std::size_t lt = text.rfind('<', text.size() - 2); lt != std::string_view::npos;
       lt = lt == 0 ? std::string_view::npos : text.rfind('<', lt - 1)) {
    if (lt + 1 >= text.size() || !isAsciiLetter(text[lt + 1])) continue;
    std::size_t at = lt + 1;
    while (at < text.size() && !endsName(text[at])) ++at;
    const std::string_view name = text.substr(lt + 1, at - lt - 1);
    char quote = 0;
    for (; at < text.size(); ++at) {
      if (quote != 0) {
        if (text[at] == quote) quote = 0;
      } else if (text[at] == '"' || text[at] == '\'') {
        if (text[at - 1] == '=' || isSpace(text[at - 1])) quote = text[at];
      } else if (text[at] == '>') {
        break;
      }
    }
    if (at != text.size() - 1) continue;
    const QByteArray named(name.data(), qsizetype(name.size()));
    const markup::HtmlElement* known = markup::html::element(named);
    if (known != nullptr && known->isVoid) return {};
    // Only in markup: not in a comment, a script, a style or a value.
    const markup::Context context =
        EditorMarkup::of(editor_).placeAt(from + long(lt)).context;
    if (context != markup::Context::Text && context != markup::Context::ForeignText) return {};
    // An element with something in it already ends where the author says, not here.
    const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    long next = caret;
    while (next < length && isSpace(char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, next))))
      ++next;
    if (next < length && char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, next)) != '<')
      return {};
    return {from + long(lt), named};
  }
  return {};
}

bool EndTags::closesAlone(long start, long caret, const QByteArray& tag) {
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::IncrementalParse& parse = markup.parse();
  const std::string_view text = markup.text();
  const int index = parse.elementAtTag(std::size_t(start));
  if (index < 0) return false;
  const markup::Document& document = parse.document();
  const markup::Element& element = document.elements[std::size_t(index)];
  if (element.startTag.begin != std::size_t(start) || element.startTag.end != std::size_t(caret) ||
      element.closed != markup::Closed::ByEndTag || element.endTag.begin != std::size_t(caret))
    return false;
  // An end tag of its name further on that now ends nothing would have ended it: it was
  // closed already. Looked for up to where its parent ends.
  std::size_t bound = text.size();
  if (element.parent >= 0) {
    const markup::Element& parent = document.elements[std::size_t(element.parent)];
    if (!parent.endTag.empty()) bound = parent.endTag.begin;
  }
  const std::size_t after = std::size_t(caret) + std::size_t(tag.size());
  const std::string_view name(tag.constData() + 2, std::size_t(tag.size() - 3));
  auto error = std::lower_bound(
      document.errors.begin(), document.errors.end(), after,
      [](const markup::ParseError& e, std::size_t offset) { return e.offset < offset; });
  for (; error != document.errors.end() && error->offset < bound; ++error) {
    if (error->code != markup::ErrorCode::UnexpectedEndTag) continue;
    const std::string_view stray = text.substr(error->span.begin, error->span.end - error->span.begin);
    if (stray.size() < name.size() + 3 || stray.substr(0, 2) != "</") continue;
    bool same = endsName(stray[name.size() + 2]);
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = asciiLower(stray[2 + i]) == asciiLower(name[i]);
    if (same) return false;
  }
  return true;
}

}  // namespace tagwright::documents
