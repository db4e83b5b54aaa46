#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

class QsciScintilla;

namespace tagwright::documents {

// Offers names while the user types markup: after "</" the elements still open there,
// innermost first (accepting one adds the '>'); after '<' and a letter the elements of HTML;
// after a space between a start tag's attributes, the attributes that element takes, in the
// order an author reaches for them (its own, the global ones, ARIA's, event handlers last).
// Enter or Tab accepts; typing on keeps only the names that start with what was typed, and
// closes the list when none does. Nothing goes in that the user did not type or accept, and
// no list opens in comments, scripts, styles, attribute values or text. The list's accessible
// name says what it offers.
class HtmlCompletion final : public QObject {
  Q_OBJECT

 public:
  explicit HtmlCompletion(QsciScintilla& editor);

 private:
  void charAdded(int ch);
  // Offers the names, the first `typed` characters before the caret being the start of one;
  // `required` of them must stay for the list to stay open.
  void show(const QByteArrayList& names, int typed, int required, bool closingTag,
            const QString& accessibleName);
  // The names that start with what is typed now, or none: the list follows the typing.
  void filter();
  void display(const QByteArrayList& names, int typed);
  void accepted(const char* text, int position);
  // The name of the start tag that the position is in, between its attributes; empty when it
  // is not.
  QByteArray startTagBefore(long position) const;

  QsciScintilla& editor_;
  // The list shown offers end tag names.
  bool closingTag_ = false;
  // What the list offers, where the name being chosen starts, and what it shows now.
  QByteArrayList offered_;
  QByteArrayList shown_;
  long nameStart_ = 0;
  int required_ = 0;
  QString accessibleName_;
};

}  // namespace tagwright::documents
