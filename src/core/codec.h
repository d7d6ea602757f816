#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

namespace ruko {

// The system's narrow code page (UTF-8 on Linux), or Shift-JIS for files that
// are only valid as that.
enum class TextEncoding { System, ShiftJis };

// Strict conversions: false on any byte or character that does not convert.
bool decodeStrict(const QByteArray &bytes, TextEncoding encoding, QString *out);
bool encodeStrict(QStringView text, TextEncoding encoding, QByteArray *out);

// Decodes a file's bytes in the system code page, else as Shift-JIS.
bool decodeGuessing(const QByteArray &bytes, QString *out, TextEncoding *encoding);

// The same over a readable, seekable device, read piece by piece: decoding stops
// at the first invalid sequence, so a large file of no known text is refused at
// once, and no second copy of the whole file is ever held.
bool decodeDeviceGuessing(QIODevice &device, QString *out, TextEncoding *encoding);

// File text to the editor's text: every line (ended by CR LF, a lone CR or a
// lone LF, or by the end of the file) followed by CR LF.
QString fileTextToEditorText(QStringView fileText);
QString fileTextToEditorText(QString &&fileText);

// How a file ends its lines. The first line end decides (a file with mixed ends
// is written in the style of its first); a file without any gets CR LF.
// finalLineEnd: whether the last line ended with a line end, false for an empty
// file, so that it stays empty.
enum class LineEnd { CrLf, Lf, Cr };
struct LineEndStyle
{
    LineEnd end = LineEnd::CrLf;
    bool finalLineEnd = true;
    friend bool operator==(const LineEndStyle &, const LineEndStyle &) = default;
};

LineEndStyle lineEndStyleOf(QStringView fileText);

// The editor's text to file text: each CR ends a line (with the LF after it, if
// there is one) and is written as the style's line end. With finalLineEnd the
// last line ends with one too (a text that already ends with a line end gets no
// further one); without it the text's own last line end, if any, is not written,
// since reading gave every line one. So a file opened and saved keeps its bytes.
QString editorTextToFileText(QStringView text, LineEndStyle style = {});

// 1-based number of the first line (by CR) holding a character the encoding cannot hold.
qint64 firstUnencodableLine(QStringView fileText, TextEncoding encoding);

} // namespace ruko
