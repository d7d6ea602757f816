/*
 * Builds the black, frameless start-up window: an image and three coloured labels on a clickable
 * frame, all placed in twips and centred on the primary screen. Three ways close it: a single-shot
 * three-second timer, a character key, or a mouse press on the frame. Each of them goes through
 * close(), so closeEvent is the one place that stops the timer and emits closed(). The m_closed
 * flag makes that happen only the first time. The window has WA_DeleteOnClose, so it deletes
 * itself once the close is accepted.
 */
#include "splash.h"

#include "application.h"
#include "platform/twips.h"
#include "version.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace ruko {

namespace {

// A frame that reports mouse presses through onClick. The labels above it pass their clicks
// through, so a press anywhere on the frame reaches it.
class ClickFrame : public QFrame
{
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    // Fires on the press of any button, not on its release; with no onClick set, the press is
    // ignored.
    void mousePressEvent(QMouseEvent *) override
    {
        if (onClick)
            onClick();
    }
};

// The label is a child of parent, moved to the given twips and sized to its own text by
// adjustSize, so callers give no width. Its colour comes from a style sheet built from
// color.name().
QLabel *makeLabel(QWidget *parent, const QString &text, double leftTwips, double topTwips,
                  double points, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->move(twipsToPixels(leftTwips), twipsToPixels(topTwips));
    label->adjustSize();
    return label;
}

} // namespace

// For example, versionText(1, 2, 3) gives "Ver. 1.2.3".
QString frmSplash::versionText(int major, int minor, int revision)
{
    return QStringLiteral("Ver. %1.%2.%3").arg(major).arg(minor).arg(revision);
}

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    initResources();
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(6468), twipsToPixels(3492));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *frame1 = new ClickFrame(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(twipsToPixels(150), twipsToPixels(180), twipsToPixels(6096),
                        twipsToPixels(3072));
    // The click goes through close(), so it reaches closeEvent like the timer does.
    frame1->onClick = [this] { close(); };

    auto *image1 = new QLabel(frame1);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setScaledContents(true);
    image1->setPixmap(QPixmap(QStringLiteral(":/images/splash.png")));
    image1->setGeometry(0, 0, twipsToPixels(6144), twipsToPixels(3072));
    // Lets presses on the image fall through to Frame1.
    image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_platform = makeLabel(frame1, QStringLiteral("Windows95,98"), 3840, 720, 15.6,
                           QColor(0x00, 0xFF, 0xFF));
    m_platform->setObjectName(QStringLiteral("lblPlatform"));
    m_platform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version =
        makeLabel(frame1, versionText(RUKO_VERSION_MAJOR, RUKO_VERSION_MINOR, RUKO_VERSION_PATCH),
                  3240, 1200, 12, Qt::white);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    QLabel *credit =
        makeLabel(frame1, QStringLiteral("© Ruko Java 開発チーム"), 3240, 1560, 9, Qt::white);
    credit->setObjectName(QStringLiteral("lblCredit"));
    // Without this, a click on a label's text would not reach Frame1's onClick.
    for (QLabel *label : {m_platform, m_version, credit})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Puts the window's centre on the centre of the screen's available area. With no primary
    // screen, the window keeps its default place.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(3000);
    // A timeout calls close(), which goes through closeEvent like a key press or a click.
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
    m_timer->start();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // Only keys that produce text close the window. Modifiers, arrows and function keys give empty
    // text and go to QWidget as usual.
    if (!event->text().isEmpty()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A splash window is not given the focus by itself, yet a key must reach it.
    activateWindow();
}

void frmSplash::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The dialog frame: a thin raised border around the black window.
    QPainter p(this);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A pen one pixel wide draws on the right and bottom edges of the rectangle, so the outer
    // rectangle is shrunk by one pixel to stay inside. The second, darker rectangle lies one pixel
    // further in.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void frmSplash::closeEvent(QCloseEvent *event)
{
    // Timer, key and click can each request a close. The first one stops the timer and emits
    // closed(); later requests are still accepted but emit nothing.
    if (!m_closed) {
        m_closed = true;
        m_timer->stop();
        // Show the main window before this one goes, so the program does not end between them.
        emit closed();
    }
    // Accepting lets the window close, and WA_DeleteOnClose then deletes it.
    event->accept();
}

} // namespace ruko
