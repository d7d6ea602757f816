#pragma once

#include "core/codec.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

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

// Atomic and synced, readable by the user alone.
bool writeRecoveryFile(const QString &path, const RecoveryRecord &record, QString *error);
// Refuses a file larger than maxBytes before reading it; `error` says why a file
// could not be read at all.
RecoveryFault readRecoveryFile(const QString &path, RecoveryRecord *record, QString *error,
                               qint64 maxBytes = kRecoveryMaxBytes);

} // namespace ruko
