/*
 * Maps the widget's positions, where one separator ends a block, to logical ones, where each break
 * counts as CR LF, so a block's logical start is its widget start plus its block number.
 * Logical-to-widget lookups go through blockAtLogical, which tries the cached block and its
 * neighbours before a binary search over block numbers. caretToLogical fills that cache, and
 * forget() empties it.
 */
#include "crlfpositions.h"

#include <QTextDocument>

namespace ruko {

QString normalizeBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            // A CR LF pair becomes one LF, not two.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out.append(QLatin1Char('\n'));
        } else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
            // The widget's own frame marks: never part of a text.
        } else {
            out.append(c);
        }
    }
    return out;
}

qint64 CrLfPositions::length() const
{
    const QTextDocument *doc = m_document;
    // characterCount counts the final separator, hence the minus one; each break between blocks
    // adds one more. For "ab" then "cd": 6 characters and 2 blocks give 5 + 1 = 6, the length of
    // "ab\r\ncd".
    return qint64(doc->characterCount()) - 1 + (doc->blockCount() - 1);
}

qint64 CrLfPositions::toLogical(int widgetPos) const
{
    const QTextBlock block = m_document->findBlock(widgetPos);
    // Each earlier block adds one: widget position 3, the "c" in block 1 of "ab"/"cd", becomes
    // logical 4.
    return qint64(widgetPos) + (block.isValid() ? block.blockNumber() : 0);
}

CrLfPositions::BlockSpan CrLfPositions::spanOf(const QTextBlock &block, int number, int widgetStart)
{
    BlockSpan span;
    span.number = number;
    span.widgetStart = widgetStart;
    span.textLength = block.length() - 1;
    span.block = block;
    return span;
}

CrLfPositions::BlockSpan CrLfPositions::blockAtLogical(qint64 logicalPos) const
{
    // Reads cluster around the caret: the cached block or a neighbour usually holds them.
    if (m_cache.holds(logicalPos))
        return m_cache;
    if (m_cache.number >= 0) {
        if (logicalPos < m_cache.logicalStart()) {
            const QTextBlock prev = m_cache.block.previous();
            if (prev.isValid()) {
                const BlockSpan span =
                    spanOf(prev, m_cache.number - 1, m_cache.widgetStart - prev.length());
                if (span.holds(logicalPos))
                    return m_cache = span;
            }
        } else {
            const QTextBlock next = m_cache.block.next();
            if (next.isValid()) {
                const BlockSpan span =
                    spanOf(next, m_cache.number + 1, m_cache.widgetStart + m_cache.block.length());
                if (span.holds(logicalPos))
                    return m_cache = span;
            }
        }
    }
    const QTextDocument *doc = m_document;
    // The block holding logicalPos is at or before the block at widget position logicalPos.
    const int widgetMax = doc->characterCount() - 1;
    int hi = doc->findBlock(int(qBound<qint64>(0, logicalPos, qint64(widgetMax)))).blockNumber();
    int lo = 0;
    while (lo < hi) {
        // Rounding mid up lets lo = mid always move, so the loop stops on the last block whose
        // logical start is at or before logicalPos.
        const int mid = lo + (hi - lo + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (qint64(b.position()) + mid <= logicalPos)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    return m_cache = spanOf(block, lo, block.position());
}

int CrLfPositions::toWidget(qint64 logicalPos) const
{
    if (logicalPos <= 0)
        return 0;
    const BlockSpan span = blockAtLogical(logicalPos);
    // A position inside the CR LF gap is clamped to the block's end, its separator in the widget.
    const qint64 offset = qMin<qint64>(logicalPos - span.logicalStart(), span.textLength);
    return span.widgetStart + int(offset);
}

QChar CrLfPositions::charAt(qint64 position) const
{
    const qint64 index = position - 1;
    if (index < 0 || index >= length())
        return QChar();
    const BlockSpan span = blockAtLogical(index);
    const qint64 offset = index - span.logicalStart();
    if (offset < span.textLength)
        return m_document->characterAt(span.widgetStart + int(offset));
    // One past the text is CR, two past is LF. In "ab\r\ncd", position 3 gives index 2, offset 2,
    // which equals textLength, so CR.
    return offset == span.textLength ? QChar(u'\r') : QChar(u'\n');
}

qint64 CrLfPositions::caretToLogical(int widgetPos) const
{
    const QTextBlock block = m_document->findBlock(widgetPos);
    if (!block.isValid())
        return widgetPos;
    // Remember the caret's block: the reads that follow are near it.
    m_cache = spanOf(block, block.blockNumber(), block.position());
    return qint64(widgetPos) + m_cache.number;
}

} // namespace ruko
