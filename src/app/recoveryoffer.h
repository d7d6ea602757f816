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

// The public top-level class a source declares (comments and literals left out), or empty.
QString publicClassName(const QString &source);

// The name a text goes by as a source: its file's, else its public class's with
// .java (無題.java without one).
QString sourceFileName(const QString &filePath, const QString &text);

// Whether the file on disk differs from what it was when the edits began. False when
// that is not known (a file of an older editor) or the file is gone: nothing newer is there.
bool changedOnDisk(const RecoveryRecord &record);

// Where a restored text that cannot be shown now is saved, so that it compiles as it
// is: a new folder beside its file, <name>.recovered-<yyyyMMdd-HHmmss>/, holding it
// under the file's own name; a text without a file, or whose folder cannot be
// written, in `home`, under its public class's name, else 無題.java.
QString recoveredCopyPath(const RecoveryRecord &record, const QString &home);

// What the editor does with a restored text.
struct RecoveryTargets
{
    // Puts the text into the editor; true once the editor keeps it safe.
    std::function<bool(const RecoveryRecord &)> restore;
    // Opens a saved copy in the editor; true when it did.
    std::function<bool(const QString &path)> open;
    // The file the command line names, opened after the question; empty: none.
    QString commandLineFile;
};

// The question at start, for each abandoned recovery file in turn, saying what 復元
// will do: put the text into the editor through `restore`, when nothing is there yet,
// its file has not changed on disk since, and the command line names no other file;
// else save it under recoveredCopyPath, and open that copy when its file changed on
// disk and the editor has nothing else to show. 破棄 removes it after one more
// question. An unreadable file is moved aside, never trusted, and named in a message.
// Returns true when a text was put into the editor.
bool offerRecoveries(const QString &folder, const QString &home, MsgBox &msg,
                     const RecoveryTargets &targets);

} // namespace ruko
