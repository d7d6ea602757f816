#include "recoveryfile.h"

#include "core/checkedfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

namespace ruko {

namespace {

// The text is kept as UTF-16 code units, so any text the editor can hold comes
// back exactly; a digest over everything before it tells a whole file from a torn one.
const QByteArray kMagic = "RukoJava recovery 1\n";
const QByteArray kEnd = "end ";
const QString kStampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

QByteArray escaped(const QString &s)
{
    QByteArray out;
    for (char c : s.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool unescaped(QByteArrayView in, QString *out)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            bytes += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        default:
            return false;
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *out = utf8(bytes);
    return !utf8.hasError();
}

QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

const char *lineEndName(LineEnd end)
{
    switch (end) {
    case LineEnd::Lf:
        return "lf";
    case LineEnd::Cr:
        return "cr";
    case LineEnd::CrLf:
        break;
    }
    return "crlf";
}

bool parseNumber(QByteArrayView text, qint64 *out)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
}

// Reads "key value\n" at `at`; false when the bytes end first or the key differs.
enum class Field { Ok, Short, Wrong };
Field takeField(const QByteArray &bytes, qsizetype *at, QByteArrayView key, QByteArrayView *value)
{
    const qsizetype eol = bytes.indexOf('\n', *at);
    if (eol < 0)
        return Field::Short;
    const QByteArrayView rest = QByteArrayView(bytes).sliced(*at, eol - *at);
    if (!rest.startsWith(key) || rest.size() <= key.size() || rest[key.size()] != ' ')
        return Field::Wrong;
    *value = rest.sliced(key.size() + 1);
    *at = eol + 1;
    return Field::Ok;
}

} // namespace

bool operator==(const RecoveryRecord &a, const RecoveryRecord &b)
{
    return a.pid == b.pid && a.changed == b.changed && a.path == b.path &&
           a.encoding == b.encoding && a.lineEnds == b.lineEnds && a.caret == b.caret &&
           a.text == b.text;
}

QByteArray recoveryBytes(const RecoveryRecord &r)
{
    QByteArray out = kMagic;
    out += "pid " + QByteArray::number(r.pid) + '\n';
    out += "changed " + r.changed.toUTC().toString(kStampFormat).toLatin1() + '\n';
    out += "path " + escaped(r.path) + '\n';
    out += QByteArray("encoding ") +
           (r.encoding == TextEncoding::ShiftJis ? "shift-jis" : "system") + '\n';
    out += QByteArray("lineend ") + lineEndName(r.lineEnds.end) + '\n';
    out += QByteArray("finalend ") + (r.lineEnds.finalLineEnd ? "yes" : "no") + '\n';
    out += "caret " + QByteArray::number(qMax<qint64>(0, r.caret)) + '\n';
    out += "text " + QByteArray::number(r.text.size()) + '\n';
    const qsizetype textAt = out.size();
    out.resize(textAt + r.text.size() * 2);
    qToLittleEndian<char16_t>(r.text.utf16(), r.text.size(), out.data() + textAt);
    out += '\n';
    out += kEnd + digest(out) + '\n';
    return out;
}

RecoveryFault parseRecoveryBytes(const QByteArray &bytes, RecoveryRecord *record, qint64 maxBytes)
{
    if (bytes.isEmpty())
        return RecoveryFault::Empty;
    if (bytes.size() > maxBytes)
        return RecoveryFault::TooLarge;
    if (!bytes.startsWith(kMagic))
        return kMagic.startsWith(bytes) ? RecoveryFault::Truncated : RecoveryFault::Foreign;
    qsizetype at = kMagic.size();
    RecoveryRecord r;
    QByteArrayView v;
    static const char *const keys[] = {"pid",     "changed",  "path",  "encoding",
                                       "lineend", "finalend", "caret", "text"};
    qint64 units = 0;
    for (const char *key : keys) {
        switch (takeField(bytes, &at, QByteArrayView(key), &v)) {
        case Field::Short:
            return RecoveryFault::Truncated;
        case Field::Wrong:
            return RecoveryFault::Damaged;
        case Field::Ok:
            break;
        }
        const QByteArrayView k(key);
        bool ok = true;
        if (k == "pid") {
            ok = parseNumber(v, &r.pid);
        } else if (k == "changed") {
            r.changed = QDateTime::fromString(QString::fromLatin1(v), kStampFormat);
            r.changed.setTimeSpec(Qt::UTC);
            ok = r.changed.isValid();
        } else if (k == "path") {
            ok = unescaped(v, &r.path);
        } else if (k == "encoding") {
            ok = v == "system" || v == "shift-jis";
            r.encoding = v == "shift-jis" ? TextEncoding::ShiftJis : TextEncoding::System;
        } else if (k == "lineend") {
            ok = v == "crlf" || v == "lf" || v == "cr";
            r.lineEnds.end = v == "lf" ? LineEnd::Lf : v == "cr" ? LineEnd::Cr : LineEnd::CrLf;
        } else if (k == "finalend") {
            ok = v == "yes" || v == "no";
            r.lineEnds.finalLineEnd = v == "yes";
        } else if (k == "caret") {
            ok = parseNumber(v, &r.caret);
        } else {
            ok = parseNumber(v, &units);
        }
        if (!ok)
            return RecoveryFault::Damaged;
    }
    if (units * 2 > maxBytes)
        return RecoveryFault::TooLarge;
    const qsizetype textAt = at;
    const qsizetype endAt = textAt + qsizetype(units) * 2 + 1;
    const qsizetype digestSize = 64;
    if (bytes.size() < endAt + kEnd.size() + digestSize + 1)
        return RecoveryFault::Truncated;
    if (bytes.size() != endAt + kEnd.size() + digestSize + 1 || bytes[endAt - 1] != '\n' ||
        !QByteArrayView(bytes).sliced(endAt).startsWith(kEnd) || !bytes.endsWith('\n'))
        return RecoveryFault::Damaged;
    if (digest(QByteArrayView(bytes).first(endAt)) !=
        QByteArrayView(bytes).sliced(endAt + kEnd.size(), digestSize))
        return RecoveryFault::Damaged;
    r.text.resize(qsizetype(units));
    qFromLittleEndian<char16_t>(bytes.constData() + textAt, units, r.text.data());
    if (r.caret > r.text.size())
        return RecoveryFault::Damaged;
    *record = std::move(r);
    return RecoveryFault::None;
}

QString recoveryFaultText(RecoveryFault fault)
{
    switch (fault) {
    case RecoveryFault::None:
        return QString();
    case RecoveryFault::Empty:
        return QStringLiteral("ファイルが空です。");
    case RecoveryFault::Foreign:
        return QStringLiteral("復元用のファイルではありません。");
    case RecoveryFault::Truncated:
        return QStringLiteral("ファイルが途中で切れています。");
    case RecoveryFault::Damaged:
        return QStringLiteral("ファイルの内容が壊れています。");
    case RecoveryFault::TooLarge:
        return QStringLiteral("ファイルが大きすぎます。");
    case RecoveryFault::Unreadable:
        return QStringLiteral("ファイルを読めません。");
    }
    return QString();
}

bool writeRecoveryFile(const QString &path, const RecoveryRecord &record, QString *error)
{
    return writeFileChecked(path, recoveryBytes(record), error,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

RecoveryFault readRecoveryFile(const QString &path, RecoveryRecord *record, QString *error,
                               qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return RecoveryFault::Unreadable;
    }
    if (file.size() > maxBytes)
        return RecoveryFault::TooLarge;
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return RecoveryFault::Unreadable;
    }
    return parseRecoveryBytes(bytes, record, maxBytes);
}

} // namespace ruko
