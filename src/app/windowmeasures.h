#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace ruko {

// Design geometry of the main window, in twips.
constexpr double kDesignLeft = 3444;
constexpr double kDesignTop = 900;
constexpr double kDesignWidth = 6624;
constexpr double kDesignHeight = 4968;

// A measure in twips and the pixels it gave: while the window keeps those pixels,
// the twips are written back as they were read, so nothing drifts by rounding.
struct Measure
{
    double twips = 0;
    int pixels = 0;
    bool known = false;
    double twipsFor(int current) const;
};

// A stored measure too small for a usable window (or no number at all) gives way.
int usableExtent(double twips, int minimum);
int screenCoordinate(double twips);

// Where a window goes whose title bar strip `grip` lies on none of the screens'
// available areas: inside the primary area, at the design place where it fits.
// Nothing when some of the strip lies on a screen, or when there is no screen.
std::optional<QPoint> placeOnScreens(const QRect &grip, const QSize &outer,
                                     const QList<QRect> &available, const QRect &primary);

// The stored measures of a window, frame included: its normal geometry, the frame's
// extra size and the offset of the client area inside the frame.
struct OuterTwips
{
    double width = 0, height = 0, top = 0, left = 0;
};

// The main window's outer size and place in twips, kept as set, and applied once
// the window manager's frame is known.
class WindowMeasures
{
public:
    explicit WindowMeasures(QWidget &window) : m_window(window) {}

    void setOuterWidthTwips(double twips);
    void setOuterHeightTwips(double twips);
    void setTopTwips(double twips);
    void setLeftTwips(double twips);
    // Moves the window back onto a screen; false when it had to.
    bool placeOnAScreen();
    // After a move or a resize: the size asked for before the frame was known.
    void honourRequestedSize();
    // What st.dat receives: a minimised or maximised window gives its normal measures.
    OuterTwips current() const;

private:
    QSize frameExtra() const;

    QWidget &m_window;
    // Outer size asked for before the window manager's frame was known.
    QSize m_requestedOuter;
    Measure m_width, m_height, m_top, m_left;
};

} // namespace ruko
