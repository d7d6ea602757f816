#include "consolewindow.h"
#include "scriptlines.h"
#include "scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using namespace rukoconsole;

namespace {

QString describe(const ScriptStep &step)
{
    switch (step.kind) {
    case ScriptStep::Kind::Nothing:
        return QStringLiteral("nothing");
    case ScriptStep::Kind::ChangeFolder:
        return QStringLiteral("cd[") + step.argument + u']';
    case ScriptStep::Kind::SetPath:
        return QStringLiteral("path[") + step.argument + u']';
    case ScriptStep::Kind::Run:
        return QStringLiteral("run[") + step.line + u']';
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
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

    QStringList of(ScriptRunner::Kind kind) const
    {
        QStringList texts;
        for (const auto &m : messages)
            if (m.first == kind)
                texts << m.second;
        return texts;
    }
};

void record(ScriptRunner &runner, Transcript *t)
{
    QObject::connect(&runner, &ScriptRunner::message, &runner,
                     [t](ScriptRunner::Kind kind, const QString &text) {
                         t->messages.append({kind, text});
                         if (kind == ScriptRunner::Kind::Output)
                             t->output += text;
                     });
}

Transcript runToEnd(const QString &script, const QString &folder)
{
    Transcript t;
    ScriptRunner runner(interpretScript(script), folder, QProcessEnvironment::systemEnvironment());
    record(runner, &t);
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    if (!done.count())
        done.wait(60000);
    return t;
}

// Prints its working folder, its PATH and each argument on a line of its own.
const QByteArray kShowScript = "#!/bin/sh\n"
                               "printf 'cwd=%s\\n' \"$(/bin/pwd)\"\n"
                               "printf 'path=%s\\n' \"$PATH\"\n"
                               "for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n";

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT
private slots:
    void interpretsLines_data();
    void interpretsLines();
    void resolvesProgram_data();
    void resolvesProgram();
    void runsTrueAndReportsStatus();
    void splitsQuotedArgumentsAtSpaces();
    void missingProgramAndFolderAreReportedAndTheScriptGoesOn();
    void folderWithSpacesAndJapanese();
    void showsOutputWhileTheProgramRuns();
    void windowStaysOpenAndClosesOnEsc();
    void unreadableScriptIsShown();
};

void TestConsole::interpretsLines_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("the five lines")
        << QStringLiteral("C:\r\ncd \\java\r\npath C:\\jdk1.2\\bin\r\n"
                          "javac Hello.java\r\n"
                          "C:\\jdk1.2\\bin\\appletviewer Hello.html\r\n")
        << QStringList{"nothing", "cd[\\java]", "path[C:\\jdk1.2\\bin]", "run[javac Hello.java]",
                       "run[C:\\jdk1.2\\bin\\appletviewer Hello.html]"};
    QTest::newRow("no drive: empty first line")
        << QStringLiteral("\r\ncd /home/u/My Java\r\npath /opt/jdk/bin\r\n")
        << QStringList{"nothing", "cd[/home/u/My Java]", "path[/opt/jdk/bin]"};
    QTest::newRow("folder keeps its spaces and Japanese")
        << QStringLiteral("cd /tmp/作品 と 練習 \r\n") << QStringList{"cd[/tmp/作品 と 練習 ]"};
    QTest::newRow("keywords in any case, leading blanks")
        << QStringLiteral("  CD /x\r\nPath /y\r\n\tPATH /z\r\n")
        << QStringList{"cd[/x]", "path[/y]", "path[/z]"};
    QTest::newRow("bare keywords")
        << QStringLiteral("cd\r\ncd \r\npath\r\n") << QStringList{"cd[]", "cd[]", "path[]"};
    QTest::newRow("words that only start like a keyword")
        << QStringLiteral("cdrecord x\r\npathchk y\r\ncd.\r\n")
        << QStringList{"run[cdrecord x]", "run[pathchk y]", "run[cd.]"};
    QTest::newRow("drive lines and blank lines")
        << QStringLiteral("d:\r\n   \r\nZ: \r\n\r\n")
        << QStringList{"nothing", "nothing", "nothing", "nothing"};
    QTest::newRow("not a drive") << QStringLiteral("CC:\r\n1:\r\n")
                                 << QStringList{"run[CC:]", "run[1:]"};
    QTest::newRow("lone LF and no final line end")
        << QStringLiteral("true\nfalse") << QStringList{"run[true]", "run[false]"};
    QTest::newRow("empty script") << QString() << QStringList{};
    // The Windows interpreter drops every CR in a line.
    QTest::newRow("lone CR inside a line")
        << QStringLiteral("cd /tmp/a\rb\r\npath /x\r\r\njavac\r A.java\r\n")
        << QStringList{"cd[/tmp/ab]", "path[/x]", "run[javac A.java]"};
    QTest::newRow("a line of CRs is empty")
        << QStringLiteral("\r\r\ntrue\r") << QStringList{"nothing", "run[true]"};
}

void TestConsole::interpretsLines()
{
    QFETCH(QString, script);
    QFETCH(QStringList, steps);
    QStringList got;
    for (const ScriptStep &step : interpretScript(script))
        got << describe(step);
    QCOMPARE(got, steps);
}

void TestConsole::resolvesProgram_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program"); // empty: no program
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("name and argument") << "javac Hello.java"
                                       << "/jdk/javac" << QStringList{"Hello.java"};
    QTest::newRow("path with spaces, longest prefix")
        << "/opt/my viewer/appletviewer Hello World.html"
        << "/opt/my viewer/appletviewer" << QStringList{"Hello", "World.html"};
    QTest::newRow("longer name wins") << "/a b c d"
                                      << "/a b c" << QStringList{"d"};
    QTest::newRow("quotes are plain characters") << "sh -c 'exit 3'"
                                                 << "/bin/sh" << QStringList{"-c", "'exit", "3'"};
    QTest::newRow("runs of spaces") << "  javac   a  b  "
                                    << "/jdk/javac" << QStringList{"a", "b"};
    QTest::newRow("no such program") << "javax Hello.java"
                                     << "" << QStringList{};
    QTest::newRow("whole line is the program") << "/a b c"
                                               << "/a b c" << QStringList{};
}

void TestConsole::resolvesProgram()
{
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const QHash<QString, QString> files{
        {"javac", "/jdk/javac"},
        {"sh", "/bin/sh"},
        {"/opt/my viewer/appletviewer", "/opt/my viewer/appletviewer"},
        {"/a b c", "/a b c"},
        {"/a", "/a"}};
    const auto call =
        resolveProgramLine(line, [&](const QString &name) { return files.value(name); });
    if (program.isEmpty()) {
        QVERIFY(!call);
        return;
    }
    QVERIFY(call);
    QCOMPARE(call->program, program);
    QCOMPARE(call->arguments, arguments);
}

void TestConsole::runsTrueAndReportsStatus()
{
    const Transcript t = runToEnd(QStringLiteral("true\r\nfalse\r\n"), QDir::tempPath());
    QCOMPARE(t.of(ScriptRunner::Kind::Status),
             (QStringList{QStringLiteral("終了コード 0"), QStringLiteral("終了コード 1")}));
    const QStringList commands = t.of(ScriptRunner::Kind::Command);
    QCOMPARE(commands.size(), 2);
    QVERIFY(commands.at(0).endsWith(QStringLiteral("> true")));
    QVERIFY(t.of(ScriptRunner::Kind::Failure).isEmpty());
}

void TestConsole::splitsQuotedArgumentsAtSpaces()
{
    // No shell reads the line: sh gets "-c", "'exit", "3'" and fails on the stray
    // quote with its syntax-error status 2, not 3.
    const Transcript t = runToEnd(QStringLiteral("sh -c 'exit 3'\r\n"), QDir::tempPath());
    QCOMPARE(t.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 2")});
    QVERIFY2(t.output.contains(QStringLiteral("quote"), Qt::CaseInsensitive), qPrintable(t.output));
}

void TestConsole::missingProgramAndFolderAreReportedAndTheScriptGoesOn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    const Transcript t = runToEnd(QStringLiteral("no-such-program-here a b\r\ncd ") + missing +
                                      QStringLiteral("\r\n./nothing-here\r\npwd\r\n"),
                                  dir.path());
    const QStringList failures = t.of(ScriptRunner::Kind::Failure);
    QCOMPARE(failures.size(), 3);
    QVERIFY2(failures.at(0).startsWith(
                 QStringLiteral("プログラムが見つかりません: no-such-program-here（")),
             qPrintable(failures.at(0)));
    QCOMPARE(failures.at(1), QStringLiteral("フォルダが見つかりません: ") + missing);
    QCOMPARE(failures.at(2), QStringLiteral("プログラムが見つかりません: ./nothing-here"));
    // The folder stayed where it was, and the last line still ran.
    QCOMPARE(t.output, dir.path() + u'\n');
    QCOMPARE(t.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 0")});
}

void TestConsole::folderWithSpacesAndJapanese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("my 作品 フォルダ"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/show"), kShowScript, true));

    // Written as the editor writes it: system code page, CR LF after every line.
    const QString script = QStringLiteral("\r\ncd ") + folder + QStringLiteral("\r\npath ") +
                           folder + QStringLiteral("\r\nshow a  b\r\n") + folder +
                           QStringLiteral("/show c\r\nsh -c true\r\n");
    const QString scriptPath = dir.filePath(QStringLiteral("jav.bat"));
    QVERIFY(writeFile(scriptPath, QStringEncoder(QStringEncoder::System).encode(script)));
    QList<ScriptStep> steps;
    QString error;
    QVERIFY2(loadScript(scriptPath, &steps, &error), qPrintable(error));
    QCOMPARE(steps.size(), 6);

    Transcript t;
    ScriptRunner runner(steps, QDir::tempPath(), QProcessEnvironment::systemEnvironment());
    record(runner, &t);
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    QVERIFY(done.count() || done.wait(60000));

    const QString shown =
        QStringLiteral("cwd=") + folder + QStringLiteral("\npath=") + folder + u'\n';
    QCOMPARE(t.output,
             shown + QStringLiteral("arg=a\narg=b\n") + shown + QStringLiteral("arg=c\n"));
    QCOMPARE(runner.workingFolder(), folder);
    // The path folder is the only one searched: sh is not in it.
    const QStringList failures = t.of(ScriptRunner::Kind::Failure);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.at(0).contains(QStringLiteral("sh（探したフォルダ: ") + folder + u'）'),
             qPrintable(failures.at(0)));
    QVERIFY(t.of(ScriptRunner::Kind::Command).contains(folder + QStringLiteral("> show a  b")));
}

void TestConsole::showsOutputWhileTheProgramRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString flag = dir.filePath(QStringLiteral("go"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("slow")),
                      "#!/bin/sh\nprintf '\\346\\227\\245'\necho 本語\n"
                      "while [ ! -e go ]; do sleep 0.02; done\necho second\n",
                      true));
    Transcript t;
    ScriptRunner runner(interpretScript(QStringLiteral("./slow\r\n")), dir.path(),
                        QProcessEnvironment::systemEnvironment());
    record(runner, &t);
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(t.output, QStringLiteral("日本語\n"), 20000);
    QVERIFY(runner.isRunning());
    QVERIFY(writeFile(flag, {}));
    QVERIFY(done.wait(20000));
    QCOMPARE(t.output, QStringLiteral("日本語\nsecond\n"));
}

void TestConsole::windowStaysOpenAndClosesOnEsc()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("wait")),
                      "#!/bin/sh\nwhile [ ! -e go ]; do sleep 0.02; done\n", true));
    ConsoleWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("jav"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.runScript(interpretScript(QStringLiteral("no-such-program-here\r\n./wait\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY(window.log()->toPlainText().contains(QStringLiteral("> ./wait")));
    QVERIFY(window.isRunning());
    QVERIFY(!window.closeButton()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());

    QVERIFY(writeFile(dir.filePath(QStringLiteral("go")), {}));
    QTRY_VERIFY_WITH_TIMEOUT(window.closeButton()->isEnabled(), 20000);
    QCOMPARE(window.closeButton()->text(), QStringLiteral("閉じる"));
    QVERIFY(window.isVisible());

    // The failure is red, the rest is not.
    bool sawRed = false;
    for (QTextBlock b = window.log()->document()->begin(); b.isValid(); b = b.next()) {
        bool red = false;
        for (auto f = b.begin(); f != b.end(); ++f)
            red |= f.fragment().charFormat().foreground().color() == QColor(Qt::red);
        QCOMPARE(red, b.text().startsWith(QStringLiteral("プログラムが見つかりません")));
        sawRed |= red;
    }
    QVERIFY(sawRed);

    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestConsole::unreadableScriptIsShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("jav.bat"));
    ConsoleWindow window;
    window.runScriptFile(missing);
    QVERIFY(window.closeButton()->isEnabled());
    QVERIFY2(window.log()->toPlainText().startsWith(QStringLiteral("スクリプトを読めません: ") +
                                                    missing + QStringLiteral("（")),
             qPrintable(window.log()->toPlainText()));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
