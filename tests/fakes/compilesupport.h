/*
 * Builds the main window for the Compile and Run tests and gives helpers that put executable
 * stubs, JDK folders and CRLF text on disk. A test makes an Editor on a settings folder, points
 * its tools at a folder made by makeJdk, opens a document through the scripted Open dialog, then
 * triggers compile or run. It then checks the script written to jav.bat through scriptLines and
 * what the starter recorded.
 */
#pragma once

// What the Compile and Run tests share: the main window with scripted dialogs
// and a starter that starts nothing.

#include "app/form1.h"
#include "compile/form4.h"
#include "compile/fullwidthscan.h"
#include "compile/javabuild.h"
#include "compile/jdkenvironment.h"
#include "compile/pagekeeper.h"
#include "compile/programkind.h"
#include "compile/script.h"
#include "core/checkedfile.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "fakes/tinydisk.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace ruko::test {

const QString kConsole = QStringLiteral("/opt/ruko/rukojava-console");

// The main window with scripted dialogs and a starter that starts nothing.
struct Editor
{
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    RecordingStarter starter;
    QString settings;
    // Declared last, so it is built after and destroyed before the dialogs, message box and
    // starter it is given.
    std::unique_ptr<Form1> form;

    explicit Editor(const QString &settingsDir) : settings(settingsDir)
    {
        Form1Options options = scriptedOptions(dialogs, msg, settingsDir);
        options.starter = &starter;
        form = std::make_unique<Form1>(options);
        form->javaBuild().setConsoleProgram(kConsole);
    }
    EditorState &st() { return form->state(); }
    QString script() const { return settings + QStringLiteral("/jav.bat"); }
    void setTools(const QString &dir) { setTools(dir, dir); }
    void setTools(const QString &jdir, const QString &vdir)
    {
        // The one-argument setTools uses the same folder for both the JDK and the viewer.
        st().jset = 1;
        st().jdir = jdir;
        st().vset = 1;
        st().vdir = vdir;
    }
    // Opens a document through the Open dialog.
    void open(const QString &path, const QByteArray &text = "class A extends Applet {}\r\n")
    {
        writeBytes(path, text);
        dialogs.fileAnswers = {path};
        // IDLOAD takes the path queued in fileAnswers; QCOMPARE fails the test if that document
        // did not become the current one.
        form->action(QStringLiteral("IDLOAD"))->trigger();
        QCOMPARE(st().fpath, path);
    }
    void compile() { form->action(QStringLiteral("comp"))->trigger(); }
    void runapplet() { form->action(QStringLiteral("ext"))->trigger(); }
    QStringList scriptLines() const
    {
        QString text = QString::fromUtf8(readBytes(script()));
        // Drops one trailing CRLF so the split gives no empty last entry; e.g. "a\r\nb\r\n" gives
        // {a, b}.
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
};

inline void writeProgram(const QString &path, const QByteArray &script)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    writeBytes(path, script);
    // Owner read, write and execute only, so the stub can be run as a program.
    QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A JDK folder as far as the editor looks at it: bin/java and bin/javac, and where
// given, a release file and lib/modules. Gives the folder.
inline QString makeJdk(const QString &home, const QByteArray &release = {}, bool modules = true,
                       const QByteArray &java = "#!/bin/sh\n")
{
    // QVERIFY returns from the function it is in, so the checks sit in a lambda returning void; a
    // failed check ends the lambda, and makeJdk still returns the folder.
    [&] {
        writeProgram(home + "/bin/java", java);
        writeProgram(home + "/bin/javac", "#!/bin/sh\n");
        if (!release.isEmpty())
            writeBytes(home + "/release", release);
        if (modules) {
            QVERIFY(QDir().mkpath(home + "/lib"));
            writeBytes(home + "/lib/modules", "jimage");
        }
    }();
    return home;
}

inline QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

} // namespace ruko::test
