#pragma once

#include "scriptlines.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace ruko::editorlink {
struct Compiled;
}

namespace rukoconsole {

class EditorLinkClient;
class SpareViewer;

// The environment of the programs that a console started with `environment` runs:
// without the words meant for the console alone, with a usable UTF-8 locale where
// it names none, and the current folder in front of a CLASSPATH.
QProcessEnvironment programsEnvironment(QProcessEnvironment environment);

// Puts a program about to start in a process group of its own, with SIGINT as a
// terminal's program gets it, ending with this console however the console ends.
void prepareProgramProcess(QProcess &process);

// Carries out a script's steps one after the other, each program started from an
// argument list (no shell) and waited for without blocking the event loop.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Command,        // a line about to be carried out, with the working folder as prompt
        Output,         // what a program prints, decoded as it arrives
        ErrorOutput,    // what a program with main prints on its standard error
        CompilerOutput, // what javac prints
        Input,          // a line sent to the program's standard input
        Text,           // a line of its own, as an echo line prints it
        Hint,           // a line of advice about what javac said
        Status,         // a program's exit status
        Failure,        // a line that could not be carried out, with the reason
    };
    Q_ENUM(Kind)

    // Programs get `environment`, with a usable UTF-8 locale where it names none and
    // the current folder in front of a CLASSPATH. The editor's word on the program
    // line and on a compile-only class is read from it (see core/consolevariables.h).
    ScriptRunner(QList<ScriptStep> steps, QString workingFolder, QProcessEnvironment environment,
                 QObject *parent = nullptr);
    ~ScriptRunner() override;

    // javac's lines are offered to the editor's warm compiler through `link`; what
    // it cannot compile, or does not answer within kWarmAnswerMs, javac compiles.
    void setEditorLink(EditorLinkClient *link);
    static constexpr int kWarmAnswerMs = 30000;

    // The viewer started ahead: the first line after javac that fits it is handed to
    // it; any other line ends it, and so does the script's end.
    void setSpareViewer(SpareViewer *spare);

    void start();
    bool isRunning() const { return running_; }
    // Ends the program that runs now at once and drops the remaining lines.
    void stop();
    // Asks the program that runs now to stop, as Ctrl+C in a terminal does, and
    // ends it if it still runs after kStopGraceMs; the remaining lines are dropped.
    // A second request while it winds down ends it at once.
    void interrupt();
    static constexpr int kStopGraceMs = 2000;

    QString workingFolder() const { return workingFolder_; }
    QProcessEnvironment environment() const { return environment_; }

    // The program line runs now or is still to come, and its
    // standard input is open: lines sent now reach it, those sent before it
    // starts once it has. Each is shown (Kind::Input) as the program gets it.
    bool readsInput() const;
    void sendLine(const QString &line);
    // Closes the program's standard input: it reads the end of its input.
    void endInput();

signals:
    void message(rukoconsole::ScriptRunner::Kind kind, const QString &text);
    // javac has ended and all it printed has been sent; relative files in its
    // output are relative to `workingFolder`.
    void compilerFinished(const QString &workingFolder);
    void readsInputChanged(bool reads);
    void finished();

private:
    void runNext();
    void runProgram(const ScriptStep &step);
    void startProgram(const ProgramCall &call);
    bool startInSpare(const ProgramCall &call);
    void watchProgram();
    void dropSpare();
    bool askWarm(const ProgramCall &call);
    void warmAnswered(const ruko::editorlink::Compiled &answer);
    void cancelWarm();
    void programStarted();
    // Shows a typed line and hands it to the running program.
    void deliver(const QString &line);
    void readOutput();
    void readErrors();
    void programFinished(int exitCode, QProcess::ExitStatus status);
    void programFailed(QProcess::ProcessError error);
    void endProgram();
    void refuseTheRest();
    void updateInput();
    bool programLineAhead() const;
    void killGroup();
    QStringList searchFolders() const;

    QList<ScriptStep> steps_;
    qsizetype next_ = 0;
    QString workingFolder_;
    QProcessEnvironment environment_;
    bool pathSet_ = false;
    QString pathFolder_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QStringDecoder> decoder_;
    std::unique_ptr<QStringDecoder> errorDecoder_;
    bool running_ = false;
    bool compiling_ = false;     // the program that runs now is javac
    QString compilerText_;       // all that javac printed
    qsizetype programStep_ = -1; // the step the editor named as the program, if any
    QString compileOnly_;        // the class that is only compiled
    bool needsNewerJdk_ = false; // the source is written for a newer javac than the one used
    bool allWell_ = true;        // every line so far ran and ended with 0
    bool mainProgram_ = false;   // the program that runs now is the program line's
    bool stopping_ = false;      // asked to stop (SIGINT sent)
    bool forced_ = false;        // and then killed
    QTimer *stopTimer_ = nullptr;
    bool started_ = false;
    QStringList pendingInput_; // sent before the program with main started
    bool inputEnded_ = false;
    bool readsInput_ = false; // as last announced
    QPointer<EditorLinkClient> link_;
    qint64 warmId_ = 0;    // the editor's compile of javac's line under way, if any
    ProgramCall warmCall_; // the javac line it stands for
    QTimer *warmTimer_ = nullptr;
    QPointer<SpareViewer> spare_;
};

} // namespace rukoconsole
