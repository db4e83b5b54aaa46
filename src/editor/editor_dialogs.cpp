/*
 * Builds the find/replace and go-to-line dialogs and turns their fields into calls on the
 * EditorComponent that owns them. Text and options are gathered into a SearchRequest at each
 * click, so no copy of the search is kept here; the component does the searching, and its result
 * decides what the status line says. The QsciScintilla reference serves for reading the selection,
 * the caret and the line count, while changes go through the component. Both dialogs are set up by
 * their present methods on each showing, and the find dialog can also copy its state from another
 * one.
 */
#include "editor/editor_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"

namespace tagwright::documents {
namespace {

// Hands back the pointer it was given, with its own type, so a widget can be made, named and
// stored in one expression.
template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

FindReplaceDialog::FindReplaceDialog(EditorComponent& editor, const QsciScintilla& text)
    : QDialog(&editor), editor_(editor), text_(text) {
  setObjectName(QStringLiteral("frmFindReplace"));
  setModal(false);

  findWhatEdit = named(new QLineEdit(this), "txtFindWhat");
  replaceWithEdit = named(new QLineEdit(this), "txtReplaceWith");
  auto* findWhatLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
  findWhatLabel->setBuddy(findWhatEdit);
  replaceWithLabel = named(new QLabel(QStringLiteral("Re&place with:"), this), "lblReplaceWith");
  replaceWithLabel->setBuddy(replaceWithEdit);

  matchCaseBox = named(new QCheckBox(QStringLiteral("Match &case"), this), "chkMatchCase");
  wholeWordBox = named(new QCheckBox(QStringLiteral("Match &whole word only"), this),
                       "chkWholeWord");
  regularExpressionBox =
      named(new QCheckBox(QStringLiteral("Regular e&xpression"), this), "chkRegularExpression");
  wrapAroundBox = named(new QCheckBox(QStringLiteral("Wrap ar&ound"), this), "chkWrapAround");
  wrapAroundBox->setChecked(true);

  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  // Both radio buttons have the group box as parent, which makes them exclusive: checking one
  // unchecks the other. That is why searchRequest reads the Up button alone.
  upButton = named(new QRadioButton(QStringLiteral("&Up"), direction), "optUp");
  downButton = named(new QRadioButton(QStringLiteral("&Down"), direction), "optDown");
  downButton->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(upButton);
  directionLayout->addWidget(downButton);

  findNextButton = named(new QPushButton(QStringLiteral("&Find Next"), this), "cmdFindNext");
  replaceButton = named(new QPushButton(QStringLiteral("&Replace"), this), "cmdReplace");
  replaceAllButton = named(new QPushButton(QStringLiteral("Replace &All"), this), "cmdReplaceAll");
  closeButton = named(new QPushButton(QStringLiteral("Close"), this), "cmdClose");
  // Enter in a text field presses Find Next, in replace mode too, so it does not change the text.
  findNextButton->setDefault(true);
  statusLabel = named(new QLabel(this), "lblStatus");
  // It repeats what the user searched for, which may well be markup.
  statusLabel->setTextFormat(Qt::PlainText);

  auto* fields = new QGridLayout;
  fields->addWidget(findWhatLabel, 0, 0);
  fields->addWidget(findWhatEdit, 0, 1);
  fields->addWidget(replaceWithLabel, 1, 0);
  fields->addWidget(replaceWithEdit, 1, 1);
  auto* options = new QVBoxLayout;
  options->addWidget(matchCaseBox);
  options->addWidget(wholeWordBox);
  options->addWidget(regularExpressionBox);
  options->addWidget(wrapAroundBox);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addLayout(options);
  optionsRow->addWidget(direction, 0, Qt::AlignTop);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(optionsRow);
  left->addWidget(statusLabel);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNextButton);
  buttons->addWidget(replaceButton);
  buttons->addWidget(replaceAllButton);
  buttons->addWidget(closeButton);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);

  connect(findNextButton, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
  connect(replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::replace);
  connect(replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
  // Closing hides the dialog without deleting it, so its fields and options are still there at the
  // next showing.
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
  connect(findWhatEdit, &QLineEdit::textChanged, this, &FindReplaceDialog::updateButtons);
  // The field starts empty without having sent textChanged, so the search buttons are disabled by
  // this call.
  updateButtons();
}

// Hidden widgets take no room in the layout, so callers run adjustSize afterwards to fit the
// window to the new mode.
void FindReplaceDialog::setMode(bool replace) {
  replace_ = replace;
  setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  replaceWithLabel->setVisible(replace);
  replaceWithEdit->setVisible(replace);
  replaceButton->setVisible(replace);
  replaceAllButton->setVisible(replace);
}

void FindReplaceDialog::present(bool replace) {
  setMode(replace);
  // A selection within one line is what the user wants to look for.
  const QString selected = text_.selectedText();
  // Three cases in order: a one-line selection replaces the field's text; otherwise text already
  // there stays; an empty field takes the component's last search, if there was one.
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
      !selected.contains(QLatin1Char('\r')))
    findWhatEdit->setText(selected);
  else if (findWhatEdit->text().isEmpty() && editor_.LastSearch())
    findWhatEdit->setText(editor_.LastSearch()->text);
  statusLabel->clear();
  updateButtons();
  adjustSize();
  // On a dialog already open show does nothing; raise and activateWindow then bring it to the
  // front.
  show();
  raise();
  activateWindow();
  findWhatEdit->setFocus();
  findWhatEdit->selectAll();
}

void FindReplaceDialog::continueFrom(const FindReplaceDialog& other) {
  setMode(other.replace_);
  findWhatEdit->setText(other.findWhatEdit->text());
  replaceWithEdit->setText(other.replaceWithEdit->text());
  matchCaseBox->setChecked(other.matchCaseBox->isChecked());
  wholeWordBox->setChecked(other.wholeWordBox->isChecked());
  regularExpressionBox->setChecked(other.regularExpressionBox->isChecked());
  wrapAroundBox->setChecked(other.wrapAroundBox->isChecked());
  (other.upButton->isChecked() ? upButton : downButton)->setChecked(true);
  // What the other page could not find says nothing about this one.
  statusLabel->clear();
  updateButtons();
  adjustSize();
  // Placed before it is shown, so it does not appear elsewhere first and then jump.
  move(other.pos());
  showBesideThePage();
}

void FindReplaceDialog::showBesideThePage() {
  // The user has just chosen the page; typing goes on there. The widget attribute is read only
  // when the native window is made, so a dialog shown before is told through its window.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  // Makes the native window if there is none yet, so that windowHandle has something to return on
  // a first showing.
  create();
  QWindow* window = windowHandle();
  if (window != nullptr) window->setProperty("_q_showWithoutActivating", true);
  show();
  // Both settings last for this one show; left on, they would keep a later present from taking the
  // focus.
  if (window != nullptr) window->setProperty("_q_showWithoutActivating", false);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
}

SearchRequest FindReplaceDialog::searchRequest() const {
  SearchRequest request;
  request.text = findWhatEdit->text();
  request.matchCase = matchCaseBox->isChecked();
  request.wholeWord = wholeWordBox->isChecked();
  request.regularExpression = regularExpressionBox->isChecked();
  request.wrap = wrapAroundBox->isChecked();
  request.forward = !upButton->isChecked();
  return request;
}

void FindReplaceDialog::updateButtons() {
  const bool any = !findWhatEdit->text().isEmpty();
  findNextButton->setEnabled(any);
  replaceButton->setEnabled(any);
  replaceAllButton->setEnabled(any);
}

void FindReplaceDialog::notFound() {
  statusLabel->setText(QStringLiteral("Cannot find \u201C%1\u201D.").arg(findWhatEdit->text()));
  QApplication::beep();
}

void FindReplaceDialog::findNext() {
  statusLabel->clear();
  if (!editor_.Find(searchRequest())) notFound();
}

// On "cat cat" with the caret at the start, searching down for "cat", the first click selects the
// first word; the second replaces it and selects the next. After a replacement it returns without
// a message, even when no further match is left.
void FindReplaceDialog::replace() {
  statusLabel->clear();
  const SearchRequest request = searchRequest();
  if (editor_.ReplaceSelection(request, replaceWithEdit->text())) return;
  // Nothing was selected that matches: the first click finds, the next replaces.
  if (!editor_.Find(request)) notFound();
}

// The status line needs no clearing first, since both outcomes write to it. A count of zero is
// reported like a failed search, beep included.
void FindReplaceDialog::replaceAll() {
  const int count = editor_.ReplaceAll(searchRequest(), replaceWithEdit->text());
  if (count == 0) {
    notFound();
    return;
  }
  statusLabel->setText(count == 1 ? QStringLiteral("1 occurrence replaced.")
                                : QStringLiteral("%1 occurrences replaced.").arg(count));
}

GoToLineDialog::GoToLineDialog(EditorComponent& editor, const QsciScintilla& text)
    : QDialog(&editor), editor_(editor), text_(text) {
  setObjectName(QStringLiteral("frmGoToLine"));
  setWindowTitle(QStringLiteral("Go To Line"));
  lineNumberLabel = named(new QLabel(this), "lblLineNumber");
  lineNumberBox = named(new QSpinBox(this), "spnLineNumber");
  lineNumberLabel->setBuddy(lineNumberBox);
  okButton = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
  cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
  okButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lineNumberLabel);
  layout->addWidget(lineNumberBox);
  layout->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, &GoToLineDialog::onOk);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void GoToLineDialog::present() {
  // At least 1, so that the range below is never upside down.
  const int lines = qMax(1, text_.lines());
  int line = 0, index = 0;
  text_.getCursorPosition(&line, &index);
  lineNumberLabel->setText(QStringLiteral("&Line number (1 - %1):").arg(lines));
  // The spin box keeps the number within the lines there are.
  lineNumberBox->setRange(1, lines);
  lineNumberBox->setValue(line + 1);
  lineNumberBox->selectAll();
  adjustSize();
  // Window-modal, but it returns at once, so the focus can be set after it.
  open();
  lineNumberBox->setFocus();
}

void GoToLineDialog::onOk() {
  // Takes in digits typed but not yet made the box's value. The dialog then closes only if the
  // component could go to that line; otherwise it stays open for another number.
  lineNumberBox->interpretText();
  if (editor_.GoToLine(lineNumberBox->value())) accept();
}

}  // namespace tagwright::documents
