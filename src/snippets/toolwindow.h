#pragma once

class QWidget;

namespace ruko {

// The frame and font that the palette and the snippet editor share: a small tool
// window that cannot be resized, without minimise or maximise button, at a place and
// inner size given in twips; its texts use "ＭＳ Ｐゴシック" at 10.2 points.
void setUpToolWindow(QWidget *window, double left, double top, double innerWidth,
                     double innerHeight);

// A control's place and size given in twips.
void placeTwips(QWidget *control, double left, double top, double width, double height);

} // namespace ruko
