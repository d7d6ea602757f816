#include "programstarter.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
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
        // A group of its own: ending it reaches whatever the program started.
        process->setChildProcessModifier([] { ::setsid(); });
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
        if (process->state() != QProcess::NotRunning && processIds.contains(process->processId())) {
            ending.push_back(process.get());
            ::kill(-pid_t(process->processId()), SIGTERM);
        }
    }
    const QDeadlineTimer grace(kGraceMillis);
    for (QProcess *process : ending) {
        const pid_t group = pid_t(process->processId());
        process->waitForFinished(int(qMax<qint64>(0, grace.remainingTime())));
        // A java that took its time, or ignores SIGTERM, goes all the same.
        ::kill(-group, SIGKILL);
        process->waitForFinished(kGraceMillis);
    }
#endif
}

} // namespace ruko
