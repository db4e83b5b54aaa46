#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tagwright::platform {

// Every measure of the windows' design is in twips (1440 per inch). These convert at the edge,
// from the primary screen's logical DPI: 15 twips per pixel at 96 DPI.
double TwipsPerPixelX();
double TwipsPerPixelY();

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(int pixels);
double PixelsToTwipsY(int pixels);

QSize TwipsToPixels(double width, double height);
QPoint TwipsToPixelsPoint(double left, double top);
QRect TwipsToPixelsRect(double left, double top, double width, double height);

}  // namespace tagwright::platform
