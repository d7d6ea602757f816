/*
 * Turns a recovery record into a line-keyed byte format and back, and keeps it on disk.
 * recoveryBytes writes the fields in a fixed order, then the raw UTF-16 text, then a SHA-256 hex
 * digest; parseRecoveryBytes reads them in that same order, so the two must change together. On
 * Unix, writes go to a fresh name beside the target, are synced, and are renamed over it, and the
 * folder is synced afterwards. The Unix calls refuse anything at a name that is not the user's own
 * regular file. Other systems fall back to Qt's file classes.
 */
#include "recoveryfile.h"

#include "core/checkedfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ruko {

namespace {

// The text is kept as UTF-16 code units, so any text the editor can hold comes
// back exactly; a digest over everything before it tells a whole file from a torn one.
const QByteArray kMagic = "RukoJava recovery 1\n";
// The trailer is "end ", the 64-character digest and a newline; the parser depends on that fixed
// length.
const QByteArray kEnd = "end ";
// The parser sets the time spec to UTC again after reading, so the stamp round-trips as UTC.
const QString kStampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

// Escapes the UTF-8 bytes so a path holding CR or LF still fits on one "key value\n" line. For
// example, a backslash becomes two, and LF becomes backslash and 'n'.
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

// Reverses escaped. A trailing lone backslash or an escape other than \\, \n or \r gives false.
// The bytes are then decoded as UTF-8, and invalid sequences also give false.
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

// Lowercase hex from toHex, 64 characters for SHA-256, which is the size the parser expects.
QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// CrLf, and any value the switch does not name, is written as "crlf", which the parser also takes
// as its fallback.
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

// Refuses more than 18 digits, so n * 10 cannot overflow qint64, because 10^18 − 1 is below 2^63.
// There is no sign, so a negative number never parses. "007" gives 7; "" and "-1" give false.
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
// Short when no newline is left. Wrong when the line is not the key, a space and a value; *at is
// then left unchanged, so the caller can try the same line against the next key. The value may be
// empty: "path \n" gives an empty path.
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

// Compares every field; disk compares as an optional, so "not known" differs from any stamp.
bool operator==(const RecoveryRecord &a, const RecoveryRecord &b)
{
    return a.pid == b.pid && a.changed == b.changed && a.path == b.path &&
           a.encoding == b.encoding && a.lineEnds == b.lineEnds && a.caret == b.caret &&
           a.disk == b.disk && a.text == b.text;
}

// The field order must match the keys array in parseRecoveryBytes. The disk line is left out when
// the stamp is not known, and the parser skips it.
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
    // Clamped to 0 because parseNumber accepts no sign.
    out += "caret " + QByteArray::number(qMax<qint64>(0, r.caret)) + '\n';
    if (r.disk)
        out += "disk " + fileStampText(*r.disk).toLatin1() + '\n';
    out += "text " + QByteArray::number(r.text.size()) + '\n';
    // The text is stored as 2 little-endian bytes per UTF-16 unit and may contain newline bytes,
    // so the reader finds its end from the unit count, not by scanning. For "ab": "text 2\n", then
    // 61 00 62 00, then "\n".
    const qsizetype textAt = out.size();
    out.resize(textAt + r.text.size() * 2);
    qToLittleEndian<char16_t>(r.text.utf16(), r.text.size(), out.data() + textAt);
    out += '\n';
    // The digest covers everything from the magic through the newline after the text.
    out += kEnd + digest(out) + '\n';
    return out;
}

RecoveryFault parseRecoveryBytes(const QByteArray &bytes, RecoveryRecord *record, qint64 maxBytes)
{
    if (bytes.isEmpty())
        return RecoveryFault::Empty;
    if (bytes.size() > maxBytes)
        return RecoveryFault::TooLarge;
    // Any prefix of the magic, such as "Ruko", counts as a cut-off file; anything else counts as
    // foreign.
    if (!bytes.startsWith(kMagic))
        return kMagic.startsWith(bytes) ? RecoveryFault::Truncated : RecoveryFault::Foreign;
    qsizetype at = kMagic.size();
    RecoveryRecord r;
    QByteArrayView v;
    static const char *const keys[] = {"pid",      "changed", "path", "encoding", "lineend",
                                       "finalend", "caret",   "disk", "text"};
    qint64 units = 0;
    // Each key must come in this order. A missing or misnamed line is Damaged, except disk.
    for (const char *key : keys) {
        const QByteArrayView k(key);
        switch (takeField(bytes, &at, k, &v)) {
        case Field::Short:
            return RecoveryFault::Truncated;
        case Field::Wrong:
            // Files of older editors have no stamp of the file on disk.
            if (k == "disk")
                continue;
            return RecoveryFault::Damaged;
        case Field::Ok:
            break;
        }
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
            // A bad value is still stored in r, but Damaged is returned first, and *record is
            // written only on success.
            r.encoding = v == "shift-jis" ? TextEncoding::ShiftJis : TextEncoding::System;
        } else if (k == "lineend") {
            ok = v == "crlf" || v == "lf" || v == "cr";
            r.lineEnds.end = v == "lf" ? LineEnd::Lf : v == "cr" ? LineEnd::Cr : LineEnd::CrLf;
        } else if (k == "finalend") {
            ok = v == "yes" || v == "no";
            r.lineEnds.finalLineEnd = v == "yes";
        } else if (k == "caret") {
            ok = parseNumber(v, &r.caret);
        } else if (k == "disk") {
            FileStamp stamp;
            ok = parseFileStampText(QString::fromLatin1(v), &stamp);
            r.disk = stamp;
        } else {
            // The remaining key is "text": its value is the count of UTF-16 units.
            ok = parseNumber(v, &units);
        }
        if (!ok)
            return RecoveryFault::Damaged;
    }
    // units is below 10^18, so units * 2 cannot overflow. The check keeps endAt within reason
    // before it is used.
    if (units * 2 > maxBytes)
        return RecoveryFault::TooLarge;
    const qsizetype textAt = at;
    // endAt is the position just after the newline that follows the text. With textAt 200 and 2
    // units, endAt is 205, and the whole file must then be 205 + 4 + 64 + 1 = 274 bytes.
    const qsizetype endAt = textAt + qsizetype(units) * 2 + 1;
    const qsizetype digestSize = 64;
    if (bytes.size() < endAt + kEnd.size() + digestSize + 1)
        return RecoveryFault::Truncated;
    // Fewer bytes than that layout means Truncated. Any extra byte or misplaced separator means
    // Damaged.
    if (bytes.size() != endAt + kEnd.size() + digestSize + 1 || bytes[endAt - 1] != '\n' ||
        !QByteArrayView(bytes).sliced(endAt).startsWith(kEnd) || !bytes.endsWith('\n'))
        return RecoveryFault::Damaged;
    // The digest is compared as hex bytes, so an uppercase digest does not match.
    if (digest(QByteArrayView(bytes).first(endAt)) !=
        QByteArrayView(bytes).sliced(endAt + kEnd.size(), digestSize))
        return RecoveryFault::Damaged;
    // The text is decoded only once the digest has matched.
    r.text.resize(qsizetype(units));
    qFromLittleEndian<char16_t>(bytes.constData() + textAt, units, r.text.data());
    // A caret equal to the length, at the end of the text, is allowed.
    if (r.caret > r.text.size())
        return RecoveryFault::Damaged;
    *record = std::move(r);
    return RecoveryFault::None;
}

// None gives an empty string.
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

#ifdef Q_OS_UNIX

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Opens the containing folder and fsyncs it, so that a rename or unlink in it reaches the disk.
// errno is taken before close, which may change it.
bool syncFolderOf(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = errnoText(e);
        return false;
    }
    ::close(fd);
    return true;
}

// Under lstat a link is never S_ISREG, so a link fails here whatever it points to.
bool ownRegular(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// lstat: 1 own regular file, 0 nothing there, -1 something else.
int whatIsAt(const QByteArray &path)
{
    struct stat info;
    // Any lstat error other than ENOENT, such as EACCES, gives -1, and callers refuse it.
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? 0 : -1;
    return ownRegular(info) ? 1 : -1;
}

QString notOwnFileText(const QString &path)
{
    return QStringLiteral("復元用ファイルの場所に、ほかのものがあります（%1）")
        .arg(nativePath(path));
}

// When create is set and the folder is missing, the parents are made by mkpath with default
// permissions, and the folder itself with 0700. EEXIST is tolerated in case the folder appears in
// between, and the call then checks again without create, so a new folder passes the same tests.
bool checkFolder(const QString &folder, bool create, QString *reason)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        const int e = errno;
        if (e == ENOENT && create) {
            if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
                (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)) {
                if (reason)
                    *reason = QStringLiteral("フォルダーを作れません（%1）：%2")
                                  .arg(nativePath(folder), errnoText(errno));
                return false;
            }
            return checkFolder(folder, false, reason);
        }
        if (reason)
            *reason = e == ENOENT
                          ? QStringLiteral("フォルダーがありません（%1）").arg(nativePath(folder))
                          : QStringLiteral("フォルダーを調べられません（%1）：%2")
                                .arg(nativePath(folder), errnoText(e));
        return false;
    }
    QString why;
    // lstat reports the link itself, so a linked folder is refused rather than followed.
    if (S_ISLNK(info.st_mode))
        why = QStringLiteral("フォルダーがシンボリックリンクです（%1）");
    else if (!S_ISDIR(info.st_mode))
        why = QStringLiteral("フォルダーの場所にフォルダーでないものがあります（%1）");
    else if (info.st_uid != ::geteuid())
        why = QStringLiteral("フォルダーがほかのユーザーのものです（%1）");
    else if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        why = QStringLiteral("フォルダーをほかのユーザーが使えます（%1）");
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why.arg(nativePath(folder));
    return false;
}

} // namespace

bool makePrivateFolder(const QString &folder, QString *reason)
{
    return checkFolder(folder, true, reason);
}

bool isPrivateFolder(const QString &folder, QString *reason)
{
    return checkFolder(folder, false, reason);
}

bool isOwnRegularFile(const QString &path)
{
    return whatIsAt(QFile::encodeName(path)) == 1;
}

// Nothing at the target (0) or the user's own regular file (1) may be written. Anything else is
// refused before any bytes are made.
bool writeRecoveryFile(const QString &path, const RecoveryRecord &record, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    if (whatIsAt(target) < 0) {
        *error = notOwnFileText(path);
        return false;
    }
    const QByteArray bytes = recoveryBytes(record);
    // A new name in the same folder, made by this call alone: nothing planted is followed.
    QByteArray temp;
    int fd = -1;
    // The suffix is the last 8 base-36 digits of a random number. O_EXCL with O_NOFOLLOW fails on
    // any existing name or link, so a name collision (EEXIST) tries another, up to 100 times. Any
    // other error stops at once.
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = target + '.' +
               QByteArray::number(QRandomGenerator::global()->generate64(), 36).right(8);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    qsizetype done = 0;
    int failure = 0;
    // write may store fewer bytes than asked and may be interrupted (EINTR), so the loop resumes.
    // A zero-byte write is taken as ENOSPC so the loop cannot spin.
    while (done < bytes.size() && !failure) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            done += n;
    }
    // The content is synced before the rename, so the new name never points at unwritten data.
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    // The target is checked again just before the rename. Something that appeared there meanwhile
    // gives EEXIST, which is reported as "not own".
    if (!failure && whatIsAt(target) < 0)
        failure = EEXIST;
    // rename() replaces whatever name is at the target, never what a link points to.
    if (!failure && ::rename(temp.constData(), target.constData()) != 0)
        failure = errno;
    // On any failure the temporary file is removed.
    if (failure) {
        ::unlink(temp.constData());
        *error = failure == EEXIST ? notOwnFileText(path) : errnoText(failure);
        return false;
    }
    // The rename becomes durable only with the folder sync; its failure returns false although the
    // file is already in place.
    return syncFolderOf(path, error);
}

// O_NOFOLLOW refuses a link at the name, and fstat on the open descriptor checks the very object
// that will be read.
RecoveryFault readRecoveryFile(const QString &path, RecoveryRecord *record, QString *error,
                               qint64 maxBytes)
{
    // Non-blocking: a pipe planted under the name must not hold the start.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return RecoveryFault::Unreadable;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !ownRegular(info)) {
        ::close(fd);
        *error = notOwnFileText(path);
        return RecoveryFault::Unreadable;
    }
    QFile file;
    // From here QFile owns the descriptor and closes it, so the later returns do not call ::close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return RecoveryFault::Unreadable;
    }
    // read asks for one byte more than the limit, so a file that grew after fstat comes out larger
    // than maxBytes and the parser reports TooLarge.
    if (info.st_size > maxBytes)
        return RecoveryFault::TooLarge;
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return RecoveryFault::Unreadable;
    }
    return parseRecoveryBytes(bytes, record, maxBytes);
}

// Nothing at the name counts as removed. An ENOENT from unlink, for a file gone in between, also
// succeeds and still syncs the folder.
bool removeRecoveryFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int at = whatIsAt(name);
    if (at == 0)
        return true;
    if (at < 0) {
        if (error)
            *error = notOwnFileText(path);
        return false;
    }
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        if (error)
            *error = errnoText(errno);
        return false;
    }
    return syncFolderOf(path, error);
}

bool renameRecoveryFile(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The source must be the user's own regular file and the target name must be free. The error
    // names whichever side failed.
    if (whatIsAt(source) != 1 || whatIsAt(target) != 0) {
        if (error)
            *error = notOwnFileText(whatIsAt(source) != 1 ? from : to);
        return false;
    }
    if (::rename(source.constData(), target.constData()) != 0) {
        if (error)
            *error = errnoText(errno);
        return false;
    }
    return syncFolderOf(to, error);
}

#else

// Only permissions are set here; ownership and links are not checked.
bool makePrivateFolder(const QString &folder, QString *reason)
{
    if (QDir().mkpath(folder) &&
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner))
        return true;
    if (reason)
        *reason =
            QStringLiteral("フォルダーを作れません（%1）").arg(QDir::toNativeSeparators(folder));
    return false;
}

// Only checks for a real folder, not its owner or access.
bool isPrivateFolder(const QString &folder, QString *reason)
{
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        return true;
    if (reason)
        *reason =
            QStringLiteral("フォルダーがありません（%1）").arg(QDir::toNativeSeparators(folder));
    return false;
}

bool isOwnRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// Passes the bytes to writeFileChecked with owner read and write permissions.
bool writeRecoveryFile(const QString &path, const RecoveryRecord &record, QString *error)
{
    return writeFileChecked(path, recoveryBytes(record), error,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

RecoveryFault readRecoveryFile(const QString &path, RecoveryRecord *record, QString *error,
                               qint64 maxBytes)
{
    QFile file(path);
    // A link or non-file gives Unreadable, just as a failed open does.
    if (!isOwnRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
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

// A file that does not exist counts as removed.
bool removeRecoveryFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// A plain QFile rename, with none of the Unix ownership checks.
bool renameRecoveryFile(const QString &from, const QString &to, QString *error)
{
    QFile file(from);
    if (file.rename(to))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

#endif

} // namespace ruko
