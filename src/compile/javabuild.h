#pragma once

#include "appletapicheck.h"
#include "core/codec.h"
#include "script.h"

#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace ruko {

// Said when a class holds neither main nor an applet: the console's line after the
// compile, and Run's answer then.
QString compileOnlyMessage(const QString &className);

struct EditorState;
class CommonDialog;
class Form4;
class MsgBox;
class ProgramStarter;
struct JdkTools;
class SpareConsole;

// Tool locations, the applet size and Compile / Run over the editor state.
class JavaBuild
{
public:
    // scriptPath is where jav.bat goes; savedoc saves the document as the main
    // window does and says whether it was written.
    JavaBuild(EditorState &state, CommonDialog &dialog, MsgBox &msg, ProgramStarter &starter,
              QString scriptPath, std::function<bool()> savedoc);
    ~JavaBuild();
    JavaBuild(const JavaBuild &) = delete;
    JavaBuild &operator=(const JavaBuild &) = delete;

    void javac_Click();
    void viewer_Click();
    void fsize_Click();
    void dandan();
    void compile();
    void runapplet();

    // The open applet-size window, or null.
    Form4 *form4() const;

    // Called before every start of the script, to add variables to the environment
    // of what it starts (the console, and the programs the console runs).
    using EnvironmentHook = std::function<void(QProcessEnvironment &)>;
    void setScriptEnvironmentHook(EnvironmentHook hook) { m_environmentHook = std::move(hook); }

    // Called once the script has started (not when the start failed), with the id
    // that ends it and what it started.
    void setScriptStartedHook(std::function<void(qint64)> hook) { m_startedHook = std::move(hook); }

    // Called after a tool folder or the applet size was stored: settings to keep.
    void setSettingsChangedHook(std::function<void()> hook) { m_settingsHook = std::move(hook); }
    // Called when the probe of the chosen JDK's Applet API has ended: javac's options
    // for an applet may have changed with it.
    void setAppletApiKnownHook(std::function<void()> hook) { m_apiKnownHook = std::move(hook); }

    // The encoding of the document that is compiled, for javac.
    void setDocumentEncoding(std::function<TextEncoding()> encoding)
    {
        m_documentEncoding = std::move(encoding);
    }

    // Whether the chosen JDK has the Applet API is asked in the background; a start
    // that needs the answer waits for it (for at most the probe's time).
    void setAppletApiProbe(AppletApiProbe probe, int timeoutMillis = kAppletApiProbeMillis);
    // Asks about the chosen JDK now, so that the first compile need not wait.
    void askAboutJdk();
    // Whether a start waits for the answer.
    bool startWaiting() const { return m_waiting.has_value(); }
    // Drops a start that waits: nothing more is started.
    void cancelWaitingStart() { m_waiting.reset(); }

    // javac's options for the document's text checked as it is typed: the encoding,
    // the Applet API and the class path that Compile gives javac, and the document's
    // folder (empty for a text without a file) as the source path.
    QStringList checkOptions(const QString &folder) const;

    // The console that runs the script where no command interpreter does.
    QString consoleProgram() const { return m_console; }
    void setConsoleProgram(const QString &path) { m_console = path; }

    // A console kept ahead: a start is handed to it when it fits, and after every
    // start a new one is made (after kSpareDelayMillis, so that it does not slow the
    // run that has just started). Null: every console starts cold.
    void setSpareConsole(SpareConsole *spare) { m_spare = spare; }
    static constexpr int kSpareDelayMillis = 1000;
    // Makes the spare now, as the timer would.
    void makeSpareConsole();
    // Ends the spare: a change of tools makes it unfit.
    void endSpareConsole();

private:
    void chooseTool(const QString &filter, QString &dir, quint8 &set);
    bool writeText(const QString &path, const QStringList &lines);
    bool writeAppletFiles(const QString &script, const QString &fpath, const SplitPath &split,
                          const QString &javacEncoding);
    TextEncoding documentEncoding() const;
    // Our Applet API's jar where the chosen JDK has none, else empty.
    QString ourAppletApiJar(const JdkTools &jdk) const;
    // What the script starts, for the console.
    struct Run
    {
        bool applet = false;       // needs the answer about the Applet API
        int programLineNumber = 0; // the line that runs the user's program, or 0
        QString compileOnly;       // the class that is only compiled, or empty
        bool newerForms = false;   // written for a newer javac than the chosen one
    };
    void startScript(const QString &folder, const Run &run);
    struct Start
    {
        ScriptCommand command;
        QString folder;
        QString jdir;
        QString vdir;
        TextEncoding encoding = TextEncoding::System;
        Run run;
    };
    void launch(const Start &start);
    void startIfAnswered();
    void tell(const QString &text, const QString &title);

    EditorState &m_state;
    CommonDialog &m_dialog;
    MsgBox &m_msg;
    ProgramStarter &m_starter;
    QString m_script;
    std::function<bool()> m_savedoc;
    PathStyle m_style = nativePathStyle();
    QString m_console;
    EnvironmentHook m_environmentHook;
    std::function<void(qint64)> m_startedHook;
    std::function<TextEncoding()> m_documentEncoding;
    std::function<void()> m_settingsHook;
    std::function<void()> m_apiKnownHook;
    SpareConsole *m_spare = nullptr;
    std::unique_ptr<QTimer> m_spareTimer;
    // The last start, for the next spare: what started, where, with what variables,
    // and the script of the last compile (what the next Compile writes again).
    struct LastStart
    {
        QString program;
        QString folder;
        QProcessEnvironment environment;
    };
    std::optional<LastStart> m_lastStart;
    QString m_compiledScript;
    QStringList m_scriptLines; // written last into the script
    std::unique_ptr<AppletApiCheck> m_apiCheck;
    std::optional<Start> m_waiting;
    ProgramKind m_compiled; // what the last compile wrote the script for
    QString m_compiledJava; // the launcher of the JDK that compiled it
    QString m_compiledOnly; // the class that the last compile only compiled, or empty
    QPointer<Form4> m_form4;
    QMetaObject::Connection m_command1;
};

} // namespace ruko
