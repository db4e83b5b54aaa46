#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tagwright::platform {

// Every measure of the windows' design is in twips (1440 per inch). These convert at the edge,
// from the primary screen's logical DPI: 15 twips per pixel at 96 DPI.
double twipsPerPixelX();
double twipsPerPixelY();

int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
double pixelsToTwipsX(int pixels);
double pixelsToTwipsY(int pixels);

QSize twipsToPixels(double width, double height);
QPoint twipsToPixelsPoint(double left, double top);
QRect twipsToPixelsRect(double left, double top, double width, double height);

}  // namespace tagwright::platform
