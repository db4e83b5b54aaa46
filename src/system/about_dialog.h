#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tagwright::system {

// The About dialog: the application icon, what the program does, and the name and
// organisation the system is registered to. It is a window of its own, with no owner; once
// created it lives, shown or hidden, until the program ends, and OK only hides it.
class frmAbout final : public QDialog {
  Q_OBJECT

 public:
  static constexpr double kWidthTwips = 5880;
  static constexpr double kHeightTwips = 4095;
  // Where the two registered values are read.
  static constexpr const char* kRegisteredKeyPath =
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
  static constexpr const char* kOwnerValue = "RegisteredOwner";
  static constexpr const char* kOrganizationValue = "RegisteredOrganization";

  frmAbout();

  QLabel* Image1() const { return image1_; }
  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }
  QLabel* lblVersion() const { return lblVersion_; }
  QGroupBox* Frame1() const { return frame1_; }
  QLabel* Label3() const { return label3_; }
  QLabel* lblName() const { return lblName_; }
  QLabel* Label4() const { return label4_; }
  QLabel* lblOrg() const { return lblOrg_; }
  QPushButton* Command1() const { return command1_; }

  // Shows the dialog without blocking anything: centred on the screen the first time, where
  // it was left every later time.
  void ShowModeless();

  // OK: hides the dialog, keeping its texts and its place.
  void Command1_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* image1_;
  QLabel* label1_;
  QLabel* label2_;
  QLabel* lblVersion_;
  QGroupBox* frame1_;
  QLabel* label3_;
  QLabel* lblName_;
  QLabel* label4_;
  QLabel* lblOrg_;
  QPushButton* command1_;
  bool placed_ = false;
};

}  // namespace tagwright::system
