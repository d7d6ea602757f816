#pragma once

#include "core/codec.h"
#include "core/filestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace ruko {

// What an editor keeps of an edited text so that it survives the editor's end:
// the whole text, where it belongs and how it is written back.
struct RecoveryRecord
{
    qint64 pid = 0;    // the editor that wrote it
    QDateTime changed; // the last change, UTC
    QString path;      // the document's file; empty for a text without one
    TextEncoding encoding = TextEncoding::System;
    LineEndStyle lineEnds; // how the file ends its lines
    qint64 caret = 0;
    // The file on disk when the edits began; none: not known (a file of an older
    // editor). A stamp that does not exist: there was no file.
    std::optional<FileStamp> disk;
    QString text; // the editor's text, exactly
};

bool operator==(const RecoveryRecord &a, const RecoveryRecord &b);

enum class RecoveryFault { None, Empty, Foreign, Truncated, Damaged, TooLarge, Unreadable };

// Larger files are refused unread: no editor text comes near it.
constexpr qint64 kRecoveryMaxBytes = qint64(512) << 20;

QByteArray recoveryBytes(const RecoveryRecord &record);
RecoveryFault parseRecoveryBytes(const QByteArray &bytes, RecoveryRecord *record,
                                 qint64 maxBytes = kRecoveryMaxBytes);

// Why a recovery file was refused, in words for the user.
QString recoveryFaultText(RecoveryFault fault);

// The recovery folder must be the user's own: a real folder (not a link), owned by
// the user, without group or other access (taken away when the user owns it).
// makePrivateFolder makes it (its parents as any folder) when it is missing;
// isPrivateFolder does not. False with the reason, in words for the user, otherwise.
bool makePrivateFolder(const QString &folder, QString *reason = nullptr);
bool isPrivateFolder(const QString &folder, QString *reason = nullptr);

// Whether `path` is a regular file of the user's own (a link is not, whatever it
// points to).
bool isOwnRegularFile(const QString &path);

// Atomic and synced, readable by the user alone: written to a new file beside it,
// never through a link, then renamed over it, and the folder synced. Something at
// `path` that is not the user's own regular file is left alone, and the write refused.
bool writeRecoveryFile(const QString &path, const RecoveryRecord &record, QString *error);
// Refuses a file larger than maxBytes, a link or anything but the user's own regular
// file before reading it; `error` says why a file could not be read at all.
RecoveryFault readRecoveryFile(const QString &path, RecoveryRecord *record, QString *error,
                               qint64 maxBytes = kRecoveryMaxBytes);
// Removes or renames the user's own regular file only, and syncs the folder.
bool removeRecoveryFile(const QString &path, QString *error = nullptr);
bool renameRecoveryFile(const QString &from, const QString &to, QString *error = nullptr);

} // namespace ruko
