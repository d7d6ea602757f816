#pragma once

#include "app/form1.h"
#include "fakedialogs.h"
#include "fakeprinter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace ruko::test {

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the main window is given in tests: scripted dialogs and message boxes, a
// settings folder and a command line.
inline Form1Options scriptedOptions(ScriptedDialogs &dialogs, ScriptedMsgBox &msg,
                                    const QString &settingsDir,
                                    const QString &commandLine = QString())
{
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.settingsDir = settingsDir;
    options.commandLine = commandLine;
    return options;
}

// The real main window with scripted dialogs and message boxes.
struct Window
{
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    FakePrinterSurface printer;
    // A folder of its own unless one is given: no window offers another's edits.
    QTemporaryDir ownRecovery;
    std::unique_ptr<Form1> form;
    explicit Window(const QString &settingsDir, const QString &commandLine = QString(),
                    const QString &recoveryDir = QString(),
                    const std::function<void(ScriptedMsgBox &)> &scriptFirst = {})
    {
        // The question at start comes while the window is made.
        if (scriptFirst)
            scriptFirst(msg);
        Form1Options options = scriptedOptions(dialogs, msg, settingsDir, commandLine);
        options.printer = &printer;
        options.recoveryDir = recoveryDir.isEmpty() ? ownRecovery.path() : recoveryDir;
        form = std::make_unique<Form1>(options);
    }
};

} // namespace ruko::test
