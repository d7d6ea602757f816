#pragma once

#include "scriptlines.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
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
        CompilerOutput, // the same, printed by javac
        Status,         // a program's exit status
        Failure,        // a line that could not be carried out, with the reason
    };
    Q_ENUM(Kind)

    ScriptRunner(QList<ScriptStep> steps, QString workingFolder, QProcessEnvironment environment,
                 QObject *parent = nullptr);
    ~ScriptRunner() override;

    void start();
    bool isRunning() const { return running_; }
    // Ends the program that runs now and drops the remaining lines.
    void stop();

    QString workingFolder() const { return workingFolder_; }

signals:
    void message(rukoconsole::ScriptRunner::Kind kind, const QString &text);
    // javac has ended and all it printed has been sent; relative files in its
    // output are relative to `workingFolder`.
    void compilerFinished(const QString &workingFolder);
    void finished();

private:
    void runNext();
    void runProgram(const ScriptStep &step);
    void readOutput();
    void programFinished(int exitCode, QProcess::ExitStatus status);
    void programFailed(QProcess::ProcessError error);
    void endProgram();
    void refuseTheRest();
    QStringList searchFolders() const;

    QList<ScriptStep> steps_;
    qsizetype next_ = 0;
    QString workingFolder_;
    QProcessEnvironment environment_;
    bool pathSet_ = false;
    QString pathFolder_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QStringDecoder> decoder_;
    bool running_ = false;
    bool compiling_ = false; // the program that runs now is javac
};

} // namespace rukoconsole
