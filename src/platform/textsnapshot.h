#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;

namespace ruko {

// The document's text with U+2029 (and U+2028) between lines turned into CR LF: the
// text box's text.
QString documentTextToCrLf(QStringView raw);

// A copy of a text document's text that costs nothing to take: kept in pieces of
// about 64 K characters, patched at every change of the document, shared with every
// snapshot taken (a piece is copied only when a change reaches it while a snapshot
// holds it). A snapshot can be read on any thread.
class TextSnapshot : public QObject
{
    Q_OBJECT
public:
    // The text at one moment, in the document's own form: one character a position,
    // U+2029 between blocks.
    class Chunks
    {
    public:
        qsizetype size() const { return m_size; }
        const QList<QString> &pieces() const { return m_pieces; }
        // The document's raw text, and the text box's text (CR LF between lines).
        QString rawText() const;
        QString text() const;

    private:
        friend class TextSnapshot;
        QList<QString> m_pieces;
        qsizetype m_size = 0;
    };

    // The one snapshot of `document`, made on first use; it lives as long as the document.
    static TextSnapshot *of(QTextDocument *document);

    Chunks take() const { return m_chunks; }
    QString text() const { return m_chunks.text(); }

signals:
    // After every change of the text, whatever made it.
    void changed();

private:
    explicit TextSnapshot(QTextDocument *document);
    void contentsChange(int position, int removed, int added);
    void rebuild();
    void removeAt(qsizetype position, qsizetype count);
    void insertAt(qsizetype position, const QString &text);
    // The piece holding `position` (the last one for the end) and the offset in it.
    qsizetype locate(qsizetype position, qsizetype *offset) const;
    void tidy(qsizetype index);

    QTextDocument *m_document;
    Chunks m_chunks;
};

} // namespace ruko
