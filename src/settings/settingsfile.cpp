/*
 * Reads and writes the settings file as a fixed sequence of records. The two tool flags and their
 * folder lines come first, then window, font, colour and snippet values as comma- or line-ended
 * fields. decodeSettingsBytes turns bytes into text, line by line when the whole will not decode,
 * and lists the lines that were not text. readSettingsText walks the records with RecordReader in
 * that fixed order. It converts each record, falls back to the given value when one is missing,
 * damaged or out of range, and hands each to the target. writeSettingsText puts out the same
 * records in the same order, one per CR LF line.
 */
#include "settingsfile.h"

#include "core/codec.h"
#include "core/numbers.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace ruko {

namespace {

constexpr char16_t kQuote = u'"';

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Walks the file's text: whole lines for the folder records, fields for the rest.
class RecordReader
{
public:
    // Only a reference is held, so the text must outlive the reader.
    explicit RecordReader(const QString &text) : m_text(text) {}

    int line() const { return m_line; }
    // The line on which the last record read ended: a quoted field may go on for lines.
    int lastLine() const { return m_lastLine; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // The next line, without reading it.
    std::optional<QString> peekLine() const
    {
        // Leaves the position and the line count untouched, so the caller can decide how to read
        // the line.
        if (atEnd())
            return std::nullopt;
        qsizetype end = m_pos;
        while (end < m_text.size() && !isLineEnd(m_text.at(end)))
            ++end;
        return m_text.mid(m_pos, end - m_pos);
    }

    std::optional<QString> wholeLine()
    {
        if (atEnd())
            return std::nullopt;
        const qsizetype start = m_pos;
        // Example: on "a\r\nb" this returns "a", and skipLineEnd leaves the position on "b" with
        // the line count one higher.
        while (m_pos < m_text.size() && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
        const QString result = m_text.mid(start, m_pos - start);
        m_lastLine = m_line;
        skipLineEnd();
        return result;
    }

    std::optional<QString> field()
    {
        if (atEnd())
            return std::nullopt;
        // Leading spaces are dropped, but an unquoted field keeps trailing ones, so " 12 ," reads
        // as "12 ".
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
        QString result;
        // Example: "a""b", reads as a"b; an unclosed quote takes everything up to the end of the
        // text.
        if (m_pos < m_text.size() && m_text.at(m_pos) == kQuote) {
            ++m_pos;
            while (m_pos < m_text.size()) {
                const QChar c = m_text.at(m_pos++);
                if (c == kQuote) {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == kQuote) {
                        result += c; // a doubled quote stands for one
                        ++m_pos;
                        continue;
                    }
                    // A quote not followed by another closes the field.
                    break;
                }
                // Counted as skipLineEnd() counts: CR LF once, a lone CR or LF once.
                if (c == QLatin1Char('\n') ||
                    (c == QLatin1Char('\r') &&
                     !(m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\n'))))
                    ++m_line;
                result += c;
            }
            // Whatever follows the closing quote up to the delimiter is not part of the field.
            while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char(',') &&
                   !isLineEnd(m_text.at(m_pos)))
                ++m_pos;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char(',') &&
                   !isLineEnd(m_text.at(m_pos)))
                ++m_pos;
            result = m_text.mid(start, m_pos - start);
        }
        m_lastLine = m_line;
        // After a comma the next field starts on the same line; otherwise the line end is
        // consumed.
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(','))
            ++m_pos;
        else
            skipLineEnd();
        return result;
    }

private:
    void skipLineEnd()
    {
        if (m_pos >= m_text.size())
            return;
        if (m_text.at(m_pos) == QLatin1Char('\r'))
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\n'))
            ++m_pos;
        // At the end of the text no line is counted.
        ++m_line;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_lastLine = 1;
};

std::optional<double> strictNumber(const QString &field)
{
    // Allows spaces around the number, a sign, digits with an optional point or a point followed
    // by digits, and an exponent; " -1.5E3 " matches, while "1,5", "0x10" and "inf" do not.
    static const QRegularExpression pattern(
        QStringLiteral("^ *[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)? *$"));
    if (!pattern.match(field).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> toSingle(double v)
{
    // A value past float's range is refused rather than becoming infinity.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(v);
}

std::optional<bool> toBoolean(const QString &field)
{
    const QString t = field.trimmed();
    // Case and surrounding spaces are ignored, so " TRUE" reads as true.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool needsQuotes(const QString &text)
{
    // An empty text is written bare, and an empty field reads back empty.
    if (text.isEmpty())
        return false;
    // A leading space would be skipped by the reader, so it must be kept inside quotes.
    if (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('\t'))
        return true;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == kQuote || isLineEnd(c))
            return true;
    }
    return false;
}

QString fieldText(const QString &text)
{
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    // Example: a"b is written as "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString flagLine(const QString &text)
{
    // Folder records are whole lines: a line break is all they cannot hold.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

QString numberRecordText(qint64 value)
{
    return signedNumberText(value) + QLatin1Char(' ');
}

QString singleText(float value)
{
    // Seven significant digits with a capital E, and a space in place of the sign for values that
    // are not negative: 1.5 becomes " 1.5 " and -2.5e-8 becomes "-2.5E-08 ".
    QString text = QString::number(double(value), 'g', 7);
    text.replace(QStringLiteral("e+"), QStringLiteral("E+"));
    text.replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return (value >= 0 ? QStringLiteral(" ") : QString()) + text + QLatin1Char(' ');
}

QString decodeSettingsBytes(const QByteArray &bytes, QList<int> *badLines)
{
    QString text;
    TextEncoding encoding;
    // Only a text that will not decode whole is decoded line by line.
    if (decodeGuessing(bytes, &text, &encoding))
        return text;
    text.clear();
    int lineNo = 0;
    // Lines end where the reader ends them: at CR LF, a lone CR or a lone LF. Neither
    // byte is ever part of a multi-byte character.
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        // Example: in "a\r\nb" the scan stops at index 1 and crlf is true, so the line "a\r\n" is
        // taken whole and the next line starts at "b".
        const bool crlf =
            end + 1 < bytes.size() && bytes.at(end) == '\r' && bytes.at(end + 1) == '\n';
        // A lone CR or LF is taken as one byte, and qMin keeps a last line with no line end in
        // range.
        end = qMin(bytes.size(), end + (crlf ? 2 : 1));
        const QByteArray line = bytes.mid(start, end - start);
        // Counted from 1, as the reader counts, so badLines can be compared with reader.line().
        ++lineNo;
        QString decoded;
        if (!decodeGuessing(line, &decoded, &encoding)) {
            badLines->append(lineNo);
            // The records on it are damaged; without the undecodable bytes, what is
            // left keeps its quotes and commas where the reader looks for them. A line
            // of nothing else keeps one U+FFFD: it neither vanishes nor lets a CR
            // before it pair with its LF.
            decoded = QString::fromUtf8(line).remove(QChar(0xFFFD));
            if (decoded.isEmpty() || isLineEnd(decoded.front()))
                decoded.prepend(QChar(0xFFFD));
        }
        text += decoded;
        start = end;
    }
    return text;
}

SettingsReadResult readSettingsText(const QString &fileText, const SettingsValues &fallback,
                                    SettingsTarget *target, SettingsValues *out,
                                    const QList<int> &badLines)
{
    SettingsValues &v = *out;
    SettingsReadResult result;
    // A byte order mark from an editor is no part of record 1.
    const QString text = fileText.startsWith(QChar(0xFEFF)) ? fileText.mid(1) : fileText;
    RecordReader reader(text);
    int recordNo = 0;

    // Only the first failure is recorded; later ones still fall back but leave badRecord and
    // badLine as they are.
    auto fail = [&](int line) {
        if (!result.damaged) {
            result.damaged = true;
            result.badRecord = recordNo;
            result.badLine = line;
        }
    };
    // A record that takes in any line whose bytes were no text holds U+FFFD for them.
    auto firstBadLine = [&](int first, int last) {
        for (int bad : badLines) {
            if (bad >= first && bad <= last)
                return bad;
        }
        return 0;
    };
    // With no target the values are only read; a record the target refuses counts as damage on its
    // line.
    auto apply = [&](SettingsRecord record, int slot, int line) {
        if (target && !target->applyRecord(record, slot, v))
            fail(line);
    };
    // One record: read, convert, or fall back; then apply.
    auto fieldRecord = [&](SettingsRecord record, int slot, auto convert, auto assign,
                           auto fallbackAssign) {
        ++recordNo;
        const int line = reader.line();
        const std::optional<QString> raw = reader.field();
        const int bad = raw ? firstBadLine(line, reader.lastLine()) : 0;
        bool ok = false;
        if (raw && bad == 0) {
            const auto converted = convert(*raw);
            if (converted) {
                assign(*converted);
                ok = true;
            }
        }
        if (!ok) {
            // A bad line is reported before the record's first line; 0 stands for a record missing
            // at the end of the file.
            fail(bad ? bad : raw ? line : 0);
            fallbackAssign();
        }
        // Every record is applied, fallback values included.
        apply(record, slot, raw ? line : 0);
    };
    // Numbers for 16-bit records are read leniently and rounded half to even within the qint16
    // bounds.
    auto as16 = [](const QString &f) { return roundHalfEven(lenientNumber(f), -32768, 32767); };
    auto asMeasure = [](const QString &f) -> std::optional<float> {
        const auto x = toSingle(lenientNumber(f));
        // A measure beyond kMaxWindowTwips in either direction is refused.
        return x && std::fabs(*x) <= kMaxWindowTwips ? x : std::nullopt;
    };
    auto asText = [](const QString &f) { return std::optional<QString>(f); };
    // Colours must be strict numbers, rounded within the qint32 bounds.
    auto asColor = [](const QString &f) -> std::optional<qint64> {
        const auto n = strictNumber(f);
        return n ? roundHalfEven(*n, std::numeric_limits<qint32>::min(),
                                 std::numeric_limits<qint32>::max())
                 : std::nullopt;
    };

    // Records 1 to 4: a flag line, and the folder line when the flag is set.
    auto toolRecords = [&](SettingsRecord flagRec, quint8 &flag, QString &dir, quint8 fbFlag,
                           const QString &fbDir) {
        ++recordNo;
        const int line = reader.line();
        const std::optional<QString> raw = reader.wholeLine();
        bool folderFollows = false;
        std::optional<qint64> value;
        if (raw && firstBadLine(line, line) == 0) {
            const double number = lenientNumber(*raw);
            // Even when rounding gives no value, the number still decides whether a folder line
            // follows, so the records after it stay in place.
            value = roundHalfEven(number, 0, 255);
            // The writer puts a folder line after every flag that is not 0.
            folderFollows = value ? *value != 0 : number != 0;
        } else if (raw) {
            // A flag line with bytes that are no text must not shift the records after
            // it: what is left of its number decides, else the next line's form, since
            // a folder line (an absolute path) never starts with a number.
            bool readable = false;
            const double number = lenientNumber(*raw, &readable);
            if (readable) {
                folderFollows = number != 0;
            } else if (const std::optional<QString> next = reader.peekLine()) {
                bool numeric = false;
                lenientNumber(*next, &numeric);
                folderFollows = !numeric;
            }
        }
        if (value) {
            flag = quint8(*value);
        } else {
            fail(raw ? line : 0);
            flag = fbFlag;
            // With no flag line at all, the fallback flag decides whether a folder record is still
            // counted, and that record then falls back too.
            if (!raw)
                folderFollows = fbFlag != 0;
        }
        apply(flagRec, 0, line);
        if (!folderFollows)
            return;
        ++recordNo;
        const int folderLine = reader.line();
        const std::optional<QString> folder = reader.wholeLine();
        if (folder && firstBadLine(folderLine, folderLine) == 0) {
            dir = *folder;
        } else {
            fail(folder ? folderLine : 0);
            dir = fbDir;
        }
        apply(SettingsRecord(flagRec + 1), 0, folder ? folderLine : 0);
    };

    toolRecords(RecJset, v.jset, v.jdir, fallback.jset, fallback.jdir);
    // Numbering is realigned so the next record is RecVset whether or not a folder line was read.
    recordNo = RecVset - 1;
    toolRecords(RecVset, v.vset, v.vdir, fallback.vset, fallback.vdir);
    recordNo = RecAph - 1;

    fieldRecord(
        RecAph, 0, as16, [&](qint64 x) { v.aph = qint16(x); }, [&] { v.aph = fallback.aph; });
    fieldRecord(
        RecApw, 0, as16, [&](qint64 x) { v.apw = qint16(x); }, [&] { v.apw = fallback.apw; });
    fieldRecord(
        RecWidth, 0, asMeasure, [&](float x) { v.width = x; }, [&] { v.width = fallback.width; });
    fieldRecord(
        RecHeight, 0, asMeasure, [&](float x) { v.height = x; },
        [&] { v.height = fallback.height; });
    fieldRecord(
        RecTop, 0, asMeasure, [&](float x) { v.top = x; }, [&] { v.top = fallback.top; });
    fieldRecord(
        RecLeft, 0, asMeasure, [&](float x) { v.left = x; }, [&] { v.left = fallback.left; });
    // Two records hold the font name, and whichever is read last decides fontName, including its
    // fallback.
    for (SettingsRecord rec : {RecFontName1, RecFontName2})
        fieldRecord(
            rec, 0, asText, [&](const QString &x) { v.fontName = x; },
            [&] { v.fontName = fallback.fontName; });
    fieldRecord(
        RecBold, 0, toBoolean, [&](bool x) { v.fontBold = x; },
        [&] { v.fontBold = fallback.fontBold; });
    fieldRecord(
        RecItalic, 0, toBoolean, [&](bool x) { v.fontItalic = x; },
        [&] { v.fontItalic = fallback.fontItalic; });
    fieldRecord(
        RecFontSize, 0,
        [&](const QString &f) -> std::optional<float> {
            const auto n = strictNumber(f);
            const auto size = n ? toSingle(*n) : std::nullopt;
            // The font size must be a strict number that fits a float and lies between
            // kMinFontSize and kMaxFontSize.
            return size && *size >= kMinFontSize && *size <= kMaxFontSize ? size : std::nullopt;
        },
        [&](float x) { v.fontSize = x; }, [&] { v.fontSize = fallback.fontSize; });
    fieldRecord(
        RecForeColor, 0, asColor, [&](qint64 x) { v.foreColor = qint32(x); },
        [&] { v.foreColor = fallback.foreColor; });
    fieldRecord(
        RecBackColor, 0, asColor, [&](qint64 x) { v.backColor = qint32(x); },
        [&] { v.backColor = fallback.backColor; });
    // Each slot takes three records in turn: text, label, then back.
    for (int i = 0; i < kSnippetSlots; ++i) {
        fieldRecord(
            RecSnippetText, i, asText, [&](const QString &x) { v.bttext[i] = x; },
            [&] { v.bttext[i] = fallback.bttext[i]; });
        fieldRecord(
            RecSnippetLabel, i, asText, [&](const QString &x) { v.btlabel[i] = x; },
            [&] { v.btlabel[i] = fallback.btlabel[i]; });
        fieldRecord(
            RecSnippetBack, i, as16, [&](qint64 x) { v.btback[i] = qint16(x); },
            [&] { v.btback[i] = fallback.btback[i]; });
    }
    return result;
}

QString writeSettingsText(const SettingsValues &v)
{
    QString out;
    auto line = [&out](const QString &text) {
        out += text;
        out += QLatin1String("\r\n");
    };
    // The order here must match readSettingsText record for record, or every later record is read
    // as the wrong one.
    line(numberRecordText(v.jset));
    // A folder line follows only a non-zero flag, which is what the reader expects.
    if (v.jset != 0)
        line(flagLine(v.jdir));
    line(numberRecordText(v.vset));
    if (v.vset != 0)
        line(flagLine(v.vdir));
    line(numberRecordText(v.aph));
    line(numberRecordText(v.apw));
    line(singleText(v.width));
    line(singleText(v.height));
    line(singleText(v.top));
    line(singleText(v.left));
    line(fieldText(v.fontName));
    // Written twice to fill both font name records.
    line(fieldText(v.fontName));
    // These words read back through toBoolean.
    line(v.fontBold ? QStringLiteral("True") : QStringLiteral("False"));
    line(v.fontItalic ? QStringLiteral("True") : QStringLiteral("False"));
    line(singleText(v.fontSize));
    line(numberRecordText(v.foreColor));
    line(numberRecordText(v.backColor));
    for (int i = 0; i < kSnippetSlots; ++i) {
        line(fieldText(v.bttext[i]));
        line(fieldText(v.btlabel[i]));
        line(numberRecordText(v.btback[i]));
    }
    return out;
}

} // namespace ruko
