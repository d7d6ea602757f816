#include "processinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace ruko {

namespace {

#ifdef Q_OS_LINUX
// The program file a process runs, without the mark of a file replaced since.
QString programOf(const QString &procEntry)
{
    QString target = QFile::symLinkTarget(procEntry + QStringLiteral("/exe"));
    target.remove(QStringLiteral(" (deleted)"));
    return QFileInfo(target).fileName();
}
#endif

} // namespace

qint64 currentProcessId()
{
    return QCoreApplication::applicationPid();
}

bool sameProgramRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
#ifdef Q_OS_LINUX
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    if (!QFileInfo::exists(proc))
        return false;
    const QString theirs = programOf(proc);
    // Unreadable (another user's process): not one of ours.
    return !theirs.isEmpty() && theirs == programOf(QStringLiteral("/proc/self"));
#else
    return true;
#endif
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace ruko
