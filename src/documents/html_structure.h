#pragma once

#include <optional>
#include <vector>

#include <QByteArrayList>
#include <QByteArrayView>

#include "markup/html_tags.h"

class QsciScintilla;

namespace tagwright::documents {

// A start or end tag in the text, by byte position.
struct HtmlTag {
  long start = 0;      // its '<'
  long end = 0;        // after its '>', or the end of the text for one not finished
  long nameEnd = 0;    // after its name
  bool closing = false;
  bool selfClosing = false;  // ends in "/>"
  bool finished = true;
  QByteArrayView name;       // as written; valid while the scanned text is
};

// Reads tags from HTML as a browser's tokenizer does: what is in comments, in <script>,
// <style>, <title> and <textarea>, and in quoted attribute values is not a tag.
class HtmlScanner {
 public:
  enum class State { Text, Tag, Comment, RawText };

  // The text must start where a tag or text may start (not inside a tag or comment); base is
  // the position of its first byte.
  HtmlScanner(const char* text, long length, long base = 0);

  // The next tag; none at the end of the text.
  std::optional<HtmlTag> next();
  // Where the end of the text falls: in text, in a tag, a comment or a raw text element.
  State endState() const { return endState_; }
  // The raw text element the end of the text is in.
  QByteArrayView rawTextElement() const { return rawText_; }
  // The positions of '<' in text that start no tag, found so far.
  const std::vector<long>& strayLessThans() const { return strayLessThans_; }

 private:
  long find(QByteArrayView what, long from) const;

  const char* text_;
  long length_;
  long base_;
  long at_ = 0;
  QByteArrayView rawText_;
  State endState_ = State::Text;
  std::vector<long> strayLessThans_;
};

// The elements open at a point, as a browser builds them: void elements never open, and
// elements whose end tag may be left out end where HTML ends them.
class OpenElements {
 public:
  struct Open {
    QByteArrayView name;
    const markup::HtmlElement* element;
    HtmlTag tag;
  };

  // The lowest index of the stack that the tag closed (-1: none), after which it is open.
  int startTag(const HtmlTag& tag);
  // The index of the element the end tag closes, with every element above it; -1 when no
  // element of its name is open, and nothing changes.
  int endTag(const HtmlTag& tag);
  // The index of the innermost open element of that name, or -1.
  int find(QByteArrayView name) const;
  const std::vector<Open>& stack() const { return stack_; }

 private:
  std::vector<Open> stack_;
};

// Tags in an editor's text, by the lexer's colours and the scanner.
namespace html_structure {

// How far from a tag its partner is looked for, each way.
constexpr long kSearchBytes = 512 * 1024;

// The tag whose name (or its '<' or '</') the position is in, as the lexer coloured it.
std::optional<HtmlTag> tagAt(QsciScintilla& editor, long position);

struct TagMatch {
  enum Kind {
    None,       // not known within the bound, or a void element
    Matched,    // partner is the other tag
    Implicit,   // a start tag whose element ends without an end tag, as HTML allows
    Unmatched,  // no partner: an element never closed, or a stray end tag
  } kind = None;
  HtmlTag tag;
  HtmlTag partner;
};

// The partner of the tag at the position.
TagMatch match(QsciScintilla& editor, long position);

// What the position is in, and the elements open there, innermost first (in a raw text
// element, that element alone). Past the bound from the start of the text, what is known.
struct Context {
  HtmlScanner::State state = HtmlScanner::State::Text;
  QByteArrayList open;
};
Context contextAt(QsciScintilla& editor, long position);

}  // namespace html_structure
}  // namespace tagwright::documents
