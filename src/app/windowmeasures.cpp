/*
 * Applies twips read from storage to the main window and reports them back. Each setter records
 * the twips together with the pixels they produced, so current() can return the same twips while
 * those pixels are unchanged. A size is an outer size. Before the window manager has framed the
 * window, its frame extra is zero, so the size is remembered in m_requestedOuter and
 * honourRequestedSize later subtracts the real frame. placeOnAScreen checks a title-bar strip
 * against every screen and moves the window to the design place only when no screen holds that
 * strip.
 */
#include "windowmeasures.h"

#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ruko {

double Measure::twipsFor(int current) const
{
    // For example, if 6624 twips gave 442 pixels and the window is still 442 pixels, 6624 is
    // returned rather than a re-converted, rounded value.
    return known && pixels == current ? twips : pixelsToTwips(current);
}

int usableExtent(double twips, int minimum)
{
    // NaN or infinity gives 0, and so the minimum. The clamp to ±1e7 twips keeps the conversion
    // and the int cast in range.
    const double px = std::isfinite(twips) ? twipsToPixels(qBound(-1e7, twips, 1e7)) : 0;
    return qMax(minimum, int(px));
}

int screenCoordinate(double twips)
{
    // The same clamp, but no minimum, since a coordinate may be negative on a screen left of or
    // above the primary one.
    return std::isfinite(twips) ? twipsToPixels(qBound(-1e7, twips, 1e7)) : 0;
}

std::optional<QPoint> placeOnScreens(const QRect &grip, const QSize &outer,
                                     const QList<QRect> &available, const QRect &primary)
{
    // Some of the window's title bar must lie on a screen, or it cannot be moved back.
    for (const QRect &area : available) {
        // Any overlap with any screen's available area counts, even a single pixel.
        if (area.intersects(grip))
            return std::nullopt;
    }
    if (available.isEmpty())
        return std::nullopt;
    // The design offset is shrunk so the outer window fits the primary area, and never goes below
    // its edge. For example, with a primary area 1000 pixels wide, a window 900 wide and a design
    // left of 230 pixels, left is min(230, 100) = 100.
    return QPoint(primary.left() +
                      qMax(0, qMin(twipsToPixels(kDesignLeft), primary.width() - outer.width())),
                  primary.top() +
                      qMax(0, qMin(twipsToPixels(kDesignTop), primary.height() - outer.height())));
}

void WindowMeasures::setOuterWidthTwips(double twips)
{
    // Neither the width nor the height goes below 120 outer pixels.
    const int outer = usableExtent(twips, 120);
    m_width = {twips, outer, true};
    m_requestedOuter.setWidth(outer);
    // Before framing, frameExtra is zero, so the client briefly gets the whole outer size;
    // honourRequestedSize corrects that later.
    m_window.resize(qMax(1, outer - frameExtra().width()), m_window.height());
}

void WindowMeasures::setOuterHeightTwips(double twips)
{
    const int outer = usableExtent(twips, 120);
    m_height = {twips, outer, true};
    m_requestedOuter.setHeight(outer);
    m_window.resize(m_window.width(), qMax(1, outer - frameExtra().height()));
}

void WindowMeasures::setTopTwips(double twips)
{
    m_top = {twips, screenCoordinate(twips), true};
    m_window.move(m_window.x(), m_top.pixels);
}

void WindowMeasures::setLeftTwips(double twips)
{
    m_left = {twips, screenCoordinate(twips), true};
    m_window.move(m_left.pixels, m_window.y());
}

bool WindowMeasures::placeOnAScreen()
{
    // A strip 32 pixels high at the stored top-left and the stored width, standing for the title
    // bar.
    const QRect grip(m_left.pixels, m_top.pixels, qMax(1, m_width.pixels), 32);
    QList<QRect> available;
    for (const QScreen *screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const std::optional<QPoint> place =
        placeOnScreens(grip, QSize(m_width.pixels, m_height.pixels), available,
                       primary ? primary->availableGeometry() : QRect());
    if (!place)
        return true;
    // Set through the twips setters, so the new place is recorded and current() reports it.
    setLeftTwips(pixelsToTwips(place->x()));
    setTopTwips(pixelsToTwips(place->y()));
    return false;
}

QSize WindowMeasures::frameExtra() const
{
    // The frame's size minus the client's size; zero until the window manager has framed the
    // window.
    return m_window.frameGeometry().size() - m_window.geometry().size();
}

void WindowMeasures::honourRequestedSize()
{
    // The frame is known only once the window manager has framed the window.
    if (!m_requestedOuter.isValid() || frameExtra().isNull())
        return;
    const QSize target = m_requestedOuter - frameExtra();
    // Cleared, so the requested size is applied only once and later user resizes are kept.
    m_requestedOuter = QSize();
    m_window.resize(target);
}

OuterTwips WindowMeasures::current() const
{
    const QWidget &w = m_window;
    // A minimised or maximised window is stored with its normal measures.
    const QRect normal =
        w.isMaximized() || w.isMinimized() || w.isFullScreen() ? w.normalGeometry() : w.geometry();
    const QSize extra = frameExtra();
    // Distance from the frame's corner to the client's corner; subtracting it gives the frame's
    // outer top-left.
    const QPoint offset = w.geometry().topLeft() - w.frameGeometry().topLeft();
    OuterTwips t;
    t.width = m_width.twipsFor(normal.width() + extra.width());
    t.height = m_height.twipsFor(normal.height() + extra.height());
    t.top = m_top.twipsFor(normal.top() - offset.y());
    t.left = m_left.twipsFor(normal.left() - offset.x());
    return t;
}

} // namespace ruko
