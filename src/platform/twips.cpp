/*
 * Converts between twips and pixels, horizontally and vertically apart, since a screen's two DPI
 * values may differ. Every conversion goes through twipsPerPixelX or twipsPerPixelY, which ask the
 * primary screen anew on each call, so no scale is cached.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tagwright::platform {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;

double logicalDpi(bool horizontal) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return kFallbackDpi;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  // A DPI of zero would make twips per pixel infinite and shrink every size to nothing.
  return dpi > 0 ? dpi : kFallbackDpi;
}

int roundToInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

double twipsPerPixelX() { return kTwipsPerInch / logicalDpi(true); }
double twipsPerPixelY() { return kTwipsPerInch / logicalDpi(false); }

int twipsToPixelsX(double twips) { return roundToInt(twips / twipsPerPixelX()); }
int twipsToPixelsY(double twips) { return roundToInt(twips / twipsPerPixelY()); }
double pixelsToTwipsX(int pixels) { return pixels * twipsPerPixelX(); }
double pixelsToTwipsY(int pixels) { return pixels * twipsPerPixelY(); }

QSize twipsToPixels(double width, double height) {
  return {twipsToPixelsX(width), twipsToPixelsY(height)};
}

QPoint twipsToPixelsPoint(double left, double top) {
  return {twipsToPixelsX(left), twipsToPixelsY(top)};
}

// Position and size are rounded separately: at 96 DPI, left 8 and width 8 give 1 + 1 pixels,
// though 16 twips alone give 1.
QRect twipsToPixelsRect(double left, double top, double width, double height) {
  return {twipsToPixelsPoint(left, top), twipsToPixels(width, height)};
}

}  // namespace tagwright::platform
