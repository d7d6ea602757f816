#pragma once

#include "script.h"

#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

namespace ruko {

struct EditorState;
class CommonDialog;
class Form4;
class MsgBox;
class ProgramStarter;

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

    // The console that runs the script where no command interpreter does.
    QString consoleProgram() const { return m_console; }
    void setConsoleProgram(const QString &path) { m_console = path; }

private:
    void chooseTool(const QString &filter, QString &dir, quint8 &set);
    bool writeText(const QString &path, const QStringList &lines);
    bool writeAppletFiles(const QString &script, const QString &fpath, const SplitPath &split);
    void startScript(const QString &folder);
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
    ProgramKind m_compiled; // what the last compile wrote the script for
    QPointer<Form4> m_form4;
    QMetaObject::Connection m_command1;
};

} // namespace ruko
