#pragma once

#include <QtGlobal>
#include <optional>

namespace ruko {

// Design appearance of the editor: green text on white, "System" at 13.2 points.
constexpr qint32 kDesignForeColor = 0x0000FF00;
constexpr qint32 kDesignBackColor = 0x00FFFFFF;
constexpr float kDesignFontSize = 13.2f;

// Heights, in twips, that the editor leaves for the toolbar, the status bar and a margin.
constexpr double kToolbarTwips = 336;
constexpr double kStatusBarTwips = 252;
constexpr double kLayoutMarginTwips = 40;
constexpr double kText1TopTwips = 360;

struct Text1Size
{
    std::optional<double> width;  // unset: keep the width
    std::optional<double> height; // unset: keep the height
};

// The editor follows the window's inner area; a height that would be negative is left alone.
inline Text1Size layoutText1(double innerWidth, double innerHeight)
{
    Text1Size size;
    if (innerWidth >= 0)
        size.width = innerWidth;
    const double h = innerHeight - kToolbarTwips - kStatusBarTwips - kLayoutMarginTwips;
    if (h >= 0)
        size.height = h;
    return size;
}

} // namespace ruko
