/*
 * Lays four sunken, framed labels side by side. Panels 1 and 2 show the date and the time,
 * refreshed each second. Panel 3 stretches over the remaining width and shows the caret's line and
 * column, followed by any notice. Panel 4 is sized for the error count that callers write into it.
 * On construction and on every resize, fitPanels shrinks the font to fit the bar's height and
 * fixes the widths of the panels other than the third.
 */
#include "statusbar1.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

namespace ruko {

namespace {

// Line width of each panel's frame, also counted in the room fitPanels leaves for text.
constexpr int kFrame = 1;
constexpr int kGap = 2;

} // namespace

// For example, blockNumber 11 and positionInBlock 4 give "12 行 5 列".
QString caretPlaceText(int blockNumber, int positionInBlock)
{
    return QStringLiteral("%1 行 %2 列").arg(blockNumber + 1).arg(positionInBlock + 1);
}

QString errorCountText(qsizetype count)
{
    // A count of zero or less gives an empty string, so panel 4 shows nothing.
    return count > 0 ? QStringLiteral("エラー %1 件").arg(count) : QString();
}

StatusBar1::StatusBar1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    for (int i = 0; i < kPanels; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(kFrame);
        label->setIndent(3);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Ignored vertically, so the bar's height, not the text, decides each panel's height.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        m_panels[i] = label;
        // Only the third panel gets a stretch factor, so it takes all the width the fixed panels
        // leave.
        row->addWidget(label, i == 2 ? 1 : 0);
    }
    // Ignored horizontally too, so a long caret text or notice never widens the bar.
    m_panels[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    fitPanels();
    // Fills the date and time at once rather than after the first tick.
    updateClock();
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &StatusBar1::updateClock);
    clock->start(1000);
}

QLabel *StatusBar1::panel(int index) const
{
    // Indexes run from 1. Anything outside 1 to 4 gives nullptr, and setPanelText then does
    // nothing.
    return index >= 1 && index <= kPanels ? m_panels[index - 1] : nullptr;
}

void StatusBar1::setPanelText(int index, const QString &text)
{
    if (QLabel *label = panel(index))
        label->setText(text);
}

void StatusBar1::followCaret(QPlainTextEdit *editor)
{
    m_editor = editor;
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &StatusBar1::showCaretPlace);
    showCaretPlace();
}

void StatusBar1::setNotice(const QString &text)
{
    m_notice = text;
    m_panels[2]->setToolTip(text);
    // Redraws panel 3 at once. The tooltip keeps the whole notice readable when the panel cuts it
    // off.
    showCaretPlace();
}

void StatusBar1::showCaretPlace()
{
    QString text;
    if (m_editor) {
        const QTextCursor caret = m_editor->textCursor();
        text = caretPlaceText(caret.blockNumber(), caret.positionInBlock());
    }
    if (!m_notice.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("　　")) + m_notice;
    m_panels[2]->setText(text);
}

void StatusBar1::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[0]->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    // "H" has no leading zero, so five past nine shows as "9:05".
    m_panels[1]->setText(now.toString(QStringLiteral("H:mm")));
}

void StatusBar1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPanels();
}

void StatusBar1::fitPanels()
{
    // The bar's height is fixed by the window's design; the text gets smaller
    // rather than spill out of its frame.
    const int room = qMax(1, height() - 2 * kFrame);
    QFont font = this->font();
    if (QFontMetrics(font).height() > room)
        font.setPixelSize(qMax(6, room - 1));
    for (int i = 0; i < kPanels; ++i) {
        QLabel *label = m_panels[i];
        label->setFont(font);
        // The third panel's width comes from the layout's stretch instead.
        if (i != 2) {
            const QFontMetrics metrics(font);
            // Wide enough for the widest text the panel will hold.
            const QString widest = i == 0   ? QStringLiteral("8888/88/88")
                                   : i == 1 ? QStringLiteral("88:88")
                                            : errorCountText(888);
            // The widest text, plus 2 × (1 + 4) = 10 pixels for the frame and a margin on each
            // side.
            label->setFixedWidth(metrics.horizontalAdvance(widest) + 2 * (kFrame + 4));
        }
    }
}

} // namespace ruko
