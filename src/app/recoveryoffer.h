#pragma once

#include "core/recoveryfile.h"

#include <QStringList>
#include <functional>

namespace ruko {

class MsgBox;

extern const QString kRecoveryTitle;

// The recovery files in `folder` whose editor no longer runs, oldest change first.
// Leftovers of a write that never finished are removed on the way.
QStringList abandonedRecoveryFiles(const QString &folder);

// Where the 1-based line of the kept text first differs from the file at `path`, as
// a line for the question (which line, and what it now holds).
QString differenceFromDisk(const RecoveryRecord &record);

// Where a text restored beside another one in the editor is saved:
// <name>.recovered-<date>.java beside its file, or in `home` for a text without one.
QString recoveredFileName(const RecoveryRecord &record, const QString &home);

// The question at start, for each abandoned recovery file in turn: 復元 puts the
// first into the editor through `restore` (true once the editor keeps it safe) and
// saves each later one under recoveredFileName; 破棄 removes it after one more
// question. An unreadable file is moved aside, never trusted, and named in a message.
// Returns true when a text was put into the editor.
bool offerRecoveries(const QString &folder, const QString &home, MsgBox &msg,
                     const std::function<bool(const RecoveryRecord &)> &restore);

} // namespace ruko
