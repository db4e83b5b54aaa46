/*
 * Shows one question or notice at a time along the top of its parent and reports how it ended. The
 * three ways of asking go through present(), which resets the strip, and each ending goes through
 * finish(), which hides it and emits answered(). The current kind is the shared state: None means
 * that nothing is waiting for an answer.
 */
#include "browser/info_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tagwright::browser {

InfoBar::InfoBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("infoBar"));
  setAccessibleName(QStringLiteral("Page message"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);

  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("infoText"));
  // What a page says is shown as it is, never read as markup.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setForegroundRole(QPalette::ToolTipText);
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("infoInput"));
  stop_ = new QCheckBox(QString::fromLatin1(kStopDialogs), this);
  stop_->setObjectName(QStringLiteral("infoStop"));
  accept_ = new QPushButton(this);
  accept_->setObjectName(QStringLiteral("infoAccept"));
  reject_ = new QPushButton(this);
  reject_->setObjectName(QStringLiteral("infoReject"));
  connect(accept_, &QPushButton::clicked, this, [this] { finish(true); });
  connect(reject_, &QPushButton::clicked, this, [this] { finish(false); });
  connect(input_, &QLineEdit::returnPressed, this, [this] { finish(true); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(stop_);
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(reject_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addWidget(text_);
  layout->addWidget(input_);
  layout->addLayout(buttons);
  hide();
}

// The prompt line and the stop box are set up after present(), which hides both and clears the
// offer. For a prompt the focus then moves from OK to the line, its default text selected so that
// typing replaces it.
void InfoBar::askPage(Kind kind, const QString& text, const QString& input, bool offerToStop) {
  present(kind, text, QStringLiteral("OK"),
          kind == Kind::Alert ? QString() : QStringLiteral("Cancel"));
  input_->setVisible(kind == Kind::Prompt);
  input_->setText(input);
  stop_->setVisible(offerToStop);
  offeredStop_ = offerToStop;
  if (kind == Kind::Prompt) {
    input_->selectAll();
    input_->setFocus();
  }
}

void InfoBar::askUnresponsive() {
  present(Kind::Unresponsive, QString::fromLatin1(kUnresponsive), QString::fromLatin1(kStopPage),
          QString::fromLatin1(kWait));
}

void InfoBar::showNotice(const QString& text) {
  present(Kind::Notice, text, QString(), QStringLiteral("Close"));
}

// The old question is finished before anything is overwritten, so a receiver called directly by
// answered() can still read its input and stop box. An empty button text hides that button: an
// alert has no Cancel, a notice only Close.
void InfoBar::present(Kind kind, const QString& text, const QString& acceptText,
                      const QString& rejectText) {
  // Whatever was asked before is no longer the question.
  if (kind_ != Kind::None) finish(false);
  kind_ = kind;
  text_->setText(text);
  input_->hide();
  stop_->hide();
  stop_->setChecked(false);
  offeredStop_ = false;
  accept_->setText(acceptText);
  accept_->setVisible(!acceptText.isEmpty());
  reject_->setText(rejectText);
  reject_->setVisible(!rejectText.isEmpty());
  place();
  show();
  raise();
  // The keys go to the question, as they go to a browser's dialog; a notice leaves them be.
  if (kind != Kind::Notice) accept_->setFocus();
}

void InfoBar::dismiss() {
  if (kind_ != Kind::None) finish(false);
}

// The kind is cleared before the signal, so each question is answered once and a receiver may ask
// the next one from its slot.
void InfoBar::finish(bool accepted) {
  if (kind_ == Kind::None) return;
  const Kind kind = kind_;
  kind_ = Kind::None;
  // Read before hide(), which takes the focus away from the strip's children.
  const bool hadFocus = isAncestorOf(QApplication::focusWidget());
  hide();
  if (hadFocus && parentWidget()) parentWidget()->setFocus();
  emit answered(kind, accepted);
}

QString InfoBar::text() const { return text_->text(); }

QString InfoBar::inputText() const { return input_->text(); }

// Goes by the stored offer, not the box's visibility, because the strip is already hidden when
// answered() is emitted.
bool InfoBar::stopRequested() const { return offeredStop_ && stop_->isChecked(); }

void InfoBar::place() {
  if (!parentWidget()) return;
  const int width = parentWidget()->width();
  const int height = heightForWidth(width);
  // The wrapped text makes the height depend on the width; without a usable height for that width,
  // the size hint serves.
  setGeometry(0, 0, width, height > 0 ? height : sizeHint().height());
}

void InfoBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && kind_ != Kind::None) {
    finish(false);
    return;
  }
  // As in a dialog, Enter presses the button that has the focus, else the default one (a
  // prompt's line takes its own Enter).
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries KeypadModifier, so that one is let through; Ctrl+Enter, say, goes
  // to the base class.
  if (enter && kind_ != Kind::None && !(event->modifiers() & ~Qt::KeypadModifier)) {
    // With accept hidden, as in a notice, Enter presses Close.
    QPushButton* button = reject_->hasFocus() || !accept_->isVisible() ? reject_ : accept_;
    if (button->isVisible()) {
      button->click();
      return;
    }
  }
  QFrame::keyPressEvent(event);
}

}  // namespace tagwright::browser
