#include "recoverykeeper.h"

#include "platform/processinfo.h"

#include <QDir>
#include <QFile>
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

bool makePrivateFolder(const QString &folder)
{
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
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
        post({true, {}});
    m_onDisk = false;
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
    post({false, std::move(record)});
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
        post({true, {}});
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
    m_idle.wait(lock, [this] { return !m_busy && !m_next; });
}

void RecoveryKeeper::run()
{
    bool folderReady = false;
    bool warned = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_next; });
        if (!m_next)
            break;
        Job job = std::move(*m_next);
        m_next.reset();
        m_busy = true;
        lock.unlock();
        QString error;
        bool done = true;
        if (job.remove) {
            done = !QFile::exists(m_path) || QFile::remove(m_path);
        } else {
            folderReady = folderReady || makePrivateFolder(m_folder);
            done = writeRecoveryFile(m_path, job.record, &error);
        }
        // Once per editor: a full disk would otherwise fill the log at every pause.
        if (!done && !warned) {
            warned = true;
            qWarning("rukojava: the recovery file %s cannot be written: %s", qPrintable(m_path),
                     qPrintable(error));
        }
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

} // namespace ruko
