#pragma once

#include <QByteArray>
#include <QObject>

class QKeyEvent;
class QsciScintilla;

namespace tagwright::documents {

// Paired renames: while the caret is in the name of a start tag whose element its own end tag
// closed, or in that end tag's name, what a key changes in that name it changes in the other
// too, as one step to undo. The pair is the parser's (tag_highlight's matching), so an element
// whose end tag was left out or implied keeps its name alone. Once a key has renamed a pair,
// the next keys in either name follow it, even through a name typed empty.
class LinkedRename final : public QObject {
  Q_OBJECT

 public:
  explicit LinkedRename(QsciScintilla& editor);

  // Spans the editor's handling of one key.
  class KeyScope {
   public:
    KeyScope(QsciScintilla& editor, QKeyEvent* event);
    ~KeyScope();
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

   private:
    LinkedRename* rename_ = nullptr;
  };

 private:
  // A name's bytes [at, end).
  struct Name {
    long at = 0;
    long end = 0;
    bool holds(long position) const { return at <= position && position <= end; }
  };

  bool keyStarts(QKeyEvent* event);
  void keyEnds();
  void modified(int position, int type, int length);
  // The name at the caret and its partner's, from the parser; false when it has none.
  bool pairAt(long caret, Name& name, Name& partner);
  QByteArray textOf(Name name) const;

  QsciScintilla& editor_;
  // While a key is handled: the name it may change and the partner that follows it, their
  // names before the key, and whether every change of the key stayed in that name.
  bool inKey_ = false;
  bool keyStayed_ = true;
  Name name_;
  Name partner_;
  QByteArray before_;
  // The pair that the last key renamed, kept while nothing else changes the text.
  bool linked_ = false;
  Name linkedName_;
  Name linkedPartner_;
  bool mirroring_ = false;
};

}  // namespace tagwright::documents
