/*
 * Builds a fixed-size, frameless window with an icon and two labels, centred on the primary
 * screen, and starts its timer during construction. The timeout goes through the ordinary close
 * path, so closing early and timing out both end in closeEvent, which announces the end through
 * the closed signal.
 */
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

using platform::twipsToPixels;
using platform::twipsToPixelsRect;

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      image_(new QLabel(this)),
      appName_(new QLabel(this)),
      description_(new QLabel(this)) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QString());
  setFixedSize(twipsToPixels(7080, 4395));

  image_->setObjectName(QStringLiteral("Image1"));
  image_->setGeometry(twipsToPixelsRect(2400, 120, 1680, 1680));
  image_->setScaledContents(true);
  // Rendered at the label's size, so the geometry has to be set first.
  image_->setPixmap(QIcon(QStringLiteral(":/icons/tagwright.svg")).pixmap(image_->size()));

  appName_->setObjectName(QStringLiteral("lblAppName"));
  appName_->setGeometry(twipsToPixelsRect(120, 2040, 6735, 855));
  QFont nameFont(QStringLiteral("MS Sans Serif"));
  nameFont.setPointSizeF(24);
  nameFont.setBold(true);
  appName_->setFont(nameFont);
  appName_->setAlignment(Qt::AlignCenter);

  description_->setObjectName(QStringLiteral("Label1"));
  description_->setGeometry(twipsToPixelsRect(120, 3000, 6855, 375));
  QFont noteFont(QStringLiteral("MS Sans Serif"));
  noteFont.setPointSizeF(9.75);
  noteFont.setBold(true);
  description_->setFont(noteFont);
  description_->setAlignment(Qt::AlignCenter);
  description_->setText(QStringLiteral("Designed for Microsoft Windows 98 and higher"));

  // Load: the name label, then the timer runs from now on.
  appName_->setText(platform::appTitleWithVersion());

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The window's own rect starts at 0,0, so its centre is the offset to subtract: a 1920-pixel
    // area and a 400-pixel window give 959 - 199 = 760.
    move(area.center() - rect().center());
  }

  closeTimer_.setInterval(kUnloadIntervalMs);
  connect(&closeTimer_, &QTimer::timeout, this, &SplashWindow::onCloseTimer);
  closeTimer_.start();
}

void SplashWindow::onCloseTimer() {
  // The timer repeats unless stopped.
  closeTimer_.stop();
  close();
}

void SplashWindow::closeEvent(QCloseEvent* event) {
  closeTimer_.stop();
  event->accept();
  if (!closedOnce_) {
    // Set before the signal goes out, so a further close event, even one caused by a receiver,
    // does not announce the end twice.
    closedOnce_ = true;
    emit closed();
  }
}

void SplashWindow::paintEvent(QPaintEvent*) {
  // The fixed single border of a window without a title bar.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline reaches one pixel past the rectangle's width and height; without the
  // shrink, the right and bottom edges would fall outside the window.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tagwright::app
