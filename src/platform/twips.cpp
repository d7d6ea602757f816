/*
 * Converts between twips and pixels at a given dots per inch; by default that is the primary
 * screen's logical DPI, or 96 when there is no screen.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace ruko {

double screenDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInch();
    return 96.0;
}

int twipsToPixels(double twips, double dpi)
{
    // Example: 1440 twips at 96 dpi is 96 pixels; halves round away from zero.
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int twipsToPixels(double twips)
{
    return twipsToPixels(twips, screenDpi());
}

double pixelsToTwips(int pixels, double dpi)
{
    return std::round(pixels * kTwipsPerInch / dpi);
}

double pixelsToTwips(int pixels)
{
    return pixelsToTwips(pixels, screenDpi());
}

} // namespace ruko
