#pragma once

#include "core/recoveryfile.h"

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ruko {

// The user's state folder for recovery files: $XDG_STATE_HOME/rukojava/recovery,
// else ~/.local/state/rukojava/recovery.
QString defaultRecoveryFolder();

// Creates the folder (its parents as any folder) and makes it the user's alone.
bool makePrivateFolder(const QString &folder);

// Keeps this editor's recovery file: written a moment after the last change (and
// at most `longest` after the first of a run of changes), removed once the text
// has no unsaved edits, and when the keeper ends unless its session ended. The text
// is taken on the caller's thread; encoding, writing and syncing run on a thread of
// their own, so typing never waits for the disk.
class RecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    // `snapshot` gives the record to keep (text, path, encoding, caret); `hasEdits`
    // whether the text differs from its file.
    RecoveryKeeper(const QString &folder, std::function<RecoveryRecord()> snapshot,
                   std::function<bool()> hasEdits, QObject *parent = nullptr);
    ~RecoveryKeeper() override;

    void setIntervals(int quietMs, int longestMs);
    QString filePath() const { return m_path; }

    // A change notification of the text.
    void textChanged();
    // The text has no unsaved edits any more (saved, opened, or undone to its file).
    void editsSettled();
    // Writes (or removes) now and returns once the disk has it.
    void flushNow();
    // A normal close: the file goes, and nothing is written after.
    void discard();
    // The session ends: the file is written at once and kept, and nothing changes it after.
    void endSession();

    // Whether `path` is the file of a keeper alive in this process.
    static bool keptHere(const QString &path);

private:
    struct Job
    {
        bool remove = false;
        RecoveryRecord record;
    };
    void flush();
    void post(Job job);
    void wait();
    void run();

    QString m_folder;
    QString m_path;
    std::function<RecoveryRecord()> m_snapshot;
    std::function<bool()> m_hasEdits;
    QTimer m_quiet;
    QTimer m_longest;
    QDateTime m_changed;
    bool m_frozen = false;
    bool m_onDisk = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_next;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace ruko
