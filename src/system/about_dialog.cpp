/*
 * Builds the About window from fixed positions in twips and shows it without blocking. The
 * constructor creates every label, the frame and the button once, with the two licence values left
 * empty. showModeless then places the window on its first call and only brings it forward on later
 * ones. OK hides the window, so its texts and position last until the next showing.
 */
#include "system/about_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/app_info.h"
#include "platform/twips.h"

namespace tagwright::system {

using platform::twipsToPixelsRect;

namespace {

constexpr int kIconPixels = 32;

// The name becomes the object name, by which the widget can be looked up; the geometry is in
// pixels relative to the parent.
QLabel* newLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  // Registry values are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(geometry);
  label->setText(text);
  return label;
}

}  // namespace

// With CustomizeWindowHint the window gets only the decorations asked for, here a title and no
// close button.
AboutDialog::AboutDialog()
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About "));
  setModal(false);
  // Set on the dialog before the children exist; they inherit it, so no label sets a font of its
  // own.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8);
  setFont(font);
  resize(platform::twipsToPixels(kWidthTwips, kHeightTwips));

  image_ = newLabel(this, "Image1", QString(), twipsToPixelsRect(120, 120, 480, 480));
  // The picture is asked for at a fixed 32 pixels, while its label scales with the DPI: 480 twips
  // are 32 pixels only at 96 DPI.
  image_->setPixmap(
      QIcon(QStringLiteral(":/icons/tagwright.svg")).pixmap(QSize(kIconPixels, kIconPixels)));

  description_ = newLabel(this, "Label1",
                     QStringLiteral("Tagwright features color syntax highlighting, a built in web "
                                    "browser, can open and save files, as well as access the "
                                    "internet directly."),
                     twipsToPixelsRect(720, 120, 4935, 735));
  description_->setWordWrap(true);

  versionLabel_ =
      newLabel(this, "Label2", QStringLiteral("Version:"), twipsToPixelsRect(120, 1080, 735, 255));
  version_ =
      newLabel(this, "lblVersion",
               QStringLiteral("%1.%2").arg(platform::kVersionMajor).arg(platform::kVersionMinor),
               twipsToPixelsRect(960, 1080, 1215, 255));

  licenceFrame_ = new QGroupBox(QStringLiteral("Licensed to:"), this);
  licenceFrame_->setObjectName(QStringLiteral("Frame1"));
  licenceFrame_->setGeometry(twipsToPixelsRect(120, 1560, 5655, 1575));
  nameLabel_ = newLabel(licenceFrame_, "Label3", QStringLiteral("Name:"),
                        twipsToPixelsRect(240, 360, 1095, 255));
  // The values sit in a plain layer over the frame: a label right in a frame with nothing to
  // say would be read out with the frame's title ("Licensed to:") instead of as empty.
  auto* values = new QWidget(licenceFrame_);
  // The layer covers the frame from its top left corner, so positions in it equal positions in the
  // frame and each value lines up with its caption: both name labels are at 360 twips from the
  // top. It takes the frame's size once, so the frame's geometry must be set before this.
  values->setGeometry(0, 0, licenceFrame_->width(), licenceFrame_->height());
  ownerName_ = newLabel(values, "lblName", QString(), twipsToPixelsRect(1440, 360, 4095, 255));
  // The caption has another parent, so the value itself carries the text that says what it is.
  ownerName_->setAccessibleDescription(QStringLiteral("Name"));
  organisationLabel_ = newLabel(licenceFrame_, "Label4", QStringLiteral("Organization:"),
                     twipsToPixelsRect(240, 720, 1095, 255));
  organisation_ = newLabel(values, "lblOrg", QString(), twipsToPixelsRect(1440, 720, 4095, 255));
  organisation_->setAccessibleDescription(QStringLiteral("Organization"));

  okButton_ = new QPushButton(QStringLiteral("&OK"), this);
  okButton_->setObjectName(QStringLiteral("Command1"));
  okButton_->setGeometry(twipsToPixelsRect(4560, 3480, 1215, 495));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &AboutDialog::onOk);
}

void AboutDialog::showModeless() {
  // placed_ is set even when there is no screen to centre on, so the window is positioned at most
  // once and later calls leave it where the user moved it.
  if (!placed_) {
    placed_ = true;
    // Subtracting half the window's own size turns the screen's centre into a top left corner; the
    // available geometry leaves out panels and docks.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  activateWindow();
  // Focus returns to OK at each showing, wherever it was when the window was hidden.
  okButton_->setFocus();
}

void AboutDialog::onOk() { hide(); }

void AboutDialog::keyPressEvent(QKeyEvent* event) {
  // There is no Cancel button, so Escape does nothing; Enter still presses OK.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Returning before the base class matters: QDialog would take Escape as a rejection and close
    // the window.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tagwright::system
