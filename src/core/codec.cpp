/*
 * Converts between bytes and text in the system code page or Shift-JIS, and between a file's line
 * ends and the editor's CR LF lines. Decoding is strict: any invalid sequence fails the call, and
 * the guessing functions then try the next encoding, System before Shift-JIS. The device path
 * reads in pieces and decodes up to the last line end, so no piece is cut inside a character.
 * Reading turns every line end into CR LF while lineEndStyleOf records the file's own style, and
 * editorTextToFileText puts that style back on saving.
 */
#include "codec.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace ruko {

namespace {

const char *const kShiftJisName = "windows-31j";

// Qt takes the system code page to be UTF-8 on every system but Windows; naming
// it directly takes the fast converter.
constexpr QStringConverter::Encoding kSystem =
#ifdef Q_OS_WIN
    QStringConverter::System;
#else
    QStringConverter::Utf8;
#endif

QStringDecoder makeDecoder(TextEncoding encoding)
{
    // Keep a leading byte order mark as a character so that it is written back.
    const auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (encoding == TextEncoding::ShiftJis)
        return QStringDecoder(kShiftJisName, flags);
    return QStringDecoder(kSystem, flags);
}

QStringEncoder makeEncoder(TextEncoding encoding)
{
    const auto flags = QStringConverter::Flag::Stateless;
    if (encoding == TextEncoding::ShiftJis)
        return QStringEncoder(kShiftJisName, flags);
    return QStringEncoder(kSystem, flags);
}

} // namespace

bool decodeStrict(const QByteArray &bytes, TextEncoding encoding, QString *out)
{
    QStringDecoder decoder = makeDecoder(encoding);
    // An invalid converter counts as a failed decode, so decodeGuessing moves on to the next
    // candidate.
    if (!decoder.isValid())
        return false;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    *out = std::move(text);
    return true;
}

bool encodeStrict(QStringView text, TextEncoding encoding, QByteArray *out)
{
    QStringEncoder encoder = makeEncoder(encoding);
    if (!encoder.isValid())
        return false;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    *out = std::move(bytes);
    return true;
}

bool decodeGuessing(const QByteArray &bytes, QString *out, TextEncoding *encoding)
{
    // The order matters: bytes valid in both encodings, such as plain ASCII, are taken as System.
    for (TextEncoding candidate : {TextEncoding::System, TextEncoding::ShiftJis}) {
        if (decodeStrict(bytes, candidate, out)) {
            *encoding = candidate;
            return true;
        }
    }
    return false;
}

namespace {

// CR and LF are never part of a multi-byte sequence, in UTF-8 or in Shift-JIS,
// so the bytes up to the last of them decode on their own.
qsizetype lastLineEnd(const QByteArray &bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes.at(i) == '\n' || bytes.at(i) == '\r')
            return i;
    }
    return -1;
}

bool decodeDeviceStrict(QIODevice &device, TextEncoding encoding, QString *out)
{
    constexpr qint64 kPiece = 1 << 20;
    QStringDecoder decoder = makeDecoder(encoding);
    // seek(0) lets the second candidate read the device again from its start after the first
    // failed part way through.
    if (!decoder.isValid() || !device.seek(0))
        return false;
    QString text;
    if (device.size() > 0)
        text.reserve(qsizetype(qMin<qint64>(device.size(), qint64(1) << 30)));
    QByteArray pending;
    auto decodePart = [&](QByteArrayView part) {
        text.append(decoder.decode(part));
        return !decoder.hasError();
    };
    for (;;) {
        // No bigger than what is left, so a small file takes no piece-sized buffer.
        const QByteArray piece =
            device.read(qBound<qint64>(1, device.size() - device.pos(), kPiece));
        if (piece.isEmpty())
            break;
        pending.append(piece);
        const qsizetype end = lastLineEnd(pending);
        // Without a line end the bytes so far may end inside a character, so they wait for the
        // next piece; a file with no line end is held whole until the end.
        if (end < 0)
            continue;
        // Bytes through the last line end decode now and the rest stay pending: pending "ab\ncd"
        // gives end 2, decodes "ab\n" and keeps "cd".
        if (!decodePart(QByteArrayView(pending).first(end + 1)))
            return false;
        pending.remove(0, end + 1);
    }
    if (!pending.isEmpty() && !decodePart(pending))
        return false;
    *out = std::move(text);
    return true;
}

} // namespace

bool decodeDeviceGuessing(QIODevice &device, QString *out, TextEncoding *encoding)
{
    for (TextEncoding candidate : {TextEncoding::System, TextEncoding::ShiftJis}) {
        if (decodeDeviceStrict(device, candidate, out)) {
            *encoding = candidate;
            return true;
        }
    }
    return false;
}

QString fileTextToEditorText(QString &&fileText)
{
    // A file that already uses CR LF throughout is taken as it is, without a copy.
    bool canonical = true;
    // The scan stops at the first LF without a CR before it or CR without an LF after it; ++i
    // steps over the LF of each CR LF pair.
    for (qsizetype i = 0; i < fileText.size(); ++i) {
        const char16_t u = fileText.at(i).unicode();
        if (u == u'\r') {
            if (i + 1 == fileText.size() || fileText.at(i + 1) != u'\n') {
                canonical = false;
                break;
            }
            ++i;
        } else if (u == u'\n') {
            canonical = false;
            break;
        }
    }
    if (canonical) {
        // A last line without its line end gets CR LF, as the view overload gives every line one;
        // an empty text stays empty.
        if (!fileText.isEmpty() && !fileText.endsWith(QLatin1String("\r\n")))
            fileText.append(QLatin1String("\r\n"));
        return std::move(fileText);
    }
    return fileTextToEditorText(QStringView(fileText));
}

QString fileTextToEditorText(QStringView fileText)
{
    QString out;
    out.reserve(fileText.size() + fileText.size() / 32 + 2);
    const QChar *p = fileText.data();
    const QChar *end = p + fileText.size();
    const QChar *line = p;
    while (p != end) {
        const char16_t u = p->unicode();
        // CR LF is one line end, and a lone CR or LF is one each: "a\r\rb" gives "a\r\n\r\nb\r\n".
        if (u == u'\r' || u == u'\n') {
            out.append(line, p - line);
            out.append(QLatin1String("\r\n"));
            if (u == u'\r' && p + 1 != end && p[1] == u'\n')
                ++p;
            ++p;
            line = p;
        } else {
            ++p;
        }
    }
    // Text after the last line end becomes a last line with its own CR LF.
    if (line != end) {
        out.append(line, end - line);
        out.append(QLatin1String("\r\n"));
    }
    return out;
}

LineEndStyle lineEndStyleOf(QStringView fileText)
{
    LineEndStyle style;
    const auto *begin = fileText.utf16();
    const auto *end = begin + fileText.size();
    const auto *p = std::find_if(begin, end, [](char16_t u) { return u == u'\r' || u == u'\n'; });
    if (p != end) {
        // Only the first line end is read: a CR with an LF right after it is CrLf, and a CR at the
        // end of the text or before any other character is Cr.
        if (*p == u'\n')
            style.end = LineEnd::Lf;
        else
            style.end = (p + 1 != end && p[1] == u'\n') ? LineEnd::CrLf : LineEnd::Cr;
    }
    style.finalLineEnd =
        !fileText.isEmpty() && (fileText.back() == u'\r' || fileText.back() == u'\n');
    return style;
}

QString editorTextToFileText(QStringView text, LineEndStyle style)
{
    const QStringView separator = style.end == LineEnd::CrLf ? QStringView(u"\r\n")
                                  : style.end == LineEnd::Lf ? QStringView(u"\n")
                                                             : QStringView(u"\r");
    // The text's lines without its own last line end: the style decides that one.
    QStringView body = text;
    // With Lf and finalLineEnd, "a\r\nb\r\n" gives the body "a\r\nb", then "a\nb", then "a\nb\n".
    if (body.endsWith(u"\r\n"))
        body.chop(2);
    else if (body.endsWith(u'\r'))
        body.chop(1);

    QString out;
    out.reserve(body.size() + 2);
    // Commonly every CR is followed by its LF, and CR LF text goes out as it is.
    bool asItIs = style.end == LineEnd::CrLf;
    // The check stops at the first CR without its LF, and then every line end is rewritten.
    for (qsizetype cr = body.indexOf(u'\r'); asItIs && cr >= 0; cr = body.indexOf(u'\r', cr + 1))
        asItIs = cr + 1 < body.size() && body.at(cr + 1) == u'\n';
    if (asItIs) {
        out.append(body);
    } else {
        qsizetype run = 0;
        // run moves past each CR and the LF after it, so a CR LF pair and a lone CR each give one
        // separator.
        for (qsizetype cr = body.indexOf(u'\r'); cr >= 0; cr = body.indexOf(u'\r', run)) {
            out.append(body.mid(run, cr - run));
            out.append(separator);
            run = cr + 1;
            if (run < body.size() && body.at(run) == u'\n')
                ++run;
        }
        out.append(body.mid(run));
    }
    if (style.finalLineEnd)
        out.append(separator);
    return out;
}

qint64 firstUnencodableLine(QStringView fileText, TextEncoding encoding)
{
    qint64 lineNo = 1;
    qsizetype start = 0;
    QByteArray scratch;
    while (start <= fileText.size()) {
        qsizetype cr = fileText.indexOf(QLatin1Char('\r'), start);
        if (cr < 0)
            cr = fileText.size();
        if (!encodeStrict(fileText.mid(start, cr - start), encoding, &scratch))
            return lineNo;
        start = cr + 1;
        ++lineNo;
    }
    // 0 when every line encodes.
    return 0;
}

} // namespace ruko
