#pragma once

#include <vector>

#include <QByteArray>
#include <QObject>

class QKeyEvent;
class QsciScintilla;

namespace tagwright::documents {

// The end tag comes with the start tag: typing the '>' that ends a start tag puts its end tag
// after the caret, as one step of its own to undo, unless the element needs none: a void
// element, a tag closed with "/>", text right after the tag (the author ends it after that),
// no tag at all (in a comment, a script, a style or an attribute value, as the parser says), or
// an end tag further on that would end it already. Typing that end tag by hand right before
// it types over it, character by character, so that the text holds exactly what was typed;
// after "</" Enter or Tab takes the rest of it, as the list of end tags would.
class EndTags final : public QObject {
  Q_OBJECT

 public:
  explicit EndTags(QsciScintilla& editor);

  // The one of that editor, or null.
  static EndTags* of(QsciScintilla& editor);

  // Before the editor handles a key: true when the key was spent typing over an end tag put
  // in, and the editor must not handle it.
  bool takeKey(QKeyEvent* event);

 private:
  // An end tag put in, as it is now: its name may have been changed since (renamed with its
  // start tag, say).
  struct Inserted {
    long at = 0;
    long length = 0;
  };

  void charAdded(int ch);
  void modified(int position, int type, int length);
  // The start tag that the '>' before the caret ends, where an end tag may go after it: its
  // '<' and its name as written; no name for none.
  struct StartTag {
    long at = 0;
    QByteArray name;
  };
  StartTag startTagBefore(long caret);
  // With its end tag put in after it, whether the parser reads the start tag's element as
  // ended by that end tag, and by no other end tag further on.
  bool closesAlone(long start, long caret, const QByteArray& tag);
  // The one put in at a position, still an end tag; -1 for none.
  int insertedAt(long position) const;
  QByteArray textOf(const Inserted& tag) const;
  // Whether the end tag at a position ends the innermost element open there, the one that
  // "</" offers: else "</" is typed to end another, and the end tag there is not typed over.
  bool closesInnermost(long position, const QByteArray& tag);
  // What was typed over so far goes in before the end tag, as typed.
  void writeOutTypedOver();
  void stopTypingOver();
  void moveCaret(long position);

  QsciScintilla& editor_;
  // The end tags put in that are still end tags, most recent last.
  std::vector<Inserted> inserted_;
  // Typing over one of them: where it starts, and what of it has been typed.
  long overAt_ = -1;
  QByteArray typedOver_;
  // The edits of our own, which stop no typing over.
  bool editing_ = false;
};

}  // namespace tagwright::documents
