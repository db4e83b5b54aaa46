#include "editor/caret_pointer.h"

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "editor/editor_markup.h"

namespace tagwright::documents {
namespace {

bool isTemplate(const markup::Element& element) {
  return element.ns == markup::Namespace::Html && element.name == "template";
}

}  // namespace

CaretPointer& CaretPointer::of(EditorComponent& editor) {
  if (auto* pointer = editor.findChild<CaretPointer*>(QString(), Qt::FindDirectChildrenOnly))
    return *pointer;
  // The editor inside is the component's only child widget.
  auto* text = editor.findChild<QsciScintilla*>(QString(), Qt::FindDirectChildrenOnly);
  return *new CaretPointer(editor, *text);
}

CaretPointer::CaretPointer(EditorComponent& editor, QsciScintilla& text)
    : QObject(&editor), text_(text) {
  // Text put in before this was made, and not saved since, is not what the file holds.
  known_ = text_.SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0;
  rest_.setSingleShot(true);
  rest_.setInterval(kRestMs);
  connect(&rest_, &QTimer::timeout, this, [this] {
    const bool edited = editedSinceRest_;
    editedSinceRest_ = false;
    emit caretRested(edited);
  });
  connect(&text_, &QsciScintilla::cursorPositionChanged, &rest_, qOverload<>(&QTimer::start));
  connect(&text_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) noteInsert(position, length);
            else if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) noteDelete(position, length);
            else return;
            // The whole text put in or taken out is a file read, not typing.
            const long size = long(text_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            const bool whole =
                position == 0 && (type & QsciScintillaBase::SC_MOD_BEFOREINSERT ? size == 0
                                                                                : length == size);
            if (!whole) editedSinceRest_ = true;
            rest_.start();
          });
  connect(&text_, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, &CaretPointer::onSavePoint);
}

void CaretPointer::noteInsert(long at, long length) {
  if (!known_ || length <= 0) return;
  // Typing goes on where it was: one edit.
  if (!edits_.isEmpty()) {
    Edit& last = edits_.last();
    if (at == last.at + last.inserted) {
      last.inserted += length;
      return;
    }
  }
  edits_.append({at, {}, length});
}

void CaretPointer::noteDelete(long at, long length) {
  if (!known_ || length <= 0) return;
  // Taking back the end of what was just typed.
  if (!edits_.isEmpty()) {
    Edit& last = edits_.last();
    if (at >= last.at && at + length == last.at + last.inserted) {
      last.inserted -= length;
      return;
    }
  }
  const auto* bytes = reinterpret_cast<const char*>(
      text_.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, at, length));
  edits_.append({at, QByteArray(bytes, length), 0});
}

void CaretPointer::onSavePoint() {
  // The text is what the file holds now (loaded, saved, or undone back to that).
  known_ = true;
  edits_.clear();
  haveSaved_ = false;
  savedText_.clear();
  savedText_.shrink_to_fit();
  savedParse_ = markup::IncrementalParse();
  haveOrdinals_ = false;
}

long CaretPointer::toSaved(long offset, bool* inNewText) const {
  if (inNewText != nullptr) *inNewText = false;
  for (auto it = edits_.crbegin(); it != edits_.crend(); ++it) {
    if (offset < it->at) continue;
    if (offset < it->at + it->inserted) {
      if (inNewText != nullptr && offset > it->at) *inNewText = true;
      offset = it->at;
    } else {
      offset += long(it->removed.size()) - it->inserted;
    }
  }
  return offset;
}

long CaretPointer::fromSaved(long offset) const {
  for (const Edit& edit : edits_) {
    if (offset < edit.at) continue;
    if (offset < edit.at + long(edit.removed.size()))
      offset = edit.at;
    else
      offset += edit.inserted - long(edit.removed.size());
  }
  return offset;
}

const markup::IncrementalParse& CaretPointer::savedParse(std::string_view& text) {
  EditorMarkup& markup = EditorMarkup::of(text_);
  if (!known_ || edits_.isEmpty()) {
    // As saved, or nothing better known: the editor's own parse, kept up to date.
    const markup::IncrementalParse& parse = markup.parse();
    text = markup.text();
    return parse;
  }
  if (!haveSaved_) {
    savedText_.assign(markup.text());
    for (auto it = edits_.crbegin(); it != edits_.crend(); ++it)
      savedText_.replace(std::size_t(it->at), std::size_t(it->inserted),
                         it->removed.constData(), std::size_t(it->removed.size()));
    savedParse_.reset(savedText_);
    haveSaved_ = true;
  }
  text = savedText_;
  return savedParse_;
}

const std::vector<int>& CaretPointer::ordinals(const markup::Document& document) {
  // The saved text's ordinals hold until the next save point.
  if (haveOrdinals_ && known_ && ordinals_.size() == document.elements.size()) return ordinals_;
  const auto& elements = document.elements;
  // -2: not known yet. A parent may come after its child (the adoption agency moves elements
  // into ones it makes), so each element's place is found by its parents.
  std::vector<int> inTemplate(elements.size(), -2);
  std::vector<int> chain;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    int at = int(i);
    chain.clear();
    while (at >= 0 && inTemplate[std::size_t(at)] == -2 && chain.size() <= elements.size()) {
      chain.push_back(at);
      at = elements[std::size_t(at)].parent;
    }
    int inside = at < 0 ? 0
                 : inTemplate[std::size_t(at)] == 1 || isTemplate(elements[std::size_t(at)])
                     ? 1
                     : 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      inTemplate[std::size_t(*it)] = inside;
      if (isTemplate(elements[std::size_t(*it)])) inside = 1;
    }
  }
  ordinals_.assign(elements.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (inTemplate[i] == 0) ordinals_[i] = next++;
  haveOrdinals_ = true;
  return ordinals_;
}

std::optional<CaretPointer::Element> CaretPointer::elementAtCaret() {
  std::string_view text;
  const markup::IncrementalParse& parse = savedParse(text);
  const markup::Document& document = parse.document();
  const long caret = long(text_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  bool inNewText = false;
  const long saved =
      std::clamp(known_ ? toSaved(caret, &inNewText) : caret, 0L, long(text.size()));
  const markup::State state = parse.stateAt(text, std::size_t(saved));
  const std::vector<int>& ordinal = ordinals(document);
  int element = state.tag;
  // Text put in since went into the element around the place it went to: before a start tag,
  // that element's parent.
  if (inNewText && element >= 0 &&
      document.elements[std::size_t(element)].startTag.begin == std::size_t(saved))
    element = document.elements[std::size_t(element)].parent;
  if (element < 0 && !state.open.empty()) element = state.open.front();
  // Inside a template's contents, the template itself.
  while (element >= 0 && ordinal[std::size_t(element)] < 0)
    element = document.elements[std::size_t(element)].parent;
  if (element < 0) return std::nullopt;
  return Element{ordinal[std::size_t(element)],
                 QByteArray::fromStdString(document.elements[std::size_t(element)].name)};
}

bool CaretPointer::goToElement(const Element& wanted) {
  std::string_view text;
  const markup::IncrementalParse& parse = savedParse(text);
  const markup::Document& document = parse.document();
  const std::vector<int>& ordinal = ordinals(document);
  const auto found = std::find(ordinal.begin(), ordinal.end(), wanted.ordinal);
  if (wanted.ordinal < 0 || found == ordinal.end()) return false;
  const auto index = std::size_t(found - ordinal.begin());
  if (QByteArray::fromStdString(document.elements[index].name) != wanted.name) return false;
  // An element the parser made without a tag of its own: the first tag inside it, else the
  // first tag after it.
  std::size_t at = index;
  while (at < document.elements.size() && document.elements[at].opened == markup::Opened::Implied)
    ++at;
  const std::size_t start =
      at < document.elements.size() ? document.elements[at].startTag.begin : text.size();
  const long caret = known_ ? fromSaved(long(start)) : long(start);
  text_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, caret);
  const long line = long(text_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret));
  text_.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
  return true;
}

}  // namespace tagwright::documents
