#pragma once

#include <QFrame>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tagwright::browser {

// A strip across the top of a page, as browsers show a tab's questions inside the tab: what a
// page's script asks (alert, confirm, prompt), the offer to stop a page that does not answer,
// and short notices. It blocks nothing else: the program's menus and other windows stay
// usable while it waits. One thing at a time; a new one takes the place of the last.
class InfoBar final : public QFrame {
  Q_OBJECT

 public:
  enum class Kind { None, Alert, Confirm, Prompt, Unresponsive, Notice };

  static constexpr const char* kStopDialogs = "Prevent this page from creating additional dialogs";
  static constexpr const char* kUnresponsive = "This page is not responding.";
  static constexpr const char* kStopPage = "Stop Page";
  static constexpr const char* kWait = "Wait";

  explicit InfoBar(QWidget* parent);

  // A question of the page's script. A prompt's line starts with its default text. From the
  // page's second question on, the user may also stop its further questions.
  void askPage(Kind kind, const QString& text, const QString& input, bool offerToStop);
  // Offers to stop a page whose renderer does not answer.
  void askUnresponsive();
  void showNotice(const QString& text);
  // Takes down what is shown; a question counts as cancelled.
  void dismiss();

  Kind kind() const { return kind_; }
  QString text() const;
  QString inputText() const;
  bool stopRequested() const;

  QPushButton* acceptButton() const { return accept_; }
  QPushButton* rejectButton() const { return reject_; }
  QCheckBox* stopBox() const { return stop_; }
  QLineEdit* input() const { return input_; }

  // Keeps the strip along the top of its parent.
  void place();

 signals:
  // The user's answer to what was shown (true for OK or Stop Page), or false when it was
  // dismissed or something else took its place.
  void answered(tagwright::browser::InfoBar::Kind kind, bool accepted);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void present(Kind kind, const QString& text, const QString& acceptText,
               const QString& rejectText);
  void finish(bool accepted);

  Kind kind_ = Kind::None;
  bool offeredStop_ = false;
  QLabel* text_;
  QLineEdit* input_;
  QCheckBox* stop_;
  QPushButton* accept_;
  QPushButton* reject_;
};

}  // namespace tagwright::browser
