#pragma once

#include <QByteArray>
#include <QString>

namespace ruko {

// What a file on disk was at one moment: enough to tell later whether someone
// else has changed it. Size and modification time are cheap to compare; the
// checksum settles it when a program rewrote the same bytes or kept the time.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedMs = 0; // modification time, ms since the epoch (UTC)
    QByteArray sha256;     // hex of the file's bytes; empty when not read

    bool operator==(const FileStamp &other) const = default;
};

// The stamp of a file now. A path that is not a readable regular file gives a
// stamp with exists == false.
FileStamp fileStampOf(const QString &path);

// The stamp of bytes just written to `path` (size and checksum from the bytes,
// the time from the file), so that a save need not read its own file back.
FileStamp fileStampAfterWrite(const QString &path, const QByteArray &bytes);

// True when the file's content differs from what `before` recorded: a missing
// file, another size, or other bytes. A new time over the same bytes is not a
// change. Reads the file when the sizes match: a time can stay the same
// across two writes within the file system's granularity.
bool fileChangedSince(const QString &path, const FileStamp &before, FileStamp *now = nullptr);

// The stamp as one line of text, and back ("" for a file that does not exist).
QString fileStampText(const FileStamp &stamp);
bool parseFileStampText(const QString &text, FileStamp *stamp);

} // namespace ruko
