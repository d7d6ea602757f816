#include "recoverykeeper.h"

#include "platform/processinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

namespace ruko {

namespace {

std::mutex g_liveMutex;
QSet<QString> &liveFiles()
{
    static QSet<QString> files;
    return files;
}

} // namespace

QString defaultRecoveryFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/rukojava/recovery");
}

RecoveryKeeper::RecoveryKeeper(const QString &folder, std::function<RecoveryRecord()> snapshot,
                               std::function<bool()> hasEdits, QObject *parent)
    : QObject(parent), m_folder(folder), m_snapshot(std::move(snapshot)),
      m_hasEdits(std::move(hasEdits))
{
    m_path = QStringLiteral("%1/%2-%3.recovery")
                 .arg(folder)
                 .arg(currentProcessId())
                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    {
        std::lock_guard lock(g_liveMutex);
        liveFiles().insert(m_path);
    }
    m_quiet.setSingleShot(true);
    m_longest.setSingleShot(true);
    setIntervals(1000, 5000);
    connect(&m_quiet, &QTimer::timeout, this, &RecoveryKeeper::flush);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::flush);
    m_thread = std::thread([this] { run(); });
}

RecoveryKeeper::~RecoveryKeeper()
{
    // An editor that ends in order leaves nothing behind, unless its session ended
    // (then the file waits for the next start). A crash never gets here.
    if (!m_frozen)
        discard();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::lock_guard lock(g_liveMutex);
    liveFiles().remove(m_path);
}

bool RecoveryKeeper::keptHere(const QString &path)
{
    std::lock_guard lock(g_liveMutex);
    return liveFiles().contains(path);
}

void RecoveryKeeper::setIntervals(int quietMs, int longestMs)
{
    m_quiet.setInterval(quietMs);
    m_longest.setInterval(longestMs);
}

void RecoveryKeeper::follow(TextSnapshot *text)
{
    m_text = text;
    connect(text, &TextSnapshot::changed, this, &RecoveryKeeper::textChanged);
}

void RecoveryKeeper::textChanged()
{
    if (m_frozen)
        return;
    m_changed = QDateTime::currentDateTimeUtc();
    m_quiet.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void RecoveryKeeper::editsSettled()
{
    if (m_frozen)
        return;
    m_quiet.stop();
    m_longest.stop();
    if (m_onDisk)
        post({true, {}, {}});
    m_onDisk = false;
    // The text is its file's now: the next edits begin from the file as it is. Its
    // path is set once the call that settled the edits is over.
    QTimer::singleShot(0, this, [this] {
        const QString path = m_snapshot().path;
        {
            std::lock_guard lock(m_mutex);
            m_restamp = path;
        }
        m_wake.notify_all();
    });
}

void RecoveryKeeper::flush()
{
    m_quiet.stop();
    m_longest.stop();
    if (m_frozen)
        return;
    if (!m_hasEdits()) {
        editsSettled();
        return;
    }
    RecoveryRecord record = m_snapshot();
    record.pid = currentProcessId();
    record.changed = m_changed.isValid() ? m_changed : QDateTime::currentDateTimeUtc();
    std::optional<TextSnapshot::Chunks> text;
    if (m_text)
        text = m_text->take();
    post({false, std::move(record), std::move(text)});
    m_onDisk = true;
}

void RecoveryKeeper::flushNow()
{
    flush();
    wait();
}

void RecoveryKeeper::discard()
{
    m_quiet.stop();
    m_longest.stop();
    if (!m_frozen)
        post({true, {}, {}});
    m_frozen = true;
    m_onDisk = false;
    wait();
}

void RecoveryKeeper::endSession()
{
    if (m_frozen)
        return;
    flush();
    m_frozen = true;
    wait();
}

void RecoveryKeeper::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the newest state matters: a write not yet begun gives way to it.
        m_next = std::move(job);
    }
    m_wake.notify_all();
}

void RecoveryKeeper::wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && !m_next && !m_restamp; });
}

void RecoveryKeeper::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_next || m_restamp; });
        if (!m_next && !m_restamp)
            break;
        std::optional<QString> stampOf = std::exchange(m_restamp, std::nullopt);
        std::optional<Job> job = std::exchange(m_next, std::nullopt);
        m_busy = true;
        lock.unlock();
        if (stampOf)
            restamp(*stampOf);
        if (job)
            carryOut(*job);
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

void RecoveryKeeper::restamp(const QString &path)
{
    m_basePath = path;
    m_base = path.isEmpty() ? FileStamp{} : fileStampOf(path);
}

void RecoveryKeeper::carryOut(Job &job)
{
    QString reason;
    if (job.remove) {
        // A folder that is no longer the user's own is not reached into.
        const QFileInfo folder(m_folder);
        bool ok = true;
        if (folder.exists() || folder.isSymLink())
            ok = isPrivateFolder(m_folder, &reason) && removeRecoveryFile(m_path, &reason);
        report(ok, reason);
        return;
    }
    if (job.text)
        job.record.text = job.text->text();
    // The edits began from the file as it was when the text was last its file's.
    if (!m_base || job.record.path != m_basePath)
        restamp(job.record.path);
    job.record.disk = m_base;
    // Checked at every write: the folder may have been removed or changed since.
    const bool ok =
        makePrivateFolder(m_folder, &reason) && writeRecoveryFile(m_path, job.record, &reason);
    report(ok, reason);
}

void RecoveryKeeper::report(bool ok, const QString &reason)
{
    // Once a failing run: a full disk would otherwise speak at every pause.
    if (ok == !m_failing)
        return;
    m_failing = !ok;
    const QString text =
        ok ? QString() : QStringLiteral("復元用ファイルを書けません：%1").arg(reason);
    if (!ok)
        qWarning("rukojava: %s", qPrintable(text));
    QMetaObject::invokeMethod(
        this, [this, text] { emit noticeChanged(text); }, Qt::QueuedConnection);
}

} // namespace ruko
