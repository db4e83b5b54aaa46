#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tagwright::platform {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;

double LogicalDpi(bool horizontal) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return kFallbackDpi;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi : kFallbackDpi;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

double TwipsPerPixelX() { return kTwipsPerInch / LogicalDpi(true); }
double TwipsPerPixelY() { return kTwipsPerInch / LogicalDpi(false); }

int TwipsToPixelsX(double twips) { return Round(twips / TwipsPerPixelX()); }
int TwipsToPixelsY(double twips) { return Round(twips / TwipsPerPixelY()); }
double PixelsToTwipsX(int pixels) { return pixels * TwipsPerPixelX(); }
double PixelsToTwipsY(int pixels) { return pixels * TwipsPerPixelY(); }

QSize TwipsToPixels(double width, double height) {
  return {TwipsToPixelsX(width), TwipsToPixelsY(height)};
}

QPoint TwipsToPixelsPoint(double left, double top) {
  return {TwipsToPixelsX(left), TwipsToPixelsY(top)};
}

QRect TwipsToPixelsRect(double left, double top, double width, double height) {
  return {TwipsToPixelsPoint(left, top), TwipsToPixels(width, height)};
}

}  // namespace tagwright::platform
