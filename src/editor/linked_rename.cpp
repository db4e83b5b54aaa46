/*
 * Carries a change typed in one tag name over to the matching name of its pair. A KeyScope
 * brackets the handling of one key: keyStarts() picks the name and its partner and opens an undo
 * step, modified() tracks how the key's insertions and deletions resize that name, and keyEnds()
 * writes the difference into the partner and closes the step. The pair is remembered by byte
 * offsets, so a text change made outside a key makes the link void, the mirrored change excepted.
 */
#include "editor/linked_rename.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <Qsci/qsciscintilla.h>

#include "editor/tag_highlight.h"

namespace tagwright::documents {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// What cannot be in a tag's name: it ends the name, or makes it no tag.
bool outsideNames(char c) {
  // Where char is signed, the bytes of a multibyte character are negative; testing c >= 0 first
  // keeps them from counting as control characters, so they may be in a name.
  return isSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'' ||
         (c >= 0 && c < ' ') || c == 0x7f;
}

// An empty name passes, which lets keyEnds() keep the link while a name is deleted and typed anew.
bool isName(QByteArrayView name) {
  for (char c : name)
    if (outsideNames(c)) return false;
  return true;
}

bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

LinkedRename::LinkedRename(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            modified(position, type, length);
          });
}

// Only a key that keyStarts() takes on is remembered, so the destructor closes an undo step only
// where one was opened.
LinkedRename::KeyScope::KeyScope(QsciScintilla& editor, QKeyEvent* event) {
  auto* rename = editor.findChild<LinkedRename*>(QString(), Qt::FindDirectChildrenOnly);
  if (rename != nullptr && rename->keyStarts(event)) rename_ = rename;
}

LinkedRename::KeyScope::~KeyScope() {
  if (rename_ != nullptr) rename_->keyEnds();
}

QByteArray LinkedRename::textOf(Name name) const {
  if (name.end <= name.at) return {};
  const char* text = reinterpret_cast<const char*>(
      editor_.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                            static_cast<unsigned long>(name.at), name.end - name.at));
  return QByteArray(text, name.end - name.at);
}

// With a start tag "<div>" at 10 the name is [11, 14); with "</div>" at 20 it is [22, 25).
bool LinkedRename::pairAt(long caret, Name& name, Name& partner) {
  auto* highlight = editor_.findChild<TagHighlight*>(QString(), Qt::FindDirectChildrenOnly);
  if (highlight == nullptr) return false;
  const TagHighlight::Match match = highlight->matchAt(caret);
  if (match.kind != TagHighlight::Match::Matched) return false;
  // A start tag's name follows its '<', an end tag's its "</"; the end tag's ends before what
  // ends a name.
  auto nameOf = [this](std::pair<long, long> tag) {
    const bool closing = char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT,
                                                    tag.first + 1)) == '/';
    Name found{tag.first + (closing ? 2 : 1), tag.first + (closing ? 2 : 1)};
    while (found.end < tag.second &&
           !outsideNames(char(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, found.end))))
      ++found.end;
    return found;
  };
  name = nameOf(match.tag);
  partner = nameOf(match.partner);
  // A caret at either edge of the name counts as in it. An empty name is refused here: only a link
  // already made carries on through one.
  return name.holds(caret) && name.end > name.at &&
         textOf(name).compare(textOf(partner), Qt::CaseInsensitive) == 0;
}

bool LinkedRename::keyStarts(QKeyEvent* event) {
  if (editor_.isReadOnly() || isModifierKey(event->key())) return false;
  const QString text = event->text();
  // A typed character that ends a name, such as a space or '>', breaks the link. The range test
  // leaves out control characters, which Backspace and Delete may carry as their text, so those
  // keys can still edit the name.
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
      (text.size() == 1 && text.at(0) >= QLatin1Char(' ') && text.at(0).unicode() < 0x7f &&
       outsideNames(char(text.at(0).unicode()))) ||
      editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1) {
    linked_ = false;
    return false;
  }
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const long anchor = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  Name name;
  Name partner;
  // The remembered pair is tried before the parser, which could not match the two tags while their
  // names are empty.
  if (linked_ && linkedName_.holds(caret) && linkedName_.holds(anchor)) {
    name = linkedName_;
    partner = linkedPartner_;
  } else if (linked_ && linkedPartner_.holds(caret) && linkedPartner_.holds(anchor)) {
    name = linkedPartner_;
    partner = linkedName_;
  } else {
    linked_ = false;
    if (!pairAt(caret, name, partner) || !name.holds(anchor)) return false;
  }
  before_ = textOf(name);
  // keyEnds() applies offsets within this name to the partner, so both must have the same length
  // in bytes.
  if (before_.size() != partner.end - partner.at) {
    linked_ = false;
    return false;
  }
  name_ = name;
  partner_ = partner;
  inKey_ = true;
  keyStayed_ = true;
  // The key's change and its partner's, one step to undo.
  editor_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  return true;
}

void LinkedRename::modified(int position, int type, int length) {
  if (mirroring_ ||
      !(type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE)))
    return;
  // A change from outside a key may shift the text under the remembered offsets.
  if (!inKey_) {
    linked_ = false;
    return;
  }
  if (!(type & QsciScintillaBase::SC_PERFORMED_USER)) {
    keyStayed_ = false;
  } else if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) {
    // The notice comes before the change, so name_ is resized by the length announced; its text is
    // read only in keyEnds().
    if (name_.holds(position))
      name_.end += length;
    else
      keyStayed_ = false;
  } else if (position >= name_.at && position + length <= name_.end) {
    name_.end -= length;
  } else {
    keyStayed_ = false;
  }
}

void LinkedRename::keyEnds() {
  inKey_ = false;
  const QByteArray after = keyStayed_ ? textOf(name_) : QByteArray();
  if (!keyStayed_ || !isName(after)) {
    linked_ = false;
  } else if (after != before_) {
    const long delta = long(after.size() - before_.size());
    Name partner = partner_;
    // Typing i after the b of "<b>x</b>" makes name_ [1, 3) and moves the partner from [6, 7) to
    // [7, 8).
    if (partner.at > name_.at) {
      partner.at += delta;
      partner.end += delta;
    }
    // Only what changed, so that the partner keeps the case it is written in elsewhere.
    qsizetype prefix = 0;
    while (prefix < before_.size() && prefix < after.size() && before_[prefix] == after[prefix])
      ++prefix;
    // The suffix stops where the prefix ended, so no byte counts twice. From "h1" to "h2" the
    // prefix is 1 and the suffix 0: only the digit is replaced, and a partner "H1" becomes "H2".
    qsizetype suffix = 0;
    while (suffix < before_.size() - prefix && suffix < after.size() - prefix &&
           before_[before_.size() - 1 - suffix] == after[after.size() - 1 - suffix])
      ++suffix;
    const QByteArray replacement = after.mid(prefix, after.size() - prefix - suffix);
    // The replacement sends its own notices, which modified() must not take for the key's changes.
    mirroring_ = true;
    editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, partner.at + prefix,
                          partner.end - suffix);
    editor_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                          static_cast<unsigned long>(replacement.size()),
                          replacement.constData());
    mirroring_ = false;
    Name name = name_;
    // When the end tag was the one edited, the change to the start tag before it moves it in turn.
    if (name.at > partner.at) {
      name.at += delta;
      name.end += delta;
    }
    partner.end = partner.at + after.size();
    linked_ = true;
    linkedName_ = name;
    linkedPartner_ = partner;
  }
  editor_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}

}  // namespace tagwright::documents
