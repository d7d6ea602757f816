/*
 * Draws the line-number margin beside an editor and works out its colours. The area sits in the
 * editor's left viewport margin, whose width follows the digit count of the block count and is set
 * again on block-count changes, font changes and setShown. place() keeps its geometry on the
 * editor's contents rect after a resize. Painting walks from the first visible block down past the
 * dirty rect, drawing the caret line's number in bold.
 */
#include "linenumberarea.h"

#include "qttextbox.h"
#include "syntaxpalette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace ruko {

namespace {

constexpr int kPadding = 4; // each side of the digits

// Per-channel linear mix: t 0 gives a, t 1 gives b; alpha is not carried over.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

MarginColours marginColours(const QColor &text, const QColor &back)
{
    constexpr double kMinContrast = 4.5;
    MarginColours c;
    // The margin is 6% of the way from the background to the text colour, e.g. 0.94 grey for black
    // text on white.
    c.back = mixed(back, text, 0.06);
    auto reads = [&](const QColor &x) { return contrastRatio(x, c.back) >= kMinContrast; };
    // One of the two always reads: the worst case, a mid grey, gives 4.58:1.
    const QColor blackOrWhite = contrastRatio(Qt::black, c.back) >= contrastRatio(Qt::white, c.back)
                                    ? QColor(Qt::black)
                                    : QColor(Qt::white);
    c.current = reads(text) ? text : blackOrWhite;
    // The other numbers as faint as still reads, from half way to the text colour.
    c.number = blackOrWhite;
    // Tries t = 0.5, 0.525 … 1.0 (21 steps) and keeps the first that reads, the faintest one; t 1
    // is the text colour itself, and if even that fails black or white stays.
    for (int step = 0; step <= 20; ++step) {
        const QColor m = mixed(back, text, 0.5 + step * 0.025);
        if (reads(m)) {
            c.number = m;
            break;
        }
    }
    return c;
}

LineNumberArea::LineNumberArea(EditorWidget *editor) : QWidget(editor), m_editor(editor)
{
    connect(editor, &QPlainTextEdit::blockCountChanged, this, [this] { updateWidth(); });
    connect(editor, &QPlainTextEdit::updateRequest, this,
            [this](const QRect &rect, int dy) { updateArea(rect, dy); });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { update(); });
    editor->installEventFilter(this);
    // m_width starts at 0, so a zero width returns early in setWidth; place() sizes the area
    // regardless.
    updateWidth();
    place();
}

void LineNumberArea::setShown(bool on)
{
    m_shown = on;
    setVisible(on);
    updateWidth();
}

int LineNumberArea::widthFor(int blocks) const
{
    if (!m_shown)
        return 0;
    // One digit per power of ten: 1234 blocks give 4; qMax keeps an empty count at 1 digit.
    int digits = 1;
    for (int max = qMax(1, blocks); max >= 10; max /= 10)
        ++digits;
    return 2 * kPadding + m_editor->fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

int LineNumberArea::areaWidth() const
{
    return widthFor(m_editor->blockCount());
}

void LineNumberArea::expectBlocks(int count)
{
    setWidth(widthFor(count));
}

void LineNumberArea::updateWidth()
{
    setWidth(areaWidth());
}

void LineNumberArea::setWidth(int width)
{
    // Skipped when unchanged, since a new viewport margin lays the text out again.
    if (width == m_width)
        return;
    m_width = width;
    m_editor->setViewportMargins(width, 0, 0, 0);
    place();
}

void LineNumberArea::place()
{
    const QRect inner = m_editor->contentsRect();
    setGeometry(QRect(inner.left(), inner.top(), m_width, inner.height()));
}

void LineNumberArea::updateArea(const QRect &rect, int dy)
{
    // On a scroll the drawn numbers move by the same dy; otherwise only the strip the editor
    // repainted is redrawn.
    if (dy != 0)
        scroll(0, dy);
    else
        update(0, rect.y(), width(), rect.height());
}

bool LineNumberArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::FontChange)
            updateWidth();
    }
    return QWidget::eventFilter(watched, event);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPalette palette = m_editor->palette();
    // Taken from the editor's palette on each paint, so a palette change shows at the next paint.
    const MarginColours colours =
        marginColours(palette.color(QPalette::Text), palette.color(QPalette::Base));
    painter.fillRect(event->rect(), colours.back);

    const int current = m_editor->textCursor().blockNumber();
    // Numbers are never underlined or struck out, even when the editor's font is.
    QFont plain = m_editor->font();
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    QFont bold = plain;
    bold.setBold(true);
    const int lineHeight = m_editor->fontMetrics().height();

    QTextBlock block = m_editor->firstVisibleBlock();
    int number = block.blockNumber();
    qreal top = m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = m_editor->blockBoundingRect(block).height();
        // Hidden blocks and those above the dirty rect draw nothing but still advance top.
        if (block.isVisible() && top + height >= event->rect().top()) {
            const bool isCurrent = number == current;
            painter.setFont(isCurrent ? bold : plain);
            painter.setPen(isCurrent ? colours.current : colours.number);
            // The font's line height, not the block's, so a wrapped line's number sits on its
            // first row; the width leaves kPadding on the right.
            painter.drawText(QRect(0, qRound(top), width() - kPadding, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(number + 1));
        }
        top += height;
        block = block.next();
        ++number;
    }
}

} // namespace ruko
