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

// The editor's text to file text: each CR ends a line (with the LF after it, if
// there is one) and every line, the last included, ends with CR LF. A text that
// ends with a line end gets no further one, so a file opened and saved keeps its bytes.
QString editorTextToFileText(QStringView text);

// 1-based number of the first line (by CR) holding a character the encoding cannot hold.
qint64 firstUnencodableLine(QStringView fileText, TextEncoding encoding);

// The name Java gives a text encoding: the system's code page (UTF-8 except on
// Windows), or windows-31j for Shift-JIS.
QString javaCharsetName(TextEncoding encoding);

} // namespace ruko
