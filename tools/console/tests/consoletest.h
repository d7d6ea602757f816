#pragma once

// What the console tests share: scripts run to their end, javac's words in
// both languages, a fake editor on the link, and waits on processes by their files.

#include "childlocale.h"
#include "consolewindow.h"
#include "core/editorlink.h"
#include "diagnosticlinks.h"
#include "diagnostics.h"
#include "editorlinkclient.h"
#include "scriptlines.h"
#include "scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <memory>

namespace rukoconsole::test {

inline QString describe(const ScriptStep &step)
{
    switch (step.kind) {
    case ScriptStep::Kind::Nothing:
        return QStringLiteral("nothing");
    case ScriptStep::Kind::ChangeFolder:
        return QStringLiteral("cd[") + step.argument + u']';
    case ScriptStep::Kind::SetPath:
        return QStringLiteral("path[") + step.argument + u']';
    case ScriptStep::Kind::Echo:
        return QStringLiteral("echo[") + step.argument + u']';
    case ScriptStep::Kind::Run:
        return QStringLiteral("run[") + step.line + u']';
    }
    return {};
}

inline bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return true;
}

// Runs steps to their end and keeps what the runner said.
struct Transcript
{
    QList<QPair<ScriptRunner::Kind, QString>> messages;
    QString output;
    // Whether, once started, the runner had a program line to send input to.
    bool readsAtStart = false;

    QStringList of(ScriptRunner::Kind kind) const
    {
        QStringList texts;
        for (const auto &m : messages)
            if (m.first == kind)
                texts << m.second;
        return texts;
    }
};

inline void record(ScriptRunner &runner, Transcript *t)
{
    QObject::connect(&runner, &ScriptRunner::message, &runner,
                     [t](ScriptRunner::Kind kind, const QString &text) {
                         t->messages.append({kind, text});
                         if (kind == ScriptRunner::Kind::Output)
                             t->output += text;
                     });
}

inline Transcript
runToEnd(const QString &script, const QString &folder,
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    Transcript t;
    ScriptRunner runner(interpretScript(script), folder, environment);
    record(runner, &t);
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    t.readsAtStart = runner.readsInput();
    if (!done.count())
        done.wait(120000);
    return t;
}

// javac's output, captured from JDK 17 (LC_ALL=C.UTF-8; Japanese with
// -J-Duser.language=ja). Broken.java and Warn.java are kBrokenApplet and:
//   import java.util.*;
//
//   class Warn {
//       int year(Date d) {
//           return d.getYear();
//       }
//       void add(List l) {
//           l.add("x");
//       }
//   }
// Text.java line 3 is `A.java:9: not real""" * 2;` inside a text block, Look.java
// line 3 is `        String s = "A.java:3: error: not real"; int z = s;`, and
// テスト.java line 3 is `    int y = 1` without its semicolon.
const char kEnglishErrors[] =
    "Broken.java:5: warning: [removal] Applet in java.applet has been deprecated and marked for "
    "removal\n"
    "public class Broken extends Applet {\n"
    "                            ^\n"
    "Broken.java:8: error: incompatible types: String cannot be converted to int\n"
    "\t\tString 名前 = \"日本\";\tint\tx = \"text\";\n"
    "\t\t                 \t   \t    ^\n"
    "Broken.java:11: error: cannot find symbol\n"
    "\t\tg.drawString(s, 10, undefinedY);\n"
    "\t\t                    ^\n"
    "  symbol:   variable undefinedY\n"
    "  location: class Broken\n"
    "Note: Broken.java uses unchecked or unsafe operations.\n"
    "Note: Recompile with -Xlint:unchecked for details.\n"
    "2 errors\n"
    "1 warning\n";

// TAB-indented, with Japanese before an error.
const char kBrokenApplet[] = "import java.applet.Applet;\n"
                             "import java.awt.Graphics;\n"
                             "import java.util.*;\n"
                             "\n"
                             "public class Broken extends Applet {\n"
                             "\tpublic void paint(Graphics g) {\n"
                             "\t\tString s = \"A.java:3: error: not real\";\n"
                             "\t\tString 名前 = \"日本\";\tint\tx = \"text\";\n"
                             "\t\tList l = new ArrayList();\n"
                             "\t\tl.add(s);\n"
                             "\t\tg.drawString(s, 10, undefinedY);\n"
                             "\t}\n"
                             "}\n";

const QString kRefusal = QStringLiteral("コンパイルエラーがあるため、アプレットは表示しません。");

inline QString describe(const Diagnostic &d)
{
    return QStringLiteral("%1|%2|%3").arg(d.file).arg(d.line).arg(d.column);
}

// What the editor's end of the link sees, through a real local server.
struct FakeEditor
{
    QLocalServer server;
    QLocalSocket *peer = nullptr;
    ruko::editorlink::LineSplitter splitter;
    QList<QByteArray> lines;
    int compiles = 0; // javac lines offered to this editor

    bool listen()
    {
        const QString name =
            QStringLiteral("tst_console-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        server.setSocketOptions(QLocalServer::UserAccessOption);
        return server.listen(name);
    }
    bool accept()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(20000))
            return false;
        peer = server.nextPendingConnection();
        // No warm compiler here: a compile is answered at once, and javac runs.
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this] {
            for (const QByteArray &line : splitter.feed(peer->readAll())) {
                const auto message = ruko::editorlink::readConsoleMessage(line);
                if (const auto *compile =
                        message ? std::get_if<ruko::editorlink::Compile>(&*message) : nullptr) {
                    ++compiles;
                    peer->write(ruko::editorlink::compiledLine({compile->id, {}, {}}));
                } else {
                    lines += line;
                }
            }
        });
        return true;
    }
    std::optional<ruko::editorlink::ConsoleMessage> next()
    {
        if (!QTest::qWaitFor([this] { return !lines.isEmpty(); }, 20000))
            return std::nullopt;
        return ruko::editorlink::readConsoleMessage(lines.takeFirst());
    }
    void send(const QByteArray &line)
    {
        peer->write(line);
        peer->flush();
    }
};

// A program that has ended, also one that nobody has reaped yet.
inline bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype name = fields.lastIndexOf(')');
    return name > 0 && fields.mid(name + 2, 1) == "Z";
}

// A fake javac that prints the captured English output and fails, as javac does.
inline QByteArray failingJavac()
{
    // Only built-ins: the script's path line leaves nothing else on PATH.
    return QByteArray("#!/bin/sh\nwhile IFS= read -r l; do printf '%s\\n' \"$l\"; done <<'EOF'\n") +
           kEnglishErrors + "EOF\nexit 1\n";
}

// javac from JAVA_HOME, else from PATH; empty when there is none.
inline QString findJavac()
{
    const QString javac = qEnvironmentVariable("JAVA_HOME") + QStringLiteral("/bin/javac");
    if (QFileInfo(javac).isExecutable())
        return javac;
    return QStandardPaths::findExecutable(QStringLiteral("javac"));
}

// A locale this machine does not have.
inline QString missingLocale()
{
    for (const QString &name : {QStringLiteral("ja_JP.UTF-8"), QStringLiteral("xx_XX.UTF-8")})
        if (!installedCodeset(name))
            return name;
    return {};
}

// Throws from an inner class called through a lambda, wrapped at line 18; the
// deprecated constructor at line 25 draws javac's removal warning.
const char kThrowingProgram[] = "public class Hello {\n"
                                "    class Inner implements Runnable {\n"
                                "        public void run() {\n"
                                "            int[] a = new int[2];\n"
                                "            a[2] = 1;\n"
                                "        }\n"
                                "    }\n"
                                "\n"
                                "    static void viaLambda() {\n"
                                "        Runnable r = () -> new Hello().new Inner().run();\n"
                                "        r.run();\n"
                                "    }\n"
                                "\n"
                                "    static void fail() {\n"
                                "        try {\n"
                                "            viaLambda();\n"
                                "        } catch (RuntimeException e) {\n"
                                "            throw new IllegalStateException(\"wrapped\", e);\n"
                                "        }\n"
                                "    }\n"
                                "\n"
                                "    public static void main(String[] args) {\n"
                                "        System.out.println(\"start\");\n"
                                "        fail();\n"
                                "        Integer unused = new Integer(5);\n"
                                "    }\n"
                                "}\n";

// The text a link covers in the log.
inline QString textOf(QPlainTextEdit *log, const Diagnostic &d)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(d.start));
    cursor.setPosition(int(d.start + d.length), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

inline QColor colorOf(QPlainTextEdit *log, qsizetype position)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(position) + 1);
    return cursor.charFormat().foreground().color();
}

} // namespace rukoconsole::test
