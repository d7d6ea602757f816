#include "syntaxpalette.h"

#include <QtMath>
#include <cmath>

namespace ruko {

namespace {

constexpr double kMinContrast = 4.5;

double channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double hueDistance(double a, double b)
{
    const double d = qAbs(a - b);
    return qMin(d, 360.0 - d);
}

// The hue at the text colour's lightness, moved away from the background until it
// reads; black or white (one of them always reaches 4.58:1) if the hue never does.
QColor readable(double hue, double saturation, const QColor &text, const QColor &back)
{
    const bool darker = contrastRatio(Qt::black, back) >= contrastRatio(Qt::white, back);
    double lightness = qBound(0.25, text.lightnessF(), 0.75);
    for (int step = 0; step <= 40; ++step) {
        const QColor c = QColor::fromHslF(float(hue / 360.0), float(saturation), float(lightness));
        if (contrastRatio(c, back) >= kMinContrast)
            return c;
        lightness = darker ? qMax(0.0, lightness - 0.025) : qMin(1.0, lightness + 0.025);
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

std::array<QColor, 6> syntaxPalette(const QColor &text, const QColor &back)
{
    using javalex::Kind;
    // Blue keywords, red literals, purple numbers, brown annotations; a class whose hue
    // is the text's own turns half round so that it still stands out from plain text.
    const double textHue = text.hslHueF() < 0 ? -1000.0 : text.hslHueF() * 360.0;
    const bool textHasHue = text.hslSaturationF() > 0.25 && text.hslHueF() >= 0;
    auto hueFor = [&](double hue) {
        return textHasHue && hueDistance(hue, textHue) < 35 ? std::fmod(hue + 180.0, 360.0) : hue;
    };
    std::array<QColor, 6> palette;
    palette[size_t(Kind::Plain)] = text;
    palette[size_t(Kind::Keyword)] = readable(hueFor(225), 0.85, text, back);
    palette[size_t(Kind::Literal)] = readable(hueFor(0), 0.75, text, back);
    palette[size_t(Kind::Number)] = readable(hueFor(285), 0.7, text, back);
    palette[size_t(Kind::Annotation)] = readable(hueFor(35), 0.8, text, back);
    // Comments green, or grey where the text itself is green.
    const bool greenText = hueFor(120) != 120;
    palette[size_t(Kind::Comment)] = readable(120, greenText ? 0.0 : 0.5, text, back);
    return palette;
}

} // namespace ruko
