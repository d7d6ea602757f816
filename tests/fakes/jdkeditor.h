#pragma once

// What the tests on the machine's real JDKs share: the main window whose programs
// start for real as children of the test, and keys typed into X windows.

#include "app/form1.h"
#include "compile/javabuild.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <csignal>
#include <unistd.h>

namespace ruko::test {

// Starts programs as children of the test, each in a process group of its own, so
// that the console and what it starts end with the test.
class ChildStarter : public RecordingStarter
{
public:
    // Where their output goes; nowhere when empty.
    QString log;
    // Set on top of what the editor gives.
    QProcessEnvironment extra;
    // Whether programs are kept ahead (spares), as the real starter keeps them; their
    // ids are their process ids, and ending them ends them.
    bool spares = false;
    QList<qint64> spareIds;

    ~ChildStarter() override
    {
        for (auto &child : m_children) {
            if (const qint64 pid = child->processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            child->waitForFinished(5000);
        }
    }

    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error,
               qint64 *processId = nullptr) override
    {
        if (!RecordingStarter::start(program, arguments, workingFolder, environment, error,
                                     processId))
            return false;
        auto child = std::make_unique<QProcess>();
        if (!startChild(*child, program, arguments, workingFolder, environment, error))
            return false;
        m_children.push_back(std::move(child));
        return true;
    }

    bool startChild(QProcess &child, const QString &program, const QStringList &arguments,
                    const QString &workingFolder, const QProcessEnvironment &environment,
                    QString *error)
    {
        child.setProgram(program);
        child.setArguments(arguments);
        child.setWorkingDirectory(workingFolder);
        QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
        merged.insert(environment);
        merged.insert(extra);
        child.setProcessEnvironment(merged);
        child.setStandardInputFile(QProcess::nullDevice());
        if (log.isEmpty()) {
            child.setStandardOutputFile(QProcess::nullDevice());
            child.setStandardErrorFile(QProcess::nullDevice());
        } else {
            child.setStandardOutputFile(log, QIODevice::Append);
            child.setStandardErrorFile(log, QIODevice::Append);
        }
        child.setChildProcessModifier([] { ::setpgid(0, 0); });
        child.start();
        if (!child.waitForStarted()) {
            *error = child.errorString();
            return false;
        }
        return true;
    }

    bool startSpare(const QString &program, const QStringList &arguments,
                    const QString &workingFolder, const QProcessEnvironment &environment,
                    QString *error, qint64 *processId) override
    {
        if (!spares)
            return false;
        auto child = std::make_unique<QProcess>();
        if (!startChild(*child, program, arguments, workingFolder, environment, error))
            return false;
        *processId = child->processId();
        spareIds.append(*processId);
        m_children.push_back(std::move(child));
        return true;
    }

    void end(const QList<qint64> &processIds) override
    {
        RecordingStarter::end(processIds);
        for (auto &child : m_children) {
            const qint64 pid = child->processId();
            if (pid > 0 && spareIds.contains(pid) && processIds.contains(pid)) {
                ::kill(-pid_t(pid), SIGKILL);
                child->waitForFinished(5000);
            }
        }
    }

    bool running(int index) const { return m_children.at(index)->state() != QProcess::NotRunning; }

    // Whether the program started as `index` has a child process now.
    bool hasChildren(int index) const
    {
        const QByteArray parent = QByteArray::number(m_children.at(index)->processId());
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so read after ')'.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == parent)
                return true;
        }
        return false;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_children;
};

// The main window set to compile with a JDK and a viewer, its programs started as
// children of the test, and its dialogs scripted.
struct JdkEditor
{
    ChildStarter starter;
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    QString settingsDir;
    std::unique_ptr<Form1> window;

    JdkEditor(const QTemporaryDir &dir, const QString &jdir, const QString &vdir,
              const QString &commandLine = QString())
        : settingsDir(dir.filePath("ruko"))
    {
        Form1Options options = scriptedOptions(dialogs, msg, settingsDir, commandLine);
        options.starter = &starter;
        window = std::make_unique<Form1>(options);
        window->javaBuild().setConsoleProgram(QStringLiteral(RUKO_BUILD_DIR "/rukojava-console"));
        EditorState &st = window->state();
        st.jset = 1;
        st.jdir = jdir;
        st.vset = 1;
        st.vdir = vdir;
    }
    QByteArray scriptLine(int number) const
    {
        return readBytes(scriptFilePath(settingsDir)).split('\n').value(number - 1).trimmed();
    }
};

// Focuses the X window with the given title and runs an xdotool command there.
inline bool xdotoolOn(const QString &xdotool, const QString &title, const QStringList &command)
{
    QProcess p;
    p.start(xdotool, QStringList{QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("^%1$").arg(title), QStringLiteral("windowfocus"),
                                 QStringLiteral("--sync")} +
                         command);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Types keys into the X window with the given title, as a user would.
inline bool typeInto(const QString &xdotool, const QString &title, const QStringList &keys)
{
    return xdotoolOn(
        xdotool, title,
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
            keys);
}

} // namespace ruko::test
