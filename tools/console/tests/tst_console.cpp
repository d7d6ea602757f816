/*
 * Qt Test suite for the console: how script lines become steps, how a line resolves to a program
 * and its arguments, how the runner runs real programs, how the console window behaves and how a
 * screen reader sees it, the refusal after a failed compile, the choice of locale, and a real
 * javac under several locales. Each data function fills rows that QFETCH reads in the test of the
 * same name without "_data". Programs are small shell scripts written into temporary folders with
 * writeFile. Scripts that must wait loop until the test creates a flag file named "go".
 */
#include "consoletest.h"

#include <QAccessible>

using namespace rukoconsole;
using namespace rukoconsole::test;

namespace {

// Prints its working folder, its PATH and each argument on a line of its own.
const QByteArray kShowScript = "#!/bin/sh\n"
                               "printf 'cwd=%s\\n' \"$(/bin/pwd)\"\n"
                               "printf 'path=%s\\n' \"$PATH\"\n"
                               "for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n";

} // namespace

// QTEST_MAIN runs each private slot as a test in the order declared.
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
    void namedForAScreenReader();
    void unreadableScriptIsShown();
    void failedCompileRunsNoFurtherLine_data();
    void failedCompileRunsNoFurtherLine();
    void choosesAUsableLocale_data();
    void choosesAUsableLocale();
    void javacWorksWhateverTheLocale_data();
    void javacWorksWhateverTheLocale();
};

void TestConsole::interpretsLines_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("steps");

    // A drive line becomes nothing, cd and path keep their backslash arguments as written, and a
    // run line keeps the whole line, including any path before the program.
    QTest::newRow("the five lines")
        << QStringLiteral("C:\r\ncd \\java\r\npath C:\\jdk1.2\\bin\r\n"
                          "javac Hello.java\r\n"
                          "C:\\jdk1.2\\bin\\appletviewer Hello.html\r\n")
        << QStringList{"nothing", "cd[\\java]", "path[C:\\jdk1.2\\bin]", "run[javac Hello.java]",
                       "run[C:\\jdk1.2\\bin\\appletviewer Hello.html]"};
    // An empty first line still counts as a step, and a cd argument keeps its inner spaces.
    QTest::newRow("no drive: empty first line")
        << QStringLiteral("\r\ncd /home/u/My Java\r\npath /opt/jdk/bin\r\n")
        << QStringList{"nothing", "cd[/home/u/My Java]", "path[/opt/jdk/bin]"};
    // A trailing blank stays part of the folder name.
    QTest::newRow("folder keeps its spaces and Japanese")
        << QStringLiteral("cd /tmp/作品 と 練習 \r\n") << QStringList{"cd[/tmp/作品 と 練習 ]"};
    // Keywords match in any case, after leading spaces or a tab.
    QTest::newRow("keywords in any case, leading blanks")
        << QStringLiteral("  CD /x\r\nPath /y\r\n\tPATH /z\r\n")
        << QStringList{"cd[/x]", "path[/y]", "path[/z]"};
    // A bare keyword and a keyword followed by one blank both give an empty argument.
    QTest::newRow("bare keywords")
        << QStringLiteral("cd\r\ncd \r\npath\r\n") << QStringList{"cd[]", "cd[]", "path[]"};
    // A keyword must be followed by a blank or the line end, so "cd." runs a program named that.
    QTest::newRow("words that only start like a keyword")
        << QStringLiteral("cdrecord x\r\npathchk y\r\ncd.\r\n")
        << QStringList{"run[cdrecord x]", "run[pathchk y]", "run[cd.]"};
    // Only the first blank after echo is dropped: "ECHO  two  blanks " keeps " two  blanks ".
    QTest::newRow("echo lines keep their text as written")
        << QStringLiteral(
               "echo パッケージ java.applet がありません。\r\nECHO  two  blanks \r\necho\r\n"
               "echoes x\r\necho.\r\n")
        << QStringList{"echo[パッケージ java.applet がありません。]", "echo[ two  blanks ]",
                       "echo[]", "run[echoes x]", "run[echo.]"};
    // A letter, a colon and any trailing blanks make a drive line, and blank lines are also
    // nothing.
    QTest::newRow("drive lines and blank lines")
        << QStringLiteral("d:\r\n   \r\nZ: \r\n\r\n")
        << QStringList{"nothing", "nothing", "nothing", "nothing"};
    // Two letters, or a digit, before the colon make no drive.
    QTest::newRow("not a drive") << QStringLiteral("CC:\r\n1:\r\n")
                                 << QStringList{"run[CC:]", "run[1:]"};
    // A lone LF ends a line, and a last line without an end is still read.
    QTest::newRow("lone LF and no final line end")
        << QStringLiteral("true\nfalse") << QStringList{"run[true]", "run[false]"};
    // An empty script gives no steps at all, not one nothing step.
    QTest::newRow("empty script") << QString() << QStringList{};
    // The Windows interpreter drops every CR in a line.
    QTest::newRow("lone CR inside a line")
        << QStringLiteral("cd /tmp/a\rb\r\npath /x\r\r\njavac\r A.java\r\n")
        << QStringList{"cd[/tmp/ab]", "path[/x]", "run[javac A.java]"};
    // "\r\r\n" is a line of CRs only, so it is empty; the final "true\r" loses its CR.
    QTest::newRow("a line of CRs is empty")
        << QStringLiteral("\r\r\ntrue\r") << QStringList{"nothing", "run[true]"};
}

void TestConsole::interpretsLines()
{
    QFETCH(QString, script);
    QFETCH(QStringList, steps);
    QStringList got;
    // Each step is rendered as kind[argument] so that lists of steps compare as strings.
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
    // The resolver tries the line's prefixes at spaces, and the longest prefix that names a file
    // wins, so the program keeps its space and the rest splits into arguments.
    QTest::newRow("path with spaces, longest prefix")
        << "/opt/my viewer/appletviewer Hello World.html"
        << "/opt/my viewer/appletviewer" << QStringList{"Hello", "World.html"};
    // "/a" and "/a b c" both exist; "/a b c" is chosen, leaving only "d".
    QTest::newRow("longer name wins") << "/a b c d"
                                      << "/a b c" << QStringList{"d"};
    QTest::newRow("quotes are plain characters") << "sh -c 'exit 3'"
                                                 << "/bin/sh" << QStringList{"-c", "'exit", "3'"};
    // Runs of spaces separate arguments once, and the blanks at either end give no empty
    // arguments.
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
    // The lookup returns an empty string for any name not in the table, which resolves to no
    // program.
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
    // One status per program line, in order, with the exit codes 0 and 1.
    QCOMPARE(t.of(ScriptRunner::Kind::Status),
             (QStringList{QStringLiteral("終了コード 0"), QStringLiteral("終了コード 1")}));
    const QStringList commands = t.of(ScriptRunner::Kind::Command);
    QCOMPARE(commands.size(), 2);
    // A command message shows the folder prompt before "> " and the line.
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
    // Four lines with three failures: the first program, the cd and the second program, each
    // reported while the script goes on.
    const Transcript t = runToEnd(QStringLiteral("no-such-program-here a b\r\ncd ") + missing +
                                      QStringLiteral("\r\n./nothing-here\r\npwd\r\n"),
                                  dir.path());
    const QStringList failures = t.of(ScriptRunner::Kind::Failure);
    QCOMPARE(failures.size(), 3);
    // A bare name that is not found is reported with the searched folders after "（"; a name with a
    // slash is reported on its own.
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
    // Six steps: the empty line, cd, path, the two show lines and the sh line.
    QCOMPARE(steps.size(), 6);

    Transcript t;
    // The runner starts in the temporary folder, so only the script's cd moves it into the named
    // folder.
    ScriptRunner runner(steps, QDir::tempPath(), QProcessEnvironment::systemEnvironment());
    record(runner, &t);
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    QVERIFY(done.count() || done.wait(60000));

    // What each show run prints before its arguments: the working folder, then PATH, which is only
    // the named folder.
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
    // The command echo keeps the line as written, with both of its spaces.
    QVERIFY(t.of(ScriptRunner::Kind::Command).contains(folder + QStringLiteral("> show a  b")));
}

void TestConsole::showsOutputWhileTheProgramRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString flag = dir.filePath(QStringLiteral("go"));
    // The script writes its first line in two parts and then waits for the flag, so the check
    // below sees output that arrived before the program ended.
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
    // The program is still waiting for the flag here, so the output was shown while it ran.
    QVERIFY(runner.isRunning());
    // Creating the flag lets the script print its second line and end.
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
    // The first line fails at once and the second waits for the flag, so the window is checked
    // while a program runs.
    window.runScript(interpretScript(QStringLiteral("no-such-program-here\r\n./wait\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(window.log()->toPlainText().contains(QStringLiteral("> ./wait")),
                             30000);
    QVERIFY(window.isRunning());
    QVERIFY(window.closeButton()->isEnabled());
    // Esc does not close the window while a program runs.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());

    QVERIFY(writeFile(dir.filePath(QStringLiteral("go")), {}));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    // Once the script ends, the close button reads "閉じる" and the window stays open.
    QCOMPARE(window.closeButton()->text(), QStringLiteral("閉じる"));
    QVERIFY(window.isVisible());

    // The failure is red, the rest is not.
    bool sawRed = false;
    // Each block is red exactly when it starts with the program-not-found message.
    for (QTextBlock b = window.log()->document()->begin(); b.isValid(); b = b.next()) {
        bool red = false;
        for (auto f = b.begin(); f != b.end(); ++f)
            red |= f.fragment().charFormat().foreground().color() == QColor(Qt::red);
        QCOMPARE(red, b.text().startsWith(QStringLiteral("プログラムが見つかりません")));
        sawRed |= red;
    }
    QVERIFY(sawRed);

    // Once the script has ended, Esc hides the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// What assistive technology is told: a window, and the parts by Japanese names.
void TestConsole::namedForAScreenReader()
{
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *console = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(console);
    QCOMPARE(console->role(), QAccessible::Window);
    QCOMPARE(console->text(QAccessible::Name), QStringLiteral("jav"));
    // Each part paired with the Japanese name assistive technology must report for it.
    const QList<std::pair<QWidget *, QString>> parts = {
        {window.log(), QStringLiteral("コンソールの出力")},
        {window.inputLine(), QStringLiteral("プログラムへの入力")},
        {window.endInputButton(), QStringLiteral("入力終了")},
        {window.stopButton(), QStringLiteral("プログラムを停止")},
        {window.closeButton(), QStringLiteral("コンソールを閉じる")},
    };
    for (const auto &[widget, name] : parts) {
        QAccessibleInterface *part = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(part, qPrintable(name));
        QCOMPARE(part->text(QAccessible::Name), name);
        // Reached from the window, as a screen reader walks it.
        QAccessibleInterface *parent = part->parent();
        // The parent chain must lead up to the window, or the part cannot be reached from it.
        while (parent && parent->object() != &window)
            parent = parent->parent();
        QVERIFY2(parent, qPrintable(name));
    }
    // The log says what it shows.
    window.showFailure(QStringLiteral("見えるもの"));
    QAccessibleInterface *log = QAccessible::queryAccessibleInterface(window.log());
    QVERIFY(log->textInterface());
    QVERIFY(log->textInterface()
                ->text(0, log->textInterface()->characterCount())
                .contains(QStringLiteral("見えるもの")));
}

void TestConsole::unreadableScriptIsShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("jav.bat"));
    ConsoleWindow window;
    // The script file does not exist, so loading fails before any step runs.
    window.runScriptFile(missing);
    QVERIFY(window.closeButton()->isEnabled());
    // The log begins with the failure, the path and "（" before the reason.
    QVERIFY2(window.log()->toPlainText().startsWith(QStringLiteral("スクリプトを読めません: ") +
                                                    missing + QStringLiteral("（")),
             qPrintable(window.log()->toPlainText()));
}

void TestConsole::failedCompileRunsNoFurtherLine_data()
{
    QTest::addColumn<QString>("name");
    // An empty program means no file is written under the name, so the name is not found on the
    // path.
    QTest::addColumn<QByteArray>("program"); // empty: there is none
    QTest::addColumn<bool>("viewerRuns");
    QTest::addColumn<QString>("next"); // the line after the compiler's

    const QString viewer = QStringLiteral("./viewer Broken.html");
    const QString java = QStringLiteral("java Broken");
    QTest::newRow("javac exits 1") << "javac" << failingJavac() << false << viewer;
    // The script kills itself with signal 9, so javac ends without an exit status.
    QTest::newRow("javac is killed")
        << "javac" << QByteArray("#!/bin/sh\nkill -9 $$\n") << false << viewer;
    // The interpreter line names no program, so the script cannot be started.
    QTest::newRow("javac cannot start")
        << "javac" << QByteArray("#!/no/such/interpreter\n") << false << viewer;
    QTest::newRow("no javac on the path") << "javac" << QByteArray() << false << viewer;
    QTest::newRow("javac succeeds")
        << "javac" << QByteArray("#!/bin/sh\nexit 0\n") << true << viewer;
    // The same failing script under another name does not stop the next line: only javac's failure
    // does.
    QTest::newRow("another program fails") << "other" << failingJavac() << true << viewer;
    QTest::newRow("javac exits 1 before a program") << "javac" << failingJavac() << false << java;
    QTest::newRow("javac succeeds before a program")
        << "javac" << QByteArray("#!/bin/sh\nexit 0\n") << true << java;
}

void TestConsole::failedCompileRunsNoFurtherLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, program);
    QFETCH(bool, viewerRuns);
    QFETCH(QString, next);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!program.isEmpty())
        QVERIFY(writeFile(dir.filePath(name), program, true));
    // Both runners create "ran" in their working folder, the temporary folder after cd, so its
    // presence shows whether the next line ran.
    for (const char *runner : {"viewer", "java"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(runner)), "#!/bin/sh\n: > ran\n", true));
    // The editor names the program's line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (next.startsWith(QStringLiteral("java ")))
        environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("5"));
    // The path line leaves the temporary folder as the only one searched, so only the scripts
    // written there can be found.
    const Transcript t =
        runToEnd(QStringLiteral("\r\ncd ") + dir.path() + QStringLiteral("\r\npath ") + dir.path() +
                     QStringLiteral("\r\n") + name + QStringLiteral(" Broken.java\r\n") + next +
                     QStringLiteral("\r\n"),
                 QDir::tempPath(), environment);
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("ran"))), viewerRuns);
    // A program's refusal says that it does not run, an applet's that it is not shown.
    const QString refusal =
        next.startsWith(QStringLiteral("java "))
            ? QStringLiteral("コンパイルエラーがあるため、プログラムは実行しません。")
            : kRefusal;
    const QStringList failures = t.of(ScriptRunner::Kind::Failure);
    // The refusal appears exactly when the next line did not run.
    QCOMPARE(failures.contains(refusal), !viewerRuns);
    // An applet line never gets the program's refusal, and a java line never gets the applet's.
    QVERIFY(!failures.contains(
        refusal == kRefusal
            ? QStringLiteral("コンパイルエラーがあるため、プログラムは実行しません。")
            : kRefusal));
    if (!viewerRuns)
        QCOMPARE(t.messages.last(), qMakePair(ScriptRunner::Kind::Failure, refusal));
}

void TestConsole::choosesAUsableLocale_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<QStringList>("installed"); // locale=codeset
    QTest::addColumn<QString>("looked");        // the locale looked at
    QTest::addColumn<bool>("replaced");

    // The installed locales each row may use, with the codeset each one reports.
    const QStringList usual{"ja_JP.UTF-8=UTF-8", "C.UTF-8=UTF-8", "C=ANSI_X3.4-1968",
                            "ja_JP.eucJP=EUC-JP"};
    QTest::newRow("working japanese")
        << QStringList{"LANG=ja_JP.UTF-8"} << usual << "ja_JP.UTF-8" << false;
    QTest::newRow("missing japanese")
        << QStringList{"LANG=ja_JP.UTF-8"} << QStringList{"C.UTF-8=UTF-8"} << "ja_JP.UTF-8" << true;
    // ja_JP.eucJP is installed but reports EUC-JP rather than UTF-8, so it is replaced.
    QTest::newRow("not utf-8") << QStringList{"LANG=ja_JP.eucJP"} << usual << "ja_JP.eucJP" << true;
    QTest::newRow("nothing set: C") << QStringList{} << usual << "C" << true;
    // LC_ALL=C wins over LANG, and C reports ANSI_X3.4-1968 rather than UTF-8, so it is replaced.
    QTest::newRow("LC_ALL before LANG")
        << QStringList{"LC_ALL=C", "LANG=ja_JP.UTF-8"} << usual << "C" << true;
    QTest::newRow("LC_CTYPE before LANG")
        << QStringList{"LC_CTYPE=ja_JP.UTF-8", "LANG=xx_XX"} << usual << "ja_JP.UTF-8" << false;
    // An empty LC_ALL is skipped, so LANG's C.UTF-8 is the locale looked at.
    QTest::newRow("empty LC_ALL is not set")
        << QStringList{"LC_ALL=", "LANG=C.UTF-8"} << usual << "C.UTF-8" << false;
}

void TestConsole::choosesAUsableLocale()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, installed);
    QFETCH(QString, looked);
    QFETCH(bool, replaced);

    QProcessEnvironment environment;
    // What the editor hands on passes through.
    environment.insert(QStringLiteral("RUKOJAVA_EDITOR_FRAME"), QStringLiteral("10,20,800,600"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("ja_JP.UTF-8"));
    // Each "NAME=value" splits at its first '='; "LC_ALL=" gives an empty value.
    for (const QString &v : variables)
        environment.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
    QStringList asked;
    const QProcessEnvironment result =
        withUsableLocale(environment, [&](const QString &locale) -> std::optional<QByteArray> {
            asked << locale;
            for (const QString &i : installed)
                if (i.section(u'=', 0, 0) == locale)
                    return i.section(u'=', 1).toLatin1();
            return std::nullopt;
        });
    QCOMPARE(characterLocale(environment), looked);
    // Exactly one locale is asked about: the one the variables select.
    QCOMPARE(asked, QStringList{looked});
    if (!replaced) {
        // A locale that is installed with UTF-8 leaves the environment unchanged.
        QCOMPARE(result, environment);
        return;
    }
    // A replacement sets LC_ALL and LANG to C.UTF-8 and keeps every other variable, including
    // LC_MESSAGES and the editor's frame.
    QProcessEnvironment expected = environment;
    expected.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    expected.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QCOMPARE(result, expected);
}

void TestConsole::javacWorksWhateverTheLocale_data()
{
    QTest::addColumn<QString>("lcAll"); // empty: unset
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("warning"); // as javac words its warning

    // missingLocale gives an empty name when every candidate is installed, and that row is then
    // skipped.
    QTest::newRow("missing locale") << QString() << missingLocale() << true << "warning:";
    QTest::newRow("working C.UTF-8") << "C.UTF-8" << QString() << false << "warning:";
    // Under a working Japanese locale, javac words its warning in Japanese.
    QTest::newRow("working japanese") << QString() << "ja_JP.UTF-8" << false << "警告:";
}

void TestConsole::javacWorksWhateverTheLocale()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lang);
    QFETCH(bool, replaced);
    QFETCH(QString, warning);
    const QString javac = findJavac();
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    // The empty-LANG, empty-LC_ALL case arises only from the missing-locale row when no name is
    // missing.
    if (lang.isEmpty() && lcAll.isEmpty())
        QSKIP("Every locale name tried is installed here.");
    if (lang == QStringLiteral("ja_JP.UTF-8") && !installedCodeset(lang))
        QSKIP("ja_JP.UTF-8 is not installed (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8).");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder with a space and Japanese checks that javac's arguments and working folder survive
    // unchanged.
    const QString folder = dir.filePath(QStringLiteral("私の 作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Hello.java"), kThrowingProgram));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every locale variable is removed first, so only the row's LC_ALL and LANG decide.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    if (!lcAll.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!lang.isEmpty())
        environment.insert(QStringLiteral("LANG"), lang);

    Transcript t;
    // cd into the folder, a path line naming only the JDK's bin folder, and then the compile.
    ScriptRunner runner(interpretScript(QStringLiteral("cd ") + folder +
                                        QStringLiteral("\r\npath ") +
                                        QFileInfo(javac).absolutePath() +
                                        QStringLiteral("\r\njavac Hello.java\r\n")),
                        QDir::tempPath(), environment);
    // The runner's environment differs from the one given exactly when the locale was replaced.
    QCOMPARE(runner.environment() != environment, replaced);
    if (replaced)
        QCOMPARE(runner.environment().value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
    QString compilerOutput;
    // The compiler's output is collected apart from the other messages, so the warning is searched
    // there.
    QObject::connect(&runner, &ScriptRunner::message, &runner,
                     [&](ScriptRunner::Kind kind, const QString &text) {
                         t.messages.append({kind, text});
                         if (kind == ScriptRunner::Kind::CompilerOutput)
                             compilerOutput += text;
                     });
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    QVERIFY(done.wait(120000));
    // javac exits 0 despite the warning, so Hello.class must exist.
    QCOMPARE(t.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 0")});
    QVERIFY(QFile::exists(folder + QStringLiteral("/Hello.class")));
    QVERIFY2(compilerOutput.contains(QStringLiteral("Hello.java:25: ") + warning),
             qPrintable(compilerOutput));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
