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

using platform::TwipsToPixelsRect;

namespace {

constexpr int kIconPixels = 32;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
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

frmAbout::frmAbout()
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About "));
  setModal(false);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8);
  setFont(font);
  resize(platform::TwipsToPixels(kWidthTwips, kHeightTwips));

  image1_ = NewLabel(this, "Image1", QString(), TwipsToPixelsRect(120, 120, 480, 480));
  image1_->setPixmap(
      QIcon(QStringLiteral(":/icons/tagwright.svg")).pixmap(QSize(kIconPixels, kIconPixels)));

  label1_ = NewLabel(this, "Label1",
                     QStringLiteral("Tagwright features color syntax highlighting, a built in web "
                                    "browser, can open and save files, as well as access the "
                                    "internet directly."),
                     TwipsToPixelsRect(720, 120, 4935, 735));
  label1_->setWordWrap(true);

  label2_ =
      NewLabel(this, "Label2", QStringLiteral("Version:"), TwipsToPixelsRect(120, 1080, 735, 255));
  lblVersion_ =
      NewLabel(this, "lblVersion",
               QStringLiteral("%1.%2").arg(platform::kVersionMajor).arg(platform::kVersionMinor),
               TwipsToPixelsRect(960, 1080, 1215, 255));

  frame1_ = new QGroupBox(QStringLiteral("Licensed to:"), this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  frame1_->setGeometry(TwipsToPixelsRect(120, 1560, 5655, 1575));
  label3_ =
      NewLabel(frame1_, "Label3", QStringLiteral("Name:"), TwipsToPixelsRect(240, 360, 1095, 255));
  // The values sit in a plain layer over the frame: a label right in a frame with nothing to
  // say would be read out with the frame's title ("Licensed to:") instead of as empty.
  auto* values = new QWidget(frame1_);
  values->setGeometry(0, 0, frame1_->width(), frame1_->height());
  lblName_ = NewLabel(values, "lblName", QString(), TwipsToPixelsRect(1440, 360, 4095, 255));
  lblName_->setAccessibleDescription(QStringLiteral("Name"));
  label4_ = NewLabel(frame1_, "Label4", QStringLiteral("Organization:"),
                     TwipsToPixelsRect(240, 720, 1095, 255));
  lblOrg_ = NewLabel(values, "lblOrg", QString(), TwipsToPixelsRect(1440, 720, 4095, 255));
  lblOrg_->setAccessibleDescription(QStringLiteral("Organization"));

  command1_ = new QPushButton(QStringLiteral("&OK"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(TwipsToPixelsRect(4560, 3480, 1215, 495));
  command1_->setDefault(true);
  connect(command1_, &QPushButton::clicked, this, &frmAbout::Command1_Click);
}

void frmAbout::ShowModeless() {
  if (!placed_) {
    placed_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  activateWindow();
  command1_->setFocus();
}

void frmAbout::Command1_Click() { hide(); }

void frmAbout::keyPressEvent(QKeyEvent* event) {
  // There is no Cancel button, so Escape does nothing; Enter still presses OK.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tagwright::system
