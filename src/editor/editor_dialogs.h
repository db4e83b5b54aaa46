#pragma once

#include <QDialog>

class QCheckBox;
class QsciScintilla;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tagwright::documents {

class EditorComponent;
struct SearchRequest;

// The editor's find and replace dialog. It stays open beside the text while the user searches;
// what it cannot find it says in its own status line.
class FindReplaceDialog final : public QDialog {
  Q_OBJECT

 public:
  // Searches through the component; the selection it offers to look for is read off its text.
  FindReplaceDialog(EditorComponent& editor, const QsciScintilla& text);

  // Shows the dialog for finding or for replacing, with the selected text to look for.
  void present(bool replace);
  // Takes the place of another page's dialog: its mode, what it looks for and replaces with,
  // its options and its place on screen. Shown without taking the focus from the page.
  void continueFrom(const FindReplaceDialog& other);
  // Shows the dialog as it was, leaving the focus where it is.
  void showBesideThePage();
  bool isReplace() const { return replace_; }
  SearchRequest searchRequest() const;

  QLineEdit* findWhatEdit;
  QLineEdit* replaceWithEdit;
  QLabel* replaceWithLabel;
  QCheckBox* matchCaseBox;
  QCheckBox* wholeWordBox;
  QCheckBox* regularExpressionBox;
  QCheckBox* wrapAroundBox;
  QRadioButton* upButton;
  QRadioButton* downButton;
  QPushButton* findNextButton;
  QPushButton* replaceButton;
  QPushButton* replaceAllButton;
  QPushButton* closeButton;
  QLabel* statusLabel;

 private:
  void setMode(bool replace);
  void findNext();
  void replace();
  void replaceAll();
  void updateButtons();
  void notFound();

  EditorComponent& editor_;
  const QsciScintilla& text_;
  bool replace_ = false;
};

// The editor's go-to-line dialog: a line number between 1 and the number of lines.
class GoToLineDialog final : public QDialog {
  Q_OBJECT

 public:
  // Goes through the component; the lines and the caret's line are read off its text.
  GoToLineDialog(EditorComponent& editor, const QsciScintilla& text);

  // Shows the dialog, modal to its window, offering the caret's line.
  void present();

  QLabel* lineNumberLabel;
  QSpinBox* lineNumberBox;
  QPushButton* okButton;
  QPushButton* cancelButton;

 private:
  void onOk();

  EditorComponent& editor_;
  const QsciScintilla& text_;
};

}  // namespace tagwright::documents
