/*
 * Builds the fixed-size applet-size window: two labelled line edits above one button, each placed
 * in twips, with an icon painted in code. The widgets are reached through accessors. Text2 sits on
 * the first row with Label1_0, Text3 on the second with Label1_1, and Command1 spans the bottom.
 * The form connects nothing itself.
 */
#include "form4.h"

#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace ruko {

namespace {

// Each of the four twips values is converted on its own.
void placeTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

// A small ruler with a double arrow: the window's own icon.
QIcon sizeIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x40, 0x90), 2));
    p.setBrush(QColor(0xf0, 0xe0, 0x90));
    // The ruler's body, with tick marks every 5 pixels at x = 7, 12, 17, 22 and 27.
    p.drawRect(3, 18, 26, 10);
    for (int x = 7; x < 28; x += 5)
        p.drawLine(x, 18, x, 22);
    // A horizontal line with a two-stroke arrowhead at each end.
    p.drawLine(4, 9, 28, 9);
    p.drawLine(4, 9, 9, 5);
    p.drawLine(4, 9, 9, 13);
    p.drawLine(28, 9, 23, 5);
    p.drawLine(28, 9, 23, 13);
    return QIcon(pixmap);
}

} // namespace

Form4::Form4(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("アプレットサイズの変更"));
    setWindowIcon(sizeIcon());
    setFixedSize(twipsToPixels(2364), twipsToPixels(1248));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(10.2);
    setFont(font);

    // Index 0 is the top row ("Height") and index 1 the second row ("Width"), as Label1(index)
    // returns them.
    m_label1[0] = new QLabel(QStringLiteral("Height"), this);
    m_label1[0]->setObjectName(QStringLiteral("Label1_0"));
    placeTwips(m_label1[0], 120, 120, 732, 252);
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    placeTwips(m_text2, 840, 120, 1452, 300);
    m_label1[1] = new QLabel(QStringLiteral("Width"), this);
    m_label1[1]->setObjectName(QStringLiteral("Label1_1"));
    placeTwips(m_label1[1], 120, 480, 732, 252);
    m_text3 = new QLineEdit(this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    placeTwips(m_text3, 840, 480, 1452, 300);
    m_command1 = new QPushButton(QStringLiteral("変　　更"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(m_command1, 120, 840, 2172, 372);
    // Enter and Esc in the boxes must not press it.
    m_command1->setAutoDefault(false);
    m_command1->setDefault(false);
}

} // namespace ruko
