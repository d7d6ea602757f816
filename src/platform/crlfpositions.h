#pragma once

#include <QString>
#include <QTextBlock>

class QTextDocument;

namespace ruko {

// Any line break of pasted text becomes an ordinary line break of the box.
QString normalizeBreaks(const QString &text);

// Positions of the box's text, where CR LF counts two, against the widget's, where
// one separator ends a block. Reads cluster around the caret, so the block last
// found is remembered; forget() it after any change of the document.
class CrLfPositions
{
public:
    explicit CrLfPositions(const QTextDocument *document) : m_document(document) {}

    qint64 length() const;
    qint64 toLogical(int widgetPos) const;
    int toWidget(qint64 logicalPos) const;
    // The character at the 1-based logical position: CR and LF at a block's end.
    QChar charAt(qint64 position) const;
    // The logical position of a caret, remembering its block for the reads that follow.
    qint64 caretToLogical(int widgetPos) const;
    void forget() const { m_cache = BlockSpan(); }

private:
    struct BlockSpan
    {
        int number = -1;
        int widgetStart = 0;
        int textLength = 0;
        QTextBlock block;
        qint64 logicalStart() const { return qint64(widgetStart) + number; }
        // Holds the logical position, the CR LF after the block's text included.
        bool holds(qint64 pos) const
        {
            return number >= 0 && pos >= logicalStart() && pos <= logicalStart() + textLength + 1;
        }
    };
    BlockSpan blockAtLogical(qint64 logicalPos) const;
    static BlockSpan spanOf(const QTextBlock &block, int number, int widgetStart);

    const QTextDocument *m_document;
    mutable BlockSpan m_cache;
};

} // namespace ruko
