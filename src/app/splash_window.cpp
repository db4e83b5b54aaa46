#include "app/splash_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "platform/app_info.h"
#include "platform/twips.h"

namespace tagwright::app {

using platform::TwipsToPixels;
using platform::TwipsToPixelsRect;

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      image1_(new QLabel(this)),
      lblAppName_(new QLabel(this)),
      label1_(new QLabel(this)) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QString());
  setFixedSize(TwipsToPixels(7080, 4395));

  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setGeometry(TwipsToPixelsRect(2400, 120, 1680, 1680));
  image1_->setScaledContents(true);
  image1_->setPixmap(QIcon(QStringLiteral(":/icons/tagwright.svg")).pixmap(image1_->size()));

  lblAppName_->setObjectName(QStringLiteral("lblAppName"));
  lblAppName_->setGeometry(TwipsToPixelsRect(120, 2040, 6735, 855));
  QFont nameFont(QStringLiteral("MS Sans Serif"));
  nameFont.setPointSizeF(24);
  nameFont.setBold(true);
  lblAppName_->setFont(nameFont);
  lblAppName_->setAlignment(Qt::AlignCenter);

  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setGeometry(TwipsToPixelsRect(120, 3000, 6855, 375));
  QFont noteFont(QStringLiteral("MS Sans Serif"));
  noteFont.setPointSizeF(9.75);
  noteFont.setBold(true);
  label1_->setFont(noteFont);
  label1_->setAlignment(Qt::AlignCenter);
  label1_->setText(QStringLiteral("Designed for Microsoft Windows 98 and higher"));

  // Load: the name label, then the timer runs from now on.
  lblAppName_->setText(platform::AppTitleWithVersion());

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }

  timUnload_.setInterval(kUnloadIntervalMs);
  connect(&timUnload_, &QTimer::timeout, this, &frmSplash::timUnload_Timer);
  timUnload_.start();
}

void frmSplash::timUnload_Timer() {
  timUnload_.stop();
  close();
}

void frmSplash::closeEvent(QCloseEvent* event) {
  timUnload_.stop();
  event->accept();
  if (!closedOnce_) {
    closedOnce_ = true;
    emit closed();
  }
}

void frmSplash::paintEvent(QPaintEvent*) {
  // The fixed single border of a window without a title bar.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tagwright::app
