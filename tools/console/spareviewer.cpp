/*
 * Starts an applet viewer ahead of time, as a spare, for the applet line a script will reach, and
 * later hands that viewer the real line when it matches. start follows the script's cd, path and
 * run steps as the runner does, skipping compiler lines. It starts our launcher with only --spare
 * in its own process group and records the program, the cleaned folder and the environment. fits
 * compares a later line against those records, and take writes the line's arguments and late-read
 * variables to the process's input and gives up ownership. After take the object holds no process,
 * so fits is false, discard does nothing and processId is 0 until start runs again.
 */
#include "spareviewer.h"

#include "core/consolevariables.h"
#include "core/editorlink.h"
#include "scriptrunner.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>

namespace rukoconsole {

namespace variables = ruko::consolevariables;

namespace {

// The variables that may differ between the spare's start and the line's.
QProcessEnvironment comparable(QProcessEnvironment environment)
{
    // The handed variables reach the viewer later through its input, and the console id is dropped
    // too, so differences in these never stop a line from fitting.
    for (const char *name : variables::kViewerHandedVariables)
        environment.remove(QString::fromLatin1(name));
    environment.remove(QString::fromLatin1(ruko::editorlink::kConsoleIdVariable));
    return environment;
}

// The hand-over text gives one item per line, so a value holding a line feed, a carriage return or
// a NUL cannot be sent in it; fits refuses such values.
bool oneLine(const QString &text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(0));
}

} // namespace

SpareViewer::SpareViewer(QObject *parent) : QObject(parent) {}

SpareViewer::~SpareViewer()
{
    discard();
}

bool SpareViewer::isOurViewer(const QString &program)
{
    // The launcher finds its jar beside itself, under the name it was started by.
    const QFileInfo info(program);
    // Both the program and the jar beside it must be regular files, so a missing program or a
    // missing jar gives false.
    return info.isFile() &&
           QFileInfo(info.absolutePath() + QStringLiteral("/rukoviewer.jar")).isFile();
}

bool SpareViewer::start(QStringView script, const QString &folder,
                        const QProcessEnvironment &consoleEnvironment)
{
    // Only one spare is kept: any earlier one is killed before the script is followed again.
    discard();
    // The lines as the runner carries them out, up to the first program after javac.
    QString working = folder;
    QProcessEnvironment environment = programsEnvironment(consoleEnvironment);
    QStringList searchFolders =
        environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    std::optional<ProgramCall> viewer;
    for (const ScriptStep &step : interpretScript(script)) {
        if (step.kind == ScriptStep::Kind::ChangeFolder && !step.argument.isEmpty()) {
            // A relative cd resolves against the folder reached so far; a folder that does not
            // exist means no spare is started.
            working = QDir::cleanPath(QDir(working).absoluteFilePath(step.argument));
            if (!QFileInfo(working).isDir())
                return false;
        } else if (step.kind == ScriptStep::Kind::SetPath && !step.argument.isEmpty()) {
            // A path line replaces the whole search list with its one folder, and that folder also
            // becomes the child's PATH.
            searchFolders = {step.argument};
            environment.insert(QStringLiteral("PATH"), step.argument);
        } else if (step.kind == ScriptStep::Kind::Run) {
            const std::optional<ProgramCall> call =
                resolveProgramLine(step.line, [&](const QString &name) {
                    return locateProgram(name, working, searchFolders);
                });
            // A program line that names no program means no spare is started.
            if (!call)
                return false;
            // Compiler lines are passed over, and the first other program line is the candidate;
            // echo and drive lines are ignored.
            if (isCompilerProgram(call->program))
                continue;
            viewer = call;
            break;
        }
    }
    if (!viewer || !isOurViewer(viewer->program))
        return false;
    for (const QString &argument : viewer->arguments) {
        // Options for java must be given when it starts.
        if (argument.startsWith(QStringLiteral("-J")))
            return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(viewer->program);
    // The real arguments are not given here; they arrive on the process's input through handOver.
    process_->setArguments({QStringLiteral("--spare")});
    process_->setWorkingDirectory(working);
    process_->setProcessEnvironment(environment);
    // As the runner starts an applet line; its output waits until it is handed over.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    prepareProgramProcess(*process_);
    process_->start();
    // A process that fails to start is dropped, so process_ stays null and fits and take refuse.
    if (!process_->waitForStarted()) {
        process_.reset();
        return false;
    }
    ::setpgid(pid_t(process_->processId()), pid_t(process_->processId()));
    // folder_ is stored already cleaned, matching the QDir::cleanPath comparison in fits.
    program_ = viewer->program;
    folder_ = working;
    environment_ = environment;
    return true;
}

bool SpareViewer::fits(const ProgramCall &call, const QString &folder,
                       const QProcessEnvironment &environment) const
{
    // Each of these must match before anything else is checked: the process is still running, and
    // the program, the cleaned folder and the environment outside the handed variables are
    // unchanged.
    if (!process_ || process_->state() != QProcess::Running || call.program != program_ ||
        QDir::cleanPath(folder) != folder_ || comparable(environment) != comparable(environment_))
        return false;
    for (const QString &argument : call.arguments) {
        if (argument.startsWith(QStringLiteral("-J")) || !oneLine(argument))
            return false;
    }
    // The handed variables may differ from those at start, but each must be a single line to
    // survive the hand-over text.
    for (const char *name : variables::kViewerHandedVariables) {
        if (!oneLine(environment.value(QString::fromLatin1(name))))
            return false;
    }
    return true;
}

// For arguments {"A.html"}, this gives "arg A.html\n", then an "env NAME=value\n" line for each
// handed variable that is set or an "unset NAME\n" line for each one that is not, then a final
// empty line.
QByteArray SpareViewer::handOver(const QStringList &arguments,
                                 const QProcessEnvironment &environment)
{
    QByteArray bytes;
    for (const QString &argument : arguments)
        bytes += "arg " + argument.toUtf8() + '\n';
    for (const char *name : variables::kViewerHandedVariables) {
        const QString variable = QString::fromLatin1(name);
        if (environment.contains(variable))
            bytes += "env " + variable.toUtf8() + '=' + environment.value(variable).toUtf8() + '\n';
        else
            bytes += "unset " + variable.toUtf8() + '\n';
    }
    // The empty line ends the list for the reader.
    return bytes + '\n';
}

std::unique_ptr<QProcess> SpareViewer::take(const ProgramCall &call,
                                            const QProcessEnvironment &environment)
{
    if (!process_)
        return nullptr;
    const QByteArray bytes = handOver(call.arguments, environment);
    // A short write leaves the viewer with a partial list, so the process is killed and no process
    // is returned.
    if (process_->write(bytes) != bytes.size()) {
        discard();
        return nullptr;
    }
    // The rest of its input is what a cold viewer's is: nothing.
    process_->closeWriteChannel();
    // Moving out leaves process_ null, so the caller now owns the process and later calls see no
    // spare.
    return std::move(process_);
}

void SpareViewer::discard()
{
    if (!process_)
        return;
    const qint64 pid = process_->processId();
    // The negative pid reaches the group that start set up; the second kill covers the process
    // itself.
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
    }
    // Waits up to 3000 ms for the killed process before releasing the QProcess.
    process_->waitForFinished(3000);
    process_.reset();
}

qint64 SpareViewer::processId() const
{
    // 0 when no spare is held.
    return process_ ? process_->processId() : 0;
}

} // namespace rukoconsole
