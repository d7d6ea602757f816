#pragma once

#include "diagnostics.h"
#include "scriptrunner.h"

#include "core/editorlink.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

namespace rukoconsole {

class ConsoleLog;
class DiagnosticLinks;
class EditorLinkClient;
class SpareViewer;

// Reads a script file in the system code page and turns it into steps.
// False, with the reason, when the file cannot be read.
bool loadScript(const QString &path, QList<ScriptStep> *steps, QString *error);

// The window titled "jav" that shows a script's lines, what its programs print and
// how they end, and stays open at the end until the user closes it.
class ConsoleWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget *parent = nullptr);
    ~ConsoleWindow() override;

    void runScript(QList<ScriptStep> steps, const QString &workingFolder,
                   const QProcessEnvironment &environment);
    void runScriptFile(const QString &path);
    void runScriptFile(const QString &path, const QProcessEnvironment &environment);
    // Waits hidden, as a spare console, for the editor that the environment names
    // to hand it its start; starts the spare viewer meanwhile. Shows itself and runs
    // the script once started; quits when the editor goes first. False when the
    // environment names no editor or no spare id.
    bool waitAsSpare(const QProcessEnvironment &environment);
    SpareViewer *spareViewer() const { return spareViewer_; }
    // Shows a failure of the console itself, in the same red as a script's.
    void showFailure(const QString &text);

    bool isRunning() const;
    QPlainTextEdit *log() const { return log_; }
    QPushButton *closeButton() const { return closeButton_; }
    // The line typed for a program with main, and the button that ends its input.
    QLineEdit *inputLine() const { return input_; }
    QPushButton *endInputButton() const { return endInputButton_; }
    // Stops the running program (so does Ctrl+C, unless the log or the input line
    // has the keys and a selection of its own, which it copies).
    QPushButton *stopButton() const { return stopButton_; }
    ConsoleLog *consoleLog() const { return consoleLog_; }
    DiagnosticLinks *links() const { return links_; }
    EditorLinkClient *editorLink() const { return editorLink_; }

signals:
    void scriptFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void append(ScriptRunner::Kind kind, const QString &text);
    void finish();
    void sendInput();
    void endInput();
    void showInputState(bool reads);
    void stopProgram();
    void copyOrStop(QWidget *from);
    bool scrollLog(const QKeyEvent *key);
    void showInEditor(const Diagnostic &diagnostic);
    void showAnswer(bool shown, const QString &file);
    void takeStart(const ruko::editorlink::Start &start);

    QPlainTextEdit *log_;
    QPushButton *closeButton_;
    QLineEdit *input_;
    QPushButton *endInputButton_;
    QPushButton *stopButton_;
    ConsoleLog *consoleLog_;
    DiagnosticLinks *links_;
    EditorLinkClient *editorLink_;
    QShortcut *sendShortcut_;
    ScriptRunner *runner_ = nullptr;
    SpareViewer *spareViewer_ = nullptr;
    bool spare_ = false; // waiting for its start
};

} // namespace rukoconsole
