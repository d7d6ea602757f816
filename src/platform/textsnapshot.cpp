/*
 * Keeps a pieced copy of a QTextDocument's raw text in step with the document, so that take()
 * shares pieces instead of copying the text. The constructor reads the whole text once and then
 * follows contentsChange. Each change is checked against the old and new sizes, its added text is
 * read back through a cursor, and it is applied as removeAt then insertAt. A change that does not
 * add up is replaced by a whole rebuild. tidy() splits pieces over twice kPiece and merges pieces
 * under a quarter of it into a neighbour where the sum fits.
 */
#include "textsnapshot.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ruko {

namespace {

// Small enough that a key copies little when a snapshot holds its piece; large
// enough that a 10 MB text is a list of a few hundred.
constexpr qsizetype kPiece = 64 * 1024;

// Copies each run between separators with one append; for example, "ab" U+2029 "c" appends "ab",
// "\r\n", then "c".
void appendCrLf(QString &out, QStringView raw)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        if (u != QChar::ParagraphSeparator && u != QChar::LineSeparator)
            continue;
        out.append(raw.mid(run, i - run));
        out.append(QLatin1String("\r\n"));
        run = i + 1;
    }
    out.append(raw.mid(run));
}

QList<QString> piecesOf(QStringView text)
{
    QList<QString> pieces;
    // For example, 150 000 characters make pieces of 65 536, 65 536 and 18 928; an empty text
    // makes no pieces.
    pieces.reserve(text.size() / kPiece + 1);
    for (qsizetype at = 0; at < text.size(); at += kPiece)
        pieces.append(text.mid(at, kPiece).toString());
    return pieces;
}

} // namespace

QString documentTextToCrLf(QStringView raw)
{
    QString out;
    // Leaves room for one separator in sixteen characters growing to two characters without a
    // reallocation.
    out.reserve(raw.size() + raw.size() / 16 + 16);
    appendCrLf(out, raw);
    return out;
}

QString TextSnapshot::Chunks::rawText() const
{
    QString out;
    out.reserve(m_size);
    for (const QString &piece : m_pieces)
        out.append(piece);
    return out;
}

QString TextSnapshot::Chunks::text() const
{
    QString out;
    out.reserve(m_size + m_size / 16 + 16);
    for (const QString &piece : m_pieces)
        appendCrLf(out, piece);
    return out;
}

TextSnapshot *TextSnapshot::of(QTextDocument *document)
{
    // The first direct child of this type is reused, so every caller shares one snapshot, and
    // parenting it to the document ends it with the document.
    auto *snapshot = document->findChild<TextSnapshot *>(QString(), Qt::FindDirectChildrenOnly);
    return snapshot ? snapshot : new TextSnapshot(document);
}

TextSnapshot::TextSnapshot(QTextDocument *document) : QObject(document), m_document(document)
{
    rebuild();
    connect(document, &QTextDocument::contentsChange, this, &TextSnapshot::contentsChange);
}

void TextSnapshot::rebuild()
{
    const QString raw = m_document->toRawText();
    m_chunks.m_pieces = piecesOf(raw);
    m_chunks.m_size = raw.size();
}

void TextSnapshot::contentsChange(int position, int removed, int added)
{
    if (removed == 0 && added == 0)
        return;
    const qsizetype oldSize = m_chunks.m_size;
    // The size the pieces must have once the change is applied.
    const qsizetype newSize = qsizetype(m_document->characterCount()) - 1;
    // A change that reaches the end counts the document's last, implicit separator on
    // both sides; anything else that does not add up is read again whole.
    const qsizetype gone = qMin<qsizetype>(removed, oldSize - position);
    // Example: on a 2-character text, position 0 with removed 3 and added 3 gives gone = min(3, 2)
    // = 2 and come = min(3, 2) = 2, and 2 - 2 + 2 = 2 agrees with the new size.
    const qsizetype come = qMin<qsizetype>(added, newSize - position);
    if (position < 0 || gone < 0 || come < 0 || oldSize - gone + come != newSize) {
        rebuild();
        emit changed();
        return;
    }
    QString text;
    if (come > 0) {
        QTextCursor c(m_document);
        c.setPosition(position);
        c.setPosition(int(position + come), QTextCursor::KeepAnchor);
        // selectedText gives U+2029 between blocks, the same raw form the pieces hold.
        text = c.selectedText();
    }
    // A read-back of any other length means the reported range does not match the document.
    if (text.size() != come) {
        rebuild();
        emit changed();
        return;
    }
    if (gone == come) {
        // A block laid out again reports itself as replaced by the same text.
        QString before;
        before.reserve(gone);
        qsizetype offset = 0;
        // The gone characters are gathered across pieces, starting at locate's offset and reading
        // each later piece from its start.
        for (qsizetype i = locate(position, &offset); before.size() < gone; ++i, offset = 0)
            before.append(QStringView(m_chunks.m_pieces.at(i)).mid(offset, gone - before.size()));
        if (before == text)
            return;
    }
    // Removing first keeps position valid for the insert, since removal only touches characters
    // from position on.
    removeAt(position, gone);
    insertAt(position, text);
    emit changed();
}

qsizetype TextSnapshot::locate(qsizetype position, qsizetype *offset) const
{
    const QList<QString> &pieces = m_chunks.m_pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype size = pieces.at(i).size();
        // Example: with pieces of 10 and 5, position 10 gives piece 1 at offset 0, and position 15
        // gives piece 1 at offset 5.
        if (position < start + size || i + 1 == pieces.size()) {
            *offset = position - start;
            return i;
        }
        start += size;
    }
    *offset = 0;
    // Reached only when there are no pieces.
    return 0;
}

void TextSnapshot::removeAt(qsizetype position, qsizetype count)
{
    QList<QString> &pieces = m_chunks.m_pieces;
    m_chunks.m_size -= count;
    qsizetype index = 0;
    while (count > 0) {
        qsizetype offset = 0;
        // Located again on each pass, because after a piece is removed or shortened the following
        // characters come to sit at position.
        index = locate(position, &offset);
        QString &piece = pieces[index];
        const qsizetype n = qMin(count, piece.size() - offset);
        // Stops when nothing is left at position, so a count past the end cannot loop forever.
        if (n <= 0)
            break;
        if (offset == 0 && n == piece.size())
            pieces.removeAt(index);
        else
            piece.remove(offset, n);
        count -= n;
    }
    if (!pieces.isEmpty()) {
        qsizetype offset = 0;
        index = locate(position, &offset);
        // The later piece is tidied first: its merge or removal leaves index in place, whereas
        // tidying index first could shift index + 1.
        tidy(index + 1);
        tidy(index);
    }
}

void TextSnapshot::insertAt(qsizetype position, const QString &text)
{
    if (text.isEmpty())
        return;
    QList<QString> &pieces = m_chunks.m_pieces;
    m_chunks.m_size += text.size();
    if (pieces.isEmpty()) {
        pieces = piecesOf(text);
        return;
    }
    qsizetype offset = 0;
    const qsizetype index = locate(position, &offset);
    // Text that fits in one piece goes straight in; tidy splits the piece if it now exceeds twice
    // kPiece.
    if (text.size() <= kPiece) {
        pieces[index].insert(offset, text);
        tidy(index);
        return;
    }
    // A larger text is joined with the piece it falls in and cut again into full pieces, so no
    // piece is left over the bound.
    const QString piece = pieces.takeAt(index);
    QString whole;
    whole.reserve(piece.size() + text.size());
    whole.append(QStringView(piece).first(offset))
        .append(text)
        .append(QStringView(piece).sliced(offset));
    const QList<QString> parts = piecesOf(whole);
    for (qsizetype i = 0; i < parts.size(); ++i)
        pieces.insert(index + i, parts.at(i));
}

void TextSnapshot::tidy(qsizetype index)
{
    QList<QString> &pieces = m_chunks.m_pieces;
    if (index < 0 || index >= pieces.size())
        return;
    const qsizetype size = pieces.at(index).size();
    // Example: a piece of 10 000 characters (under 16 384) is merged into the next piece when the
    // two total at most 131 072; otherwise it goes into the previous piece under the same rule,
    // and otherwise it stays as it is.
    if (size > 2 * kPiece) {
        const QList<QString> parts = piecesOf(pieces.takeAt(index));
        for (qsizetype i = 0; i < parts.size(); ++i)
            pieces.insert(index + i, parts.at(i));
    } else if (size == 0) {
        pieces.removeAt(index);
    } else if (size < kPiece / 4) {
        if (index + 1 < pieces.size() && size + pieces.at(index + 1).size() <= 2 * kPiece) {
            pieces[index] += pieces.at(index + 1);
            pieces.removeAt(index + 1);
        } else if (index > 0 && size + pieces.at(index - 1).size() <= 2 * kPiece) {
            pieces[index - 1] += pieces.at(index);
            pieces.removeAt(index);
        }
    }
}

} // namespace ruko
