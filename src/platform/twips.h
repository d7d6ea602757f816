#pragma once

namespace ruko {

// Window measures are kept in twips (1/1440 inch); widgets want pixels.
constexpr double kTwipsPerInch = 1440.0;

double screenDpi();
int twipsToPixels(double twips, double dpi);
int twipsToPixels(double twips);
double pixelsToTwips(int pixels, double dpi);
double pixelsToTwips(int pixels);

} // namespace ruko
