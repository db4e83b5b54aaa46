#pragma once

#include <QByteArray>
#include <QObject>

class QsciScintilla;

namespace tagwright::documents {

// Offers names while the user types markup: after "</" the elements still open there,
// innermost first (accepting one adds the '>'); after '<' and a letter the elements of HTML;
// after a space between a start tag's attributes, the attributes that element takes. Enter or Tab
// accepts; typing on filters the list, and a character that cannot be part of a name closes
// it and goes in as typed. Nothing goes in that the user did not type or accept, and no list
// opens in comments, scripts, styles, attribute values or text.
class HtmlCompletion final : public QObject {
  Q_OBJECT

 public:
  explicit HtmlCompletion(QsciScintilla& editor);

 private:
  void charAdded(int ch);
  void show(const QByteArrayList& names, int typed, bool closingTag);
  void accepted(const char* text, int position);
  // The name of the start tag that the position is in, between its attributes; empty when it
  // is not.
  QByteArray startTagBefore(long position) const;

  QsciScintilla& editor_;
  // The list shown offers end tag names.
  bool closingTag_ = false;
};

}  // namespace tagwright::documents
