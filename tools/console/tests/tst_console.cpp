#include "consolewindow.h"
#include "core/editorlink.h"
#include "diagnosticlinks.h"
#include "diagnostics.h"
#include "editorlinkclient.h"
#include "scriptlines.h"
#include "scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <memory>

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

const char kJapaneseErrors[] =
    "Broken.java:5: 警告:[removal] "
    "java.appletのAppletは推奨されておらず、削除用にマークされています\n"
    "public class Broken extends Applet {\n"
    "                            ^\n"
    "Broken.java:8: エラー: 不適合な型: Stringをintに変換できません:\n"
    "\t\tString 名前 = \"日本\";\tint\tx = \"text\";\n"
    "\t\t                 \t   \t    ^\n"
    "Broken.java:11: エラー: シンボルを見つけられません\n"
    "\t\tg.drawString(s, 10, undefinedY);\n"
    "\t\t                    ^\n"
    "  シンボル:   変数 undefinedY\n"
    "  場所: クラス Broken\n"
    "ノート:Broken.javaの操作は、未チェックまたは安全ではありません。\n"
    "ノート:詳細は、-Xlint:uncheckedオプションを指定して再コンパイルしてください。\n"
    "エラー2個\n"
    "警告1個\n";

const char kEnglishLint[] =
    "Warn.java:5: warning: [deprecation] getYear() in Date has been deprecated\n"
    "        return d.getYear();\n"
    "                ^\n"
    "Warn.java:7: warning: [rawtypes] found raw type: List\n"
    "    void add(List l) {\n"
    "             ^\n"
    "  missing type arguments for generic class List<E>\n"
    "  where E is a type-variable:\n"
    "    E extends Object declared in interface List\n"
    "Warn.java:8: warning: [unchecked] unchecked call to add(E) as a member of the raw type List\n"
    "        l.add(\"x\");\n"
    "             ^\n"
    "  where E is a type-variable:\n"
    "    E extends Object declared in interface List\n"
    "3 warnings\n";

const char kJapaneseLint[] =
    "Warn.java:5: 警告:[deprecation] DateのgetYear()は推奨されません\n"
    "        return d.getYear();\n"
    "                ^\n"
    "Warn.java:7: 警告:[rawtypes] raw型が見つかりました: List\n"
    "    void add(List l) {\n"
    "             ^\n"
    "  汎用クラスList<E>の型引数がありません\n"
    "  Eが型変数の場合:\n"
    "    インタフェース Listで宣言されているE extends Object\n"
    "Warn.java:8: 警告:[unchecked] raw型Listのメンバーとしてのadd(E)への無検査呼出しです\n"
    "        l.add(\"x\");\n"
    "             ^\n"
    "  Eが型変数の場合:\n"
    "    インタフェース Listで宣言されているE extends Object\n"
    "警告3個\n";

const char kEnglishNotes[] =
    "warning: [options] bootstrap class path not set in conjunction with -source 8\n"
    "Note: Warn.java uses or overrides a deprecated API.\n"
    "Note: Recompile with -Xlint:deprecation for details.\n"
    "Note: Warn.java uses unchecked or unsafe operations.\n"
    "Note: Recompile with -Xlint:unchecked for details.\n"
    "1 warning\n";

const char kJapaneseNotes[] =
    "ノート:Warn.javaは推奨されないAPIを使用またはオーバーライドしています。\n"
    "ノート:詳細は、-Xlint:deprecationオプションを指定して再コンパイルしてください。\n"
    "ノート:Warn.javaの操作は、未チェックまたは安全ではありません。\n"
    "ノート:詳細は、-Xlint:uncheckedオプションを指定して再コンパイルしてください。\n";

const char kFileNotFound[] = "error: file not found: Nope.java\n"
                             "Usage: javac <options> <source files>\n"
                             "use --help for a list of possible options\n";

const char kEchoLooksLikeOne[] = "Text.java:3: error: bad operand types for binary operator '*'\n"
                                 "A.java:9: not real\"\"\" * 2;\n"
                                 "                      ^\n"
                                 "  first type:  String\n"
                                 "  second type: int\n"
                                 "1 error\n";

const char kIndentedLookalike[] =
    "Look.java:3: error: incompatible types: String cannot be converted to int\n"
    "        String s = \"A.java:3: error: not real\"; int z = s;\n"
    "                                                        ^\n"
    "1 error\n";

const char kRelativeSpacesJapanese[] = "my 作品/テスト.java:3: error: ';' expected\n"
                                       "    int y = 1\n"
                                       "             ^\n"
                                       "1 error\n";

const char kAbsoluteSpacesJapanese[] = "/tmp/jc/my 作品/テスト.java:3: error: ';' expected\n"
                                       "    int y = 1\n"
                                       "             ^\n"
                                       "1 error\n";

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

QString describe(const Diagnostic &d)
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
        QObject::connect(peer, &QLocalSocket::readyRead, peer,
                         [this] { lines += splitter.feed(peer->readAll()); });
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

QString textOf(QPlainTextEdit *log, const Diagnostic &d)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(d.start));
    cursor.setPosition(int(d.start + d.length), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

bool isLinkAt(QPlainTextEdit *log, qsizetype position)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(position) + 1); // the format of the character before
    return cursor.charFormat().isAnchor() && cursor.charFormat().fontUnderline();
}

// The middle of a link's first characters, in the log's viewport.
QPoint pointOn(QPlainTextEdit *log, const Diagnostic &d)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(d.start + 3));
    return log->cursorRect(cursor).center();
}

bool isHighlighted(QPlainTextEdit *log, const Diagnostic &d)
{
    const QList<QTextEdit::ExtraSelection> selections = log->extraSelections();
    return selections.size() == 1 && selections.first().cursor.selectionStart() == d.start &&
           selections.first().cursor.selectionEnd() == d.start + d.length &&
           selections.first().format.hasProperty(QTextFormat::BackgroundBrush);
}

// A program that has ended, also one that nobody has reaped yet.
bool processGone(qint64 pid)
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

qint64 waitForPid(const QString &file)
{
    if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, 20000))
        return 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLongLong();
}

// A fake javac that prints the captured English output and fails, as javac does.
QByteArray failingJavac()
{
    // Only built-ins: the script's path line leaves nothing else on PATH.
    return QByteArray("#!/bin/sh\nwhile IFS= read -r l; do printf '%s\\n' \"$l\"; done <<'EOF'\n") +
           kEnglishErrors + "EOF\nexit 1\n";
}

// Writes its pid and becomes the long-running program, as the viewer's launcher
// becomes java.
const QByteArray kLauncher = "#!/bin/sh\necho $$ > pid\nexec sleep 60\n";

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
    void readsDiagnostics_data();
    void readsDiagnostics();
    void recognisesTheCompiler_data();
    void recognisesTheCompiler();
    void failedCompileRunsNoFurtherLine_data();
    void failedCompileRunsNoFurtherLine();
    void diagnosticsAreLinksToTheEditor();
    void withoutAnEditorALinkSaysSo();
    void closeFromTheEditorEndsTheRunningProgram();
    void consoleProgramGreetsAndClosesOnRequest();
    void realJavacDiagnosticsAreLinks();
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

void TestConsole::readsDiagnostics_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("windows");
    // file|line|column, and the index of the diagnostic's line in the output
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("logLines");

    const QString home = QStringLiteral("/home/u/My Java");
    const QString broken = home + QStringLiteral("/Broken.java");
    const QStringList brokenPlaces{broken + "|5|29", broken + "|8|29", broken + "|11|23"};
    const QString warn = home + QStringLiteral("/Warn.java");
    const QStringList warnPlaces{warn + "|5|17", warn + "|7|14", warn + "|8|14"};

    QTest::newRow("english errors and a warning, carets under TABs and Japanese")
        << QString::fromUtf8(kEnglishErrors) << home << false << brokenPlaces
        << QList<int>{0, 3, 6};
    QTest::newRow("japanese errors and a warning") << QString::fromUtf8(kJapaneseErrors) << home
                                                   << false << brokenPlaces << QList<int>{0, 3, 6};
    QTest::newRow("english -Xlint warnings")
        << QString::fromUtf8(kEnglishLint) << home << false << warnPlaces << QList<int>{0, 3, 9};
    QTest::newRow("japanese -Xlint warnings")
        << QString::fromUtf8(kJapaneseLint) << home << false << warnPlaces << QList<int>{0, 3, 9};
    QTest::newRow("english notes and a warning without a place")
        << QString::fromUtf8(kEnglishNotes) << home << false << QStringList{} << QList<int>{};
    QTest::newRow("japanese notes")
        << QString::fromUtf8(kJapaneseNotes) << home << false << QStringList{} << QList<int>{};
    QTest::newRow("no such file") << QString::fromUtf8(kFileNotFound) << home << false
                                  << QStringList{} << QList<int>{};
    QTest::newRow("echoed source line that looks like one")
        << QString::fromUtf8(kEchoLooksLikeOne) << home << false
        << QStringList{home + "/Text.java|3|23"} << QList<int>{0};
    QTest::newRow("indented look-alike in the source")
        << QString::fromUtf8(kIndentedLookalike) << home << false
        << QStringList{home + "/Look.java|3|57"} << QList<int>{0};
    QTest::newRow("relative path with spaces and Japanese")
        << QString::fromUtf8(kRelativeSpacesJapanese) << home << false
        << QStringList{home + QStringLiteral("/my 作品/テスト.java|3|14")} << QList<int>{0};
    QTest::newRow("absolute path with spaces and Japanese")
        << QString::fromUtf8(kAbsoluteSpacesJapanese) << home << false
        << QStringList{QStringLiteral("/tmp/jc/my 作品/テスト.java|3|14")} << QList<int>{0};
    QTest::newRow("folder at the root")
        << QString::fromUtf8(kRelativeSpacesJapanese) << "/" << false
        << QStringList{QStringLiteral("/my 作品/テスト.java|3|14")} << QList<int>{0};
    QTest::newRow("cut short after the first line")
        << QString::fromUtf8(kEnglishErrors).section(u'\n', 0, 0) << home << false
        << QStringList{broken + "|5|1"} << QList<int>{0};

    // As javac prints them on Windows: CR LF, the paths as given.
    const auto onWindows = [](const char *output) {
        return QString::fromUtf8(output).replace(u'\n', QStringLiteral("\r\n"));
    };
    const QString java = QStringLiteral("C:\\java");
    QTest::newRow("windows: relative")
        << onWindows(kEnglishErrors) << java << true
        << QStringList{"C:\\java\\Broken.java|5|29", "C:\\java\\Broken.java|8|29",
                       "C:\\java\\Broken.java|11|23"}
        << QList<int>{0, 3, 6};
    QTest::newRow("windows: drive path with spaces and Japanese")
        << onWindows(kAbsoluteSpacesJapanese)
               .replace(QStringLiteral("/tmp/jc/my 作品/"),
                        QStringLiteral("C:\\Users\\太郎\\My Java\\"))
        << java << true << QStringList{QStringLiteral("C:\\Users\\太郎\\My Java\\テスト.java|3|14")}
        << QList<int>{0};
    QTest::newRow("windows: rooted path on the folder's drive")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("\\作品\\"))
        << QStringLiteral("D:\\work") << true
        << QStringList{QStringLiteral("D:\\作品\\テスト.java|3|14")} << QList<int>{0};
    QTest::newRow("windows: sub-folder")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("my 作品\\"))
        << java << true << QStringList{QStringLiteral("C:\\java\\my 作品\\テスト.java|3|14")}
        << QList<int>{0};
}

void TestConsole::readsDiagnostics()
{
    QFETCH(QString, output);
    QFETCH(QString, folder);
    QFETCH(bool, windows);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, logLines);

    const QList<Diagnostic> found =
        parseDiagnostics(output, folder, windows ? PathStyle::Windows : PathStyle::Unix);
    QStringList got;
    for (const Diagnostic &d : found)
        got << describe(d);
    QCOMPARE(got, expected);
    // Each spans its whole first line, without the line end.
    const QStringList lines = output.split(u'\n');
    for (qsizetype i = 0; i < found.size(); ++i) {
        const int index = logLines.at(i);
        QString line = lines.at(index);
        if (line.endsWith(u'\r'))
            line.chop(1);
        QCOMPARE(found.at(i).start,
                 QStringList(lines.mid(0, index)).join(u'\n').size() + (index > 0 ? 1 : 0));
        QCOMPARE(output.mid(found.at(i).start, found.at(i).length), line);
    }
}

void TestConsole::recognisesTheCompiler_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("compiler");
    QTest::newRow("bare name") << "javac" << true;
    QTest::newRow("path") << "/usr/lib/jvm/java-17-openjdk-amd64/bin/javac" << true;
    QTest::newRow("windows exe") << "C:\\jdk1.2\\bin\\JAVAC.EXE" << true;
    QTest::newRow("the viewer") << "/opt/jdk/bin/appletviewer" << false;
    QTest::newRow("folder named javac") << "/opt/javac/bin/java" << false;
    QTest::newRow("longer name") << "/usr/bin/javac-wrapper" << false;
}

void TestConsole::recognisesTheCompiler()
{
    QFETCH(QString, program);
    QFETCH(bool, compiler);
    QCOMPARE(isCompilerProgram(program), compiler);
}

void TestConsole::failedCompileRunsNoFurtherLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("program"); // empty: there is none
    QTest::addColumn<bool>("viewerRuns");

    QTest::newRow("javac exits 1") << "javac" << failingJavac() << false;
    QTest::newRow("javac is killed") << "javac" << QByteArray("#!/bin/sh\nkill -9 $$\n") << false;
    QTest::newRow("javac cannot start")
        << "javac" << QByteArray("#!/no/such/interpreter\n") << false;
    QTest::newRow("no javac on the path") << "javac" << QByteArray() << false;
    QTest::newRow("javac succeeds") << "javac" << QByteArray("#!/bin/sh\nexit 0\n") << true;
    QTest::newRow("another program fails") << "other" << failingJavac() << true;
}

void TestConsole::failedCompileRunsNoFurtherLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, program);
    QFETCH(bool, viewerRuns);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!program.isEmpty())
        QVERIFY(writeFile(dir.filePath(name), program, true));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("viewer")), "#!/bin/sh\n: > ran\n", true));
    const Transcript t =
        runToEnd(QStringLiteral("\r\ncd ") + dir.path() + QStringLiteral("\r\npath ") + dir.path() +
                     QStringLiteral("\r\n") + name +
                     QStringLiteral(" Broken.java\r\n./viewer Broken.html\r\n"),
                 QDir::tempPath());
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("ran"))), viewerRuns);
    const QStringList failures = t.of(ScriptRunner::Kind::Failure);
    QCOMPARE(failures.contains(kRefusal), !viewerRuns);
    if (!viewerRuns)
        QCOMPARE(t.messages.last(), qMakePair(ScriptRunner::Kind::Failure, kRefusal));
}

void TestConsole::diagnosticsAreLinksToTheEditor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    // The applet's own output is no diagnostic, whatever it looks like.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("applet")),
                      "#!/bin/sh\necho 'Broken.java:1: error: printed by the applet'\n", true));
    FakeEditor editor;
    QVERIFY(editor.listen());

    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 42);
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{42}));

    window.runScript(interpretScript(QStringLiteral("./applet\r\npath ") + dir.path() +
                                     QStringLiteral("\r\njavac Broken.java\r\n./applet\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(window.closeButton()->isEnabled(), 20000);
    QPlainTextEdit *log = window.log();
    QVERIFY(log->toPlainText().endsWith(kRefusal + u'\n'));

    const QList<Diagnostic> links = window.links()->links();
    const QString file = dir.filePath(QStringLiteral("Broken.java"));
    QCOMPARE(links.size(), 3);
    QCOMPARE(textOf(log, links.at(1)),
             QStringLiteral("Broken.java:8: error: incompatible types: String cannot be converted "
                            "to int"));
    for (const Diagnostic &d : links)
        QVERIFY(isLinkAt(log, d.start));
    const QTextBlock applet = log->document()->findBlockByLineNumber(1);
    QCOMPARE(applet.text(), QStringLiteral("Broken.java:1: error: printed by the applet"));
    QVERIFY(!isLinkAt(log, applet.position()));

    // A click sends the place; the editor's "not mine" is one line in the log.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOn(log, links.at(1)));
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 8, 29}));
    QVERIFY(isHighlighted(log, links.at(1)));
    editor.send(ruko::editorlink::shownLine(false));
    const QString notOpen =
        QStringLiteral("このエラーのファイルは、エディタで開いているファイルではありません: ") +
        file;
    QTRY_VERIFY(log->toPlainText().endsWith(notOpen + u'\n'));

    // From the keyboard, while the close button has the focus.
    QVERIFY(window.closeButton()->hasFocus());
    QTest::keyClick(window.focusWidget(), Qt::Key_F4);
    QCOMPARE(window.links()->chosen(), 2);
    QTest::keyClick(window.focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
    QTest::keyClick(window.focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(window.links()->chosen(), 0);
    QVERIFY(isHighlighted(log, links.at(0)));
    QTest::keyClick(window.focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(window.links()->chosen(), 2);
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 11, 23}));
    QVERIFY(window.isVisible());
    editor.send(ruko::editorlink::shownLine(true));
    QTest::keyClick(window.focusWidget(), Qt::Key_F8);
    QTest::keyClick(window.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 5, 29}));
    // Only the "not mine" answer said anything.
    QCOMPARE(log->toPlainText().count(notOpen), 1);
    QVERIFY(log->toPlainText().endsWith(notOpen + u'\n'));
}

void TestConsole::withoutAnEditorALinkSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    ConsoleWindow window;
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(ruko::editorlink::kServerVariable),
                       dir.filePath(QStringLiteral("no-editor-here")));
    environment.insert(QString::fromLatin1(ruko::editorlink::kConsoleIdVariable), "3");
    window.editorLink()->connectFromEnvironment(environment);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.runScript(interpretScript(QStringLiteral("path ") + dir.path() +
                                     QStringLiteral("\r\njavac Broken.java\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(window.closeButton()->isEnabled(), 20000);
    QCOMPARE(window.links()->links().size(), 3);
    QVERIFY(!window.editorLink()->isConnected());

    // Nothing chosen: Enter is still the close button's.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QVERIFY(!window.isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.log()->viewport(), Qt::LeftButton, {},
                      pointOn(window.log(), window.links()->links().at(2)));
    const QString alone =
        QStringLiteral("エディタにつながっていないため、エラーの行を表示できません。");
    QVERIFY(window.log()->toPlainText().endsWith(alone + u'\n'));
    // A click beside the link, past its line's end, is no click on it.
    const Diagnostic &last = window.links()->links().at(2);
    QTextCursor end(window.log()->document());
    end.setPosition(int(last.start + last.length));
    const QPoint beyond = window.log()->cursorRect(end).center() + QPoint(40, 0);
    QCOMPARE(window.links()->linkAt(beyond), -1);
    QCOMPARE(window.links()->linkAt(pointOn(window.log(), last)), 2);
}

void TestConsole::closeFromTheEditorEndsTheRunningProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("launcher")), kLauncher, true));
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    window.editorLink()->connectTo(editor.server.fullServerName(), 5);
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{5}));
    window.runScript(interpretScript(QStringLiteral("./launcher\r\n./launcher\r\n")), dir.path(),
                     QProcessEnvironment::systemEnvironment());
    const qint64 pid = waitForPid(dir.filePath(QStringLiteral("pid")));
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));

    editor.send(ruko::editorlink::closeLine());
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.isRunning());
    QVERIFY(processGone(pid));
    // The second line never started.
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("> ./launcher")), 1);
}

void TestConsole::consoleProgramGreetsAndClosesOnRequest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("launcher")), kLauncher, true));
    const QString script = dir.filePath(QStringLiteral("jav.bat"));
    QVERIFY(writeFile(script, (QStringLiteral("\r\ncd ") + dir.path() +
                               QStringLiteral("\r\n./launcher Broken.html\r\n"))
                                  .toUtf8()));
    FakeEditor editor;
    QVERIFY(editor.listen());

    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ruko::editorlink::kServerVariable),
                       editor.server.fullServerName());
    environment.insert(QString::fromLatin1(ruko::editorlink::kConsoleIdVariable), "9");
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(QStringLiteral(RUKO_CONSOLE_PROGRAM), {script});
    QVERIFY(console.waitForStarted());
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{9}));
    const qint64 pid = waitForPid(dir.filePath(QStringLiteral("pid")));
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));

    editor.send(ruko::editorlink::closeLine());
    QVERIFY(console.waitForFinished(20000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    QTRY_VERIFY(processGone(pid));
}

void TestConsole::realJavacDiagnosticsAreLinks()
{
    QString javac = qEnvironmentVariable("JAVA_HOME") + QStringLiteral("/bin/javac");
    if (!QFileInfo(javac).isExecutable())
        javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("My 作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Broken.java"), kBrokenApplet));
    QVERIFY(writeFile(folder + QStringLiteral("/viewer"), "#!/bin/sh\n: > ran\n", true));
    FakeEditor editor;
    QVERIFY(editor.listen());

    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 1);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    // The script as the editor writes it.
    window.runScript(
        interpretScript(QStringLiteral("\r\ncd ") + folder + QStringLiteral("\r\npath ") +
                        QFileInfo(javac).absolutePath() +
                        QStringLiteral("\r\njavac Broken.java\r\n./viewer Broken.html\r\n")),
        QDir::tempPath(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(window.closeButton()->isEnabled(), 120000);
    QVERIFY2(window.log()->toPlainText().endsWith(kRefusal + u'\n'),
             qPrintable(window.log()->toPlainText()));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/ran")));

    // The Applet API's removal warning comes and goes with the JDK; the errors stay.
    const QString file = folder + QStringLiteral("/Broken.java");
    QStringList errors;
    for (const Diagnostic &d : window.links()->links()) {
        QVERIFY(isLinkAt(window.log(), d.start));
        if (d.line == 5)
            QCOMPARE(describe(d), file + QStringLiteral("|5|29"));
        else
            errors << describe(d);
    }
    QCOMPARE(errors, (QStringList{file + "|8|29", file + "|11|23"}));

    // The last one, from the keyboard.
    QTest::keyClick(&window, Qt::Key_F4, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 11, 23}));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
