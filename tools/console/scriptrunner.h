#pragma once

#include "scriptlines.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringList>
#include <memory>

namespace rukoconsole {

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

    // Programs get `environment`, with a usable UTF-8 locale where it names none.
    ScriptRunner(QList<ScriptStep> steps, QString workingFolder, QProcessEnvironment environment,
                 QObject *parent = nullptr);
    ~ScriptRunner() override;

    void start();
    bool isRunning() const { return running_; }
    // Ends the program that runs now and drops the remaining lines.
    void stop();

    QString workingFolder() const { return workingFolder_; }
    QProcessEnvironment environment() const { return environment_; }

    // A program with main (a java line) runs now or is still to come, and its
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
    bool javaLineAhead() const;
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
    bool compiling_ = false;   // the program that runs now is javac
    QString compilerText_;     // all that javac printed
    bool javaProgram_ = false; // the program that runs now has main, and reads input
    bool started_ = false;
    QStringList pendingInput_; // sent before the program with main started
    bool inputEnded_ = false;
    bool readsInput_ = false; // as last announced
};

} // namespace rukoconsole
