#pragma once

#include "core/recoveryfile.h"
#include "platform/textsnapshot.h"

#include <QObject>
#include <QPointer>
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

// Keeps this editor's recovery file: written a moment after the last change (and
// at most `longest` after the first of a run of changes), removed once the text
// has no unsaved edits, and when the keeper ends unless its session ended. Only a
// snapshot of the text is taken on the caller's thread; joining, encoding, writing
// and syncing run on a thread of their own, so typing never waits for the disk. The
// file also records what the document's file on disk was when the edits began.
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

    // Keeps every change of `text`, whatever made it, and takes the text from it (the
    // record that `snapshot` gives then needs none).
    void follow(TextSnapshot *text);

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

signals:
    // "復元用ファイルを書けません" with the reason, once, when the folder or a write
    // fails; empty once a write succeeds again.
    void noticeChanged(const QString &text);

private:
    struct Job
    {
        bool remove = false;
        RecoveryRecord record;
        std::optional<TextSnapshot::Chunks> text;
    };
    void flush();
    void post(Job job);
    void wait();
    void run();
    void carryOut(Job &job);
    void restamp(const QString &path);
    void report(bool ok, const QString &reason);

    QString m_folder;
    QString m_path;
    std::function<RecoveryRecord()> m_snapshot;
    std::function<bool()> m_hasEdits;
    QPointer<TextSnapshot> m_text; // the document may go first
    QTimer m_quiet;
    QTimer m_longest;
    QDateTime m_changed;
    bool m_frozen = false;
    bool m_onDisk = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_next;
    std::optional<QString> m_restamp; // the file whose stamp to take afresh
    bool m_busy = false;
    bool m_stop = false;
    // The worker's own: the stamp of the document's file, and whether writes fail.
    QString m_basePath;
    std::optional<FileStamp> m_base;
    bool m_failing = false;
    std::thread m_thread;
};

} // namespace ruko
