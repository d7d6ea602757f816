#include "programstarter.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <QDir>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace ruko {

namespace {

// A process that ends does so at once; one that takes longer than this after
// SIGTERM is killed with what it started.
constexpr int kGraceMillis = 2000;

void prepare(QProcess &process, const QString &program, const QStringList &arguments,
             const QString &workingFolder, const QProcessEnvironment &environment)
{
    process.setProgram(program);
#ifdef Q_OS_WIN
    // Qt would quote them for the C runtime's rules, which cmd.exe does not follow.
    process.setNativeArguments(arguments.join(QLatin1Char(' ')));
#else
    process.setArguments(arguments);
#endif
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (!environment.isEmpty()) {
        QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
        merged.insert(environment);
        process.setProcessEnvironment(merged);
    }
#ifndef Q_OS_WIN
    // The editor's own input is no one else's. (On Windows a console program needs
    // its console's input, or cmd.exe /k would end at once.)
    process.setStandardInputFile(QProcess::nullDevice());
#endif
}

#ifndef Q_OS_WIN
// Whether the child has been reaped, by Qt or anyone: its ids may then name
// someone else. One that has ended but is not yet reaped still holds them.
bool reaped(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0;
}

bool exited(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == pid;
}

#ifdef Q_OS_LINUX
// The live processes of a session, read from /proc.
QList<pid_t> sessionMembers(pid_t session)
{
    QList<pid_t> members;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid pgrp session ...: the name may hold anything but ends at the last
        // ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields.at(0) != "Z" && fields.at(3).toLongLong() == session)
            members.append(pid);
    }
    return members;
}
#endif

// Ends what a console leaves behind: every group it made lies in the session it
// leads, a program that ignores its console's end included. Called only while
// the leader is not reaped, so the session's id is still its own.
void killSession(pid_t leader)
{
    ::kill(-leader, SIGKILL);
#ifdef Q_OS_LINUX
    // A program may start another while it is being ended: look again.
    for (int pass = 0; pass < 10; ++pass) {
        const QList<pid_t> members = sessionMembers(leader);
        if (members.isEmpty() || (members.size() == 1 && members.first() == leader))
            break;
        for (const pid_t pid : members)
            ::kill(pid, SIGKILL);
    }
#endif
}
#endif

} // namespace

QtProgramStarter::QtProgramStarter() = default;

QtProgramStarter::~QtProgramStarter() = default;

bool QtProgramStarter::start(const QString &program, const QStringList &arguments,
                             const QString &workingFolder, const QProcessEnvironment &environment,
                             QString *error, qint64 *processId)
{
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) {
        *error = QStringLiteral("フォルダがありません: %1").arg(workingFolder);
        return false;
    }
#ifndef Q_OS_WIN
    if (processId) {
        std::erase_if(m_kept, [](const auto &p) { return p->state() == QProcess::NotRunning; });
        auto process = std::make_unique<QProcess>();
        prepare(*process, program, arguments, workingFolder, environment);
        // What it prints goes where the editor's own output goes, as for a
        // detached program; nothing waits to read it.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // A session of its own: ending it reaches whatever the program started,
        // in every group it made. It ends with the editor, however the editor ends.
        const pid_t editor = ::getpid();
        process->setChildProcessModifier([editor] {
            ::setsid();
#ifdef Q_OS_LINUX
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The editor may have ended before the line above.
            if (::getppid() != editor)
                ::_exit(127);
#else
            Q_UNUSED(editor);
#endif
        });
        process->start();
        if (!process->waitForStarted()) {
            *error = process->errorString();
            return false;
        }
        *processId = process->processId();
        m_kept.push_back(std::move(process));
        return true;
    }
#endif
    QProcess process;
    prepare(process, program, arguments, workingFolder, environment);
    qint64 id = 0;
    if (!process.startDetached(&id)) {
        *error = process.errorString();
        return false;
    }
    if (processId)
        *processId = id;
    return true;
}

bool QtProgramStarter::startSpare(const QString &program, const QStringList &arguments,
                                  const QString &workingFolder,
                                  const QProcessEnvironment &environment, QString *error,
                                  qint64 *processId)
{
#ifdef Q_OS_WIN
    // The command interpreter runs the script there: nothing to start ahead.
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    Q_UNUSED(workingFolder);
    Q_UNUSED(environment);
    Q_UNUSED(error);
    Q_UNUSED(processId);
    return false;
#else
    return processId && start(program, arguments, workingFolder, environment, error, processId);
#endif
}

void QtProgramStarter::end(const QList<qint64> &processIds)
{
#ifdef Q_OS_WIN
    // The whole tree: cmd.exe, and the applet or program it runs.
    for (const qint64 id : processIds)
        QProcess::startDetached(QStringLiteral("taskkill"),
                                {QStringLiteral("/T"), QStringLiteral("/F"), QStringLiteral("/PID"),
                                 QString::number(id)});
#else
    std::vector<QProcess *> ending;
    for (const auto &process : m_kept) {
        const pid_t pid = pid_t(process->processId());
        if (process->state() != QProcess::NotRunning && pid > 0 &&
            processIds.contains(process->processId()) && !reaped(pid)) {
            ending.push_back(process.get());
            // As a close: the console ends its program and closes.
            ::kill(-pid, SIGTERM);
        }
    }
    // Waited for without reaping: until it is reaped, its group and session ids
    // cannot be given to anyone else.
    const QDeadlineTimer grace(kGraceMillis);
    for (QProcess *process : ending) {
        const pid_t pid = pid_t(process->processId());
        while (!exited(pid) && !grace.hasExpired())
            QThread::msleep(10);
    }
    // A console that took its time, ignores SIGTERM or is stopped goes all the
    // same, and so does anything left in its session.
    for (QProcess *process : ending) {
        const pid_t pid = pid_t(process->processId());
        if (!reaped(pid))
            killSession(pid);
    }
    for (QProcess *process : ending)
        process->waitForFinished(kGraceMillis);
#endif
}

} // namespace ruko
