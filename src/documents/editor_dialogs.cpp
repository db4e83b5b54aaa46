/*
 * Builds the find/replace and go-to-line dialogs of an editor and turns their button clicks into
 * calls on it. Open has to run each time a dialog is shown: it fills the fields from the editor's
 * selection, last search or cursor before the user sees them. In the find dialog each search
 * button packs the fields into one SearchRequest, hands it to the editor and reports the outcome
 * in the status label. The go-to-line dialog fixes its range in Open and closes only once the
 * editor has taken the line.
 */
#include "documents/editor_dialogs.h"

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

#include "documents/editor_component.h"

namespace tagwright::documents {
namespace {

// Returns the widget it was given, so that creating, naming and storing a control fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// The editor is the Qt parent, so the dialog is deleted with it at the latest and editor_ needs no
// check before use.
FindReplaceDialog::FindReplaceDialog(EditorComponent& editor)
    : QDialog(&editor), editor_(editor) {
  setObjectName(QStringLiteral("frmFindReplace"));
  // The text can be edited and the selection moved while the dialog is up, so each click has to
  // ask the editor afresh.
  setModal(false);

  txtFindWhat = Named(new QLineEdit(this), "txtFindWhat");
  txtReplaceWith = Named(new QLineEdit(this), "txtReplaceWith");
  auto* lblFindWhat = new QLabel(QStringLiteral("Fi&nd what:"), this);
  // The buddy makes the label's Alt key put the focus in the field. The Alt letters in this dialog
  // are all different; Close has none, as C belongs to "Match case".
  lblFindWhat->setBuddy(txtFindWhat);
  lblReplaceWith = Named(new QLabel(QStringLiteral("Re&place with:"), this), "lblReplaceWith");
  lblReplaceWith->setBuddy(txtReplaceWith);

  chkMatchCase = Named(new QCheckBox(QStringLiteral("Match &case"), this), "chkMatchCase");
  chkWholeWord = Named(new QCheckBox(QStringLiteral("Match &whole word only"), this),
                       "chkWholeWord");
  chkRegularExpression =
      Named(new QCheckBox(QStringLiteral("Regular e&xpression"), this), "chkRegularExpression");
  chkWrapAround = Named(new QCheckBox(QStringLiteral("Wrap ar&ound"), this), "chkWrapAround");
  chkWrapAround->setChecked(true);

  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  // Radio buttons with the same parent exclude each other. Both belong to the group box, so
  // exactly one is on, and Request needs to read only optUp.
  optUp = Named(new QRadioButton(QStringLiteral("&Up"), direction), "optUp");
  optDown = Named(new QRadioButton(QStringLiteral("&Down"), direction), "optDown");
  optDown->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(optUp);
  directionLayout->addWidget(optDown);

  cmdFindNext = Named(new QPushButton(QStringLiteral("&Find Next"), this), "cmdFindNext");
  cmdReplace = Named(new QPushButton(QStringLiteral("&Replace"), this), "cmdReplace");
  cmdReplaceAll = Named(new QPushButton(QStringLiteral("Replace &All"), this), "cmdReplaceAll");
  cmdClose = Named(new QPushButton(QStringLiteral("Close"), this), "cmdClose");
  // Enter in either text field then clicks Find Next.
  cmdFindNext->setDefault(true);
  lblStatus = Named(new QLabel(this), "lblStatus");

  auto* fields = new QGridLayout;
  fields->addWidget(lblFindWhat, 0, 0);
  fields->addWidget(txtFindWhat, 0, 1);
  fields->addWidget(lblReplaceWith, 1, 0);
  fields->addWidget(txtReplaceWith, 1, 1);
  auto* options = new QVBoxLayout;
  options->addWidget(chkMatchCase);
  options->addWidget(chkWholeWord);
  options->addWidget(chkRegularExpression);
  options->addWidget(chkWrapAround);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addLayout(options);
  optionsRow->addWidget(direction, 0, Qt::AlignTop);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(optionsRow);
  left->addWidget(lblStatus);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(cmdFindNext);
  buttons->addWidget(cmdReplace);
  buttons->addWidget(cmdReplaceAll);
  buttons->addWidget(cmdClose);
  // Takes up the spare height, so the buttons stay together at the top.
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);

  connect(cmdFindNext, &QPushButton::clicked, this, &FindReplaceDialog::cmdFindNext_Click);
  connect(cmdReplace, &QPushButton::clicked, this, &FindReplaceDialog::cmdReplace_Click);
  connect(cmdReplaceAll, &QPushButton::clicked, this, &FindReplaceDialog::cmdReplaceAll_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
  // textChanged also fires for setText, so text put in by Open updates the buttons just as typing
  // does.
  connect(txtFindWhat, &QLineEdit::textChanged, this, &FindReplaceDialog::UpdateButtons);
  // No signal has fired for the field that starts out empty, so the first state is set by hand:
  // all three search buttons disabled.
  UpdateButtons();
}

// One dialog serves both commands; replace only decides whether the four replace controls show.
// The options and the replacement text stay as the user last left them.
void FindReplaceDialog::Open(bool replace) {
  replace_ = replace;
  setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  lblReplaceWith->setVisible(replace);
  txtReplaceWith->setVisible(replace);
  cmdReplace->setVisible(replace);
  cmdReplaceAll->setVisible(replace);
  // A selection within one line is what the user wants to look for.
  const QString selected = editor_.selectedText();
  // With "foo" selected the field becomes "foo". With no selection, or one over several lines,
  // earlier text stays, and the editor's last search is used only if the field is empty.
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
      !selected.contains(QLatin1Char('\r')))
    txtFindWhat->setText(selected);
  else if (txtFindWhat->text().isEmpty() && editor_.LastSearch())
    txtFindWhat->setText(editor_.LastSearch()->text);
  lblStatus->clear();
  UpdateButtons();
  // Hidden controls take no room in the layout, so the size is worked out again after they are
  // switched.
  adjustSize();
  show();
  // If the dialog was already open, show() changes nothing; these two calls bring it to the front.
  raise();
  activateWindow();
  txtFindWhat->setFocus();
  // The old text is selected whole, so that typing replaces it.
  txtFindWhat->selectAll();
}

SearchRequest FindReplaceDialog::Request() const {
  SearchRequest request;
  request.text = txtFindWhat->text();
  request.matchCase = chkMatchCase->isChecked();
  request.wholeWord = chkWholeWord->isChecked();
  request.regularExpression = chkRegularExpression->isChecked();
  request.wrap = chkWrapAround->isChecked();
  request.forward = !optUp->isChecked();
  return request;
}

// The click handlers don't test for an empty search text; they rely on the buttons being disabled
// then. An empty replacement is allowed.
void FindReplaceDialog::UpdateButtons() {
  const bool any = !txtFindWhat->text().isEmpty();
  cmdFindNext->setEnabled(any);
  cmdReplace->setEnabled(any);
  cmdReplaceAll->setEnabled(any);
}

void FindReplaceDialog::NotFound() {
  // The search text goes in with a single arg() call, so a "%1" typed by the user is shown as it
  // is.
  lblStatus->setText(QStringLiteral("Cannot find \u201C%1\u201D.").arg(txtFindWhat->text()));
  QApplication::beep();
}

void FindReplaceDialog::cmdFindNext_Click() {
  lblStatus->clear();
  if (!editor_.Find(Request())) NotFound();
}

void FindReplaceDialog::cmdReplace_Click() {
  lblStatus->clear();
  // Taken once, so that the test of the selection and the search after it use the same options.
  const SearchRequest request = Request();
  if (editor_.ReplaceSelection(request, txtReplaceWith->text())) return;
  // Nothing was selected that matches: the first click finds, the next replaces.
  if (!editor_.Find(request)) NotFound();
}

void FindReplaceDialog::cmdReplaceAll_Click() {
  // The status isn't cleared first, because both outcomes below set it.
  const int count = editor_.ReplaceAll(Request(), txtReplaceWith->text());
  if (count == 0) {
    NotFound();
    return;
  }
  lblStatus->setText(count == 1 ? QStringLiteral("1 occurrence replaced.")
                                : QStringLiteral("%1 occurrences replaced.").arg(count));
}

GoToLineDialog::GoToLineDialog(EditorComponent& editor) : QDialog(&editor), editor_(editor) {
  setObjectName(QStringLiteral("frmGoToLine"));
  setWindowTitle(QStringLiteral("Go To Line"));
  // The label stays empty until Open, which knows the number of lines.
  lblLineNumber = Named(new QLabel(this), "lblLineNumber");
  spnLineNumber = Named(new QSpinBox(this), "spnLineNumber");
  lblLineNumber->setBuddy(spnLineNumber);
  cmdOK = Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
  cmdCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
  cmdOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblLineNumber);
  layout->addWidget(spnLineNumber);
  layout->addLayout(buttons);
  connect(cmdOK, &QPushButton::clicked, this, &GoToLineDialog::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void GoToLineDialog::Open() {
  // At least 1, so that the range below is never upside down, even if the editor reports no lines.
  const int lines = qMax(1, editor_.lines());
  int line = 0, index = 0;
  editor_.getCursorPosition(&line, &index);
  lblLineNumber->setText(QStringLiteral("&Line number (1 - %1):").arg(lines));
  // The spin box keeps the number within the lines there are.
  spnLineNumber->setRange(1, lines);
  spnLineNumber->setValue(line + 1);
  spnLineNumber->selectAll();
  adjustSize();
  // This is QDialog::open, not a call back into Open: it shows the dialog modal to its window and
  // returns at once.
  open();
  spnLineNumber->setFocus();
}

void GoToLineDialog::cmdOK_Click() {
  // Takes over a number that is typed but not yet committed as the value. If the editor refuses
  // the line, the dialog stays open for another try.
  spnLineNumber->interpretText();
  if (editor_.GoToLine(spnLineNumber->value())) accept();
}

}  // namespace tagwright::documents
