#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tagwright::system {

// The About dialog: the application icon, what the program does, and the name and
// organisation the system is registered to. It is a window of its own, with no owner; once
// created it lives, shown or hidden, until the program ends, and OK only hides it.
class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr double kWidthTwips = 5880;
  static constexpr double kHeightTwips = 4095;
  // Where the two registered values are read.
  static constexpr const char* kRegisteredKeyPath =
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
  static constexpr const char* kOwnerValue = "RegisteredOwner";
  static constexpr const char* kOrganizationValue = "RegisteredOrganization";

  AboutDialog();

  QLabel* image() const { return image_; }
  QLabel* description() const { return description_; }
  QLabel* versionLabel() const { return versionLabel_; }
  QLabel* version() const { return version_; }
  QGroupBox* licenceFrame() const { return licenceFrame_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* ownerName() const { return ownerName_; }
  QLabel* organisationLabel() const { return organisationLabel_; }
  QLabel* organisation() const { return organisation_; }
  QPushButton* okButton() const { return okButton_; }

  // Shows the dialog without blocking anything: centred on the screen the first time, where
  // it was left every later time.
  void showModeless();

  // OK: hides the dialog, keeping its texts and its place.
  void onOk();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* image_;
  QLabel* description_;
  QLabel* versionLabel_;
  QLabel* version_;
  QGroupBox* licenceFrame_;
  QLabel* nameLabel_;
  QLabel* ownerName_;
  QLabel* organisationLabel_;
  QLabel* organisation_;
  QPushButton* okButton_;
  bool placed_ = false;
};

}  // namespace tagwright::system
