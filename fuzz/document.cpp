// Document files: the reader (bytes to the editor's CR LF text) and the writer (the
// editor's text to bytes).
//
// Properties:
// - the whole-file and the piecewise (device) decoders agree;
// - decode then encode gives back the same bytes wherever decoding succeeded (for
//   Shift-JIS: the same characters, see below);
// - the saved file opens again as the same text in the same encoding;
// - the editor's text has the file's lines, each followed by CR LF, and the file
//   written from it has those lines again, and no further empty line;
// - written in the file's own line-end style, a file whose line ends are all alike
//   gives back its text, also without a final line end;
// - readDocumentFile on the bytes gives that text, or refuses them with a reason;
// - a text that does not fit Shift-JIS is refused on the first line that does not.

#include "editor/document.h"
#include "core/codec.h"
#include "fuzzcheck.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace ruko;

namespace {

QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// The reader's rule, slowly: every line, CR LF after it.
QString editorTextOf(QStringView fileText)
{
    QString out;
    for (QStringView line : linesOf(fileText))
        out += line.toString() + QStringLiteral("\r\n");
    return out;
}

// The writer's rule, slowly: a CR ends a line and takes a LF after it along; the
// last line ends with CR LF, unless the text ended with a line end (an empty text
// is one empty line).
QString fileTextOf(QStringView editorText)
{
    QString out;
    QString pending;
    for (qsizetype i = 0; i < editorText.size(); ++i) {
        if (editorText[i] == u'\r') {
            out += pending + QStringLiteral("\r\n");
            pending.clear();
            if (i + 1 < editorText.size() && editorText[i + 1] == u'\n')
                ++i;
        } else {
            pending += editorText[i];
        }
    }
    const bool ended = editorText.endsWith(u'\r') || editorText.endsWith(u"\r\n");
    return ended ? out : out + pending + QStringLiteral("\r\n");
}

// The line ends of a text, each as it is written.
QList<QStringView> lineEndsOf(QStringView text)
{
    QList<QStringView> ends;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ends << text.mid(i++, 2);
        else if (text[i] == u'\r' || text[i] == u'\n')
            ends << text.mid(i, 1);
    }
    return ends;
}

bool holdsWidgetSeparator(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where there is such a folder: truncating a file on disk costs more
    // than the rest of a run.
    static QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                  ? QStringLiteral("/dev/shm")
                                  : QDir::tempPath()) +
                             QStringLiteral("/rukofuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("Fuzz.java"));
    const QByteArray bytes = fuzz::bytesOf(data, size);

    QString text;
    TextEncoding encoding = TextEncoding::System;
    const bool decoded = decodeGuessing(bytes, &text, &encoding);
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QString pieces;
        TextEncoding piecesEncoding = TextEncoding::System;
        FUZZ_CHECK(decodeDeviceGuessing(buffer, &pieces, &piecesEncoding) == decoded);
        FUZZ_CHECK(!decoded || (pieces == text && piecesEncoding == encoding));
    }

    // The file as the editor reads it.
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    QString read;
    TextEncoding readEncoding = TextEncoding::System;
    QString error;
    const bool opened = readDocumentFile(path, &read, &readEncoding, &error);
    FUZZ_CHECK(opened == (decoded && !holdsWidgetSeparator(text)));
    FUZZ_CHECK(opened || !error.isEmpty());
    if (!decoded)
        return 0;

    // Shift-JIS (Windows code page 932) has characters with two codes (NEC and IBM
    // rows); they go back under the one Windows writes, as the same character.
    QByteArray back;
    FUZZ_CHECK(encodeStrict(text, encoding, &back));
    if (encoding == TextEncoding::System) {
        FUZZ_CHECK(back == bytes);
    } else {
        QString again;
        FUZZ_CHECK(decodeStrict(back, encoding, &again));
        FUZZ_CHECK(again == text);
    }

    const QString editorText = editorTextOf(text);
    FUZZ_CHECK(fileTextToEditorText(QStringView(text)) == editorText);
    FUZZ_CHECK(fileTextToEditorText(QString(text)) == editorText);
    if (opened) {
        FUZZ_CHECK(read == editorText);
        FUZZ_CHECK(readEncoding == encoding);
    }

    const QList<QStringView> ends = lineEndsOf(text);
    const LineEndStyle style = lineEndStyleOf(text);
    FUZZ_CHECK(style.finalLineEnd ==
               (!text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n')));
    if (!ends.isEmpty()) {
        FUZZ_CHECK(ends.first() == (style.end == LineEnd::CrLf ? u"\r\n"
                                    : style.end == LineEnd::Lf ? u"\n"
                                                               : u"\r"));
        if (std::all_of(ends.begin(), ends.end(), [&](QStringView e) { return e == ends.first(); }))
            FUZZ_CHECK(editorTextToFileText(editorText, style) == text);
    } else {
        FUZZ_CHECK(style.end == LineEnd::CrLf);
        FUZZ_CHECK(editorTextToFileText(editorText, style) == text);
    }

    const QString fileText = editorTextToFileText(editorText);
    FUZZ_CHECK(fileText == fileTextOf(editorText));
    FUZZ_CHECK(fileText == (editorText.isEmpty() ? QStringLiteral("\r\n") : editorText));
    QByteArray written;
    FUZZ_CHECK(encodeStrict(fileText, encoding, &written));
    FUZZ_CHECK(firstUnencodableLine(fileText, encoding) == 0);
    // Saved and opened again, the text is the same, in the same encoding.
    QString reopened;
    TextEncoding reopenedEncoding = TextEncoding::System;
    FUZZ_CHECK(decodeGuessing(written, &reopened, &reopenedEncoding));
    FUZZ_CHECK(reopenedEncoding == encoding);
    FUZZ_CHECK(reopened == fileText);
    // A file with CR LF line ends, the last one included, comes back as it was.
    if (back == bytes && linesOf(text).size() == bytes.count("\r\n") && bytes.endsWith("\r\n"))
        FUZZ_CHECK(written == bytes);

    // The writer's text taken as the editor may hold it, with lone CRs and LFs.
    const QString mixed = editorTextToFileText(text);
    FUZZ_CHECK(mixed == fileTextOf(text));
    if (encoding == TextEncoding::System) {
        QByteArray sjis;
        const qint64 line = firstUnencodableLine(mixed, TextEncoding::ShiftJis);
        FUZZ_CHECK((line == 0) == encodeStrict(mixed, TextEncoding::ShiftJis, &sjis));
        if (line > 0) {
            const QStringList lines = mixed.split(u'\r');
            FUZZ_CHECK(line <= lines.size());
            for (qint64 i = 0; i < line; ++i)
                FUZZ_CHECK(encodeStrict(lines[i], TextEncoding::ShiftJis, &sjis) == (i + 1 < line));
        }
    }
    return 0;
}
