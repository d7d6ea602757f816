/*
 * Takes and compares snapshots of a file: size, modification time and SHA-256 hex. statOnly gives
 * the cheap metadata, fileStampOf adds the hash, and fileChangedSince hashes only when the sizes
 * match. fileStampText and parseFileStampText turn a stamp into one line of text and back.
 */
#include "core/filestamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace ruko {

namespace {

QByteArray hashOfFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *ok = hash.addData(&file);
    return hash.result().toHex();
}

FileStamp statOnly(const QString &path)
{
    FileStamp stamp;
    const QFileInfo info(path);
    // A directory or any other non-regular path gives exists == false.
    if (!info.exists() || !info.isFile())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return stamp;
}

} // namespace

FileStamp fileStampOf(const QString &path)
{
    FileStamp stamp = statOnly(path);
    if (!stamp.exists)
        return stamp;
    bool ok = true;
    stamp.sha256 = hashOfFile(path, &ok);
    if (!ok)
        return FileStamp{};
    return stamp;
}

FileStamp fileStampAfterWrite(const QString &path, const QByteArray &bytes)
{
    FileStamp stamp = statOnly(path);
    // exists and size come from the bytes even if the stat failed; in that case modifiedMs stays
    // 0.
    stamp.exists = true;
    stamp.size = bytes.size();
    stamp.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return stamp;
}

bool fileChangedSince(const QString &path, const FileStamp &before, FileStamp *now)
{
    FileStamp current = statOnly(path);
    bool changed;
    // When one side is missing, it is a change only if the other exists; two missing files are no
    // change.
    if (!current.exists || !before.exists) {
        changed = current.exists != before.exists;
    } else if (current.size != before.size) {
        changed = true;
    } else {
        bool ok = true;
        current.sha256 = hashOfFile(path, &ok);
        // A read failure counts as a change. Only in this branch does *now get a hash; otherwise
        // its sha256 stays empty.
        changed = !ok || current.sha256 != before.sha256;
    }
    if (now)
        *now = current;
    return changed;
}

QString fileStampText(const FileStamp &stamp)
{
    if (!stamp.exists)
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(stamp.size)
        .arg(stamp.modifiedMs)
        .arg(QString::fromLatin1(stamp.sha256));
}

bool parseFileStampText(const QString &text, FileStamp *stamp)
{
    *stamp = FileStamp{};
    // The stamp was reset first, so an empty text gives a missing file and returns true, and a
    // false return leaves the stamp empty.
    if (text.isEmpty())
        return true;
    const QStringList parts = text.split(u' ');
    if (parts.size() != 3)
        return false;
    bool sizeOk = false;
    bool timeOk = false;
    const qint64 size = parts[0].toLongLong(&sizeOk);
    const qint64 time = parts[1].toLongLong(&timeOk);
    const QByteArray hash = parts[2].toLatin1();
    // The hash must be exactly 64 lowercase hex characters, as toHex writes it. The time may be
    // negative but the size may not.
    if (!sizeOk || !timeOk || size < 0 || hash.size() != 64)
        return false;
    for (char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    stamp->exists = true;
    stamp->size = size;
    stamp->modifiedMs = time;
    stamp->sha256 = hash;
    return true;
}

} // namespace ruko
