/*
 * Converts twip measures to pixels to set up the shared tool-window frame and to place its
 * controls.
 */
#include "toolwindow.h"

#include "platform/twips.h"

#include <QFont>
#include <QWidget>

namespace ruko {

void setUpToolWindow(QWidget *window, double left, double top, double innerWidth,
                     double innerHeight)
{
    // The customise hint with only the title and close hints leaves out the minimise and maximise
    // buttons; the fixed size set below keeps the window from being resized.
    window->setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(10.2);
    window->setFont(font);
    window->setFixedSize(twipsToPixels(innerWidth), twipsToPixels(innerHeight));
    window->move(twipsToPixels(left), twipsToPixels(top));
}

void placeTwips(QWidget *control, double left, double top, double width, double height)
{
    control->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                         twipsToPixels(height));
}

} // namespace ruko
