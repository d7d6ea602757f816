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
    case ScriptStep::Kind::Echo:
        return QStringLiteral("echo[") + step.argument + u']';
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

Transcript
runToEnd(const QString &script, const QString &folder,
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    Transcript t;
    ScriptRunner runner(interpretScript(script), folder, environment);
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

// javac from JAVA_HOME, else from PATH; empty when there is none.
QString findJavac()
{
    const QString javac = qEnvironmentVariable("JAVA_HOME") + QStringLiteral("/bin/javac");
    if (QFileInfo(javac).isExecutable())
        return javac;
    return QStandardPaths::findExecutable(QStringLiteral("javac"));
}

// A locale this machine does not have.
QString missingLocale()
{
    for (const QString &name : {QStringLiteral("ja_JP.UTF-8"), QStringLiteral("xx_XX.UTF-8")})
        if (!installedCodeset(name))
            return name;
    return {};
}

// Reads lines: "err:x" prints x on standard error, "exit:n" ends with status n,
// anything else comes back in brackets; at the end of its input it says EOF.
const char kEchoProgram[] =
    "import java.util.Scanner;\n"
    "\n"
    "public class Echo {\n"
    "    public static void main(String[] args) {\n"
    "        if (args.length > 0)\n"
    "            System.out.println(\"pid=\" + ProcessHandle.current().pid());\n"
    "        Scanner in = new Scanner(System.in);\n"
    "        System.out.print(\"name? \");\n"
    "        System.out.flush();\n"
    "        while (in.hasNextLine()) {\n"
    "            String line = in.nextLine();\n"
    "            if (line.startsWith(\"err:\"))\n"
    "                System.err.println(line.substring(4));\n"
    "            else if (line.startsWith(\"exit:\"))\n"
    "                System.exit(Integer.parseInt(line.substring(5)));\n"
    "            else\n"
    "                System.out.println(\"[\" + line + \"]\");\n"
    "        }\n"
    "        System.out.println(\"EOF\");\n"
    "    }\n"
    "}\n";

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

// Real JDK 17 traces: Hello.java beside, Lib compiled with -g:none, a call
// through reflection.
const char kTraceWrapped[] =
    "Exception in thread \"main\" java.lang.IllegalStateException: wrapped\n"
    "\tat Hello.fail(Hello.java:20)\n"
    "\tat Lib.call(Unknown Source)\n"
    "\tat Hello.main(Hello.java:29)\n"
    "Caused by: java.lang.ArrayIndexOutOfBoundsException: Index 2 out of bounds for length 2\n"
    "\tat Hello$Inner.run(Hello.java:7)\n"
    "\tat Hello.lambda$viaLambda$0(Hello.java:12)\n"
    "\tat Hello.viaLambda(Hello.java:13)\n"
    "\tat Hello.fail(Hello.java:18)\n"
    "\t... 2 more\n";

const char kTraceReflection[] =
    "Exception in thread \"main\" java.lang.reflect.InvocationTargetException\n"
    "\tat java.base/jdk.internal.reflect.NativeMethodAccessorImpl.invoke0(Native Method)\n"
    "\tat java.base/jdk.internal.reflect.NativeMethodAccessorImpl.invoke("
    "NativeMethodAccessorImpl.java:77)\n"
    "\tat java.base/jdk.internal.reflect.DelegatingMethodAccessorImpl.invoke("
    "DelegatingMethodAccessorImpl.java:43)\n"
    "\tat java.base/java.lang.reflect.Method.invoke(Method.java:569)\n"
    "\tat Hello.main(Hello.java:27)\n"
    "Caused by: java.lang.IllegalStateException: wrapped\n"
    "\tat Hello.fail(Hello.java:20)\n"
    "\t... 5 more\n"
    "Caused by: java.lang.ArrayIndexOutOfBoundsException: Index 2 out of bounds for length 2\n"
    "\tat Hello$Inner.run(Hello.java:7)\n"
    "\t... 5 more\n";

// The sentence of JDK 17's javac, with the package that a JDK without the
// Applet API lacks.
const char kNoAppletEnglish[] = "A.java:1: error: package java.applet does not exist\n"
                                "import java.applet.*;\n"
                                "^\n"
                                "A.java:3: error: package java.applet does not exist\n"
                                "public class A extends java.applet.Applet {\n"
                                "                                  ^\n"
                                "2 errors\n";
const char kNoAppletJapanese[] = "A.java:1: エラー: パッケージjava.appletは存在しません\n"
                                 "import java.applet.*;\n"
                                 "^\n"
                                 "エラー1個\n";
const char kNoDesktopEnglish[] =
    "B.java:1: error: package java.applet is not visible\n"
    "import java.applet.*;\n"
    "           ^\n"
    "  (package java.applet is declared in module java.desktop, which is not in the module "
    "graph)\n"
    "1 error\n";
const char kNoDesktopJapanese[] =
    "B.java:1: エラー: パッケージjava.appletは表示不可です\n"
    "import java.applet.*;\n"
    "           ^\n"
    "  (パッケージjava.appletはモジュールjava.desktopで宣言されていますが、モジュール・"
    "グラフにありません)\n"
    "エラー1個\n";

const QString kAppletHint =
    QStringLiteral("このJDKにはアプレットのAPI（java.applet）がありません。");

QColor colorOf(QPlainTextEdit *log, qsizetype position)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(position) + 1);
    return cursor.charFormat().foreground().color();
}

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
    void echoLineIsALineOfItsOwn();
    void recognisesAMissingAppletApi_data();
    void recognisesAMissingAppletApi();
    void missingAppletApiGivesOneHint();
    void choosesAUsableLocale_data();
    void choosesAUsableLocale();
    void javacWorksWhateverTheLocale_data();
    void javacWorksWhateverTheLocale();
    void readsStackTraces_data();
    void readsStackTraces();
    void stackTraceFilesStayInTheFolder();
    void programReadsTheInputLine_data();
    void programReadsTheInputLine();
    void otherProgramsReadNothing();
    void closingEndsAProgramWaitingForInput();
    void stackTraceLinesLeadToTheirLines();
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
    QTest::newRow("echo lines keep their text as written")
        << QStringLiteral(
               "echo パッケージ java.applet がありません。\r\nECHO  two  blanks \r\necho\r\n"
               "echoes x\r\necho.\r\n")
        << QStringList{"echo[パッケージ java.applet がありません。]", "echo[ two  blanks ]",
                       "echo[]", "run[echoes x]", "run[echo.]"};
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
    QVERIFY(window.closeButton()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());

    QVERIFY(writeFile(dir.filePath(QStringLiteral("go")), {}));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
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
    // E error, W warning or note, one letter per diagnostic
    QTest::addColumn<QString>("kinds");
    // the lines of warnings and notes that name no place
    QTest::addColumn<QList<int>>("remarks");

    const QString home = QStringLiteral("/home/u/My Java");
    const QString broken = home + QStringLiteral("/Broken.java");
    const QStringList brokenPlaces{broken + "|5|29", broken + "|8|29", broken + "|11|23"};
    const QString warn = home + QStringLiteral("/Warn.java");
    const QStringList warnPlaces{warn + "|5|17", warn + "|7|14", warn + "|8|14"};

    QTest::newRow("english errors and a warning, carets under TABs and Japanese")
        << QString::fromUtf8(kEnglishErrors) << home << false << brokenPlaces << QList<int>{0, 3, 6}
        << QStringLiteral("WEE") << QList<int>{11, 12};
    QTest::newRow("japanese errors and a warning")
        << QString::fromUtf8(kJapaneseErrors) << home << false << brokenPlaces
        << QList<int>{0, 3, 6} << QStringLiteral("WEE") << QList<int>{11, 12};
    QTest::newRow("english -Xlint warnings")
        << QString::fromUtf8(kEnglishLint) << home << false << warnPlaces << QList<int>{0, 3, 9}
        << QStringLiteral("WWW") << QList<int>{};
    QTest::newRow("japanese -Xlint warnings")
        << QString::fromUtf8(kJapaneseLint) << home << false << warnPlaces << QList<int>{0, 3, 9}
        << QStringLiteral("WWW") << QList<int>{};
    QTest::newRow("english notes and a warning without a place")
        << QString::fromUtf8(kEnglishNotes) << home << false << QStringList{} << QList<int>{}
        << QStringLiteral("") << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("japanese notes")
        << QString::fromUtf8(kJapaneseNotes) << home << false << QStringList{} << QList<int>{}
        << QStringLiteral("") << QList<int>{0, 1, 2, 3};
    QTest::newRow("no such file") << QString::fromUtf8(kFileNotFound) << home << false
                                  << QStringList{} << QList<int>{} << QStringLiteral("")
                                  << QList<int>{};
    QTest::newRow("echoed source line that looks like one")
        << QString::fromUtf8(kEchoLooksLikeOne) << home << false
        << QStringList{home + "/Text.java|3|23"} << QList<int>{0} << QStringLiteral("E")
        << QList<int>{};
    QTest::newRow("indented look-alike in the source")
        << QString::fromUtf8(kIndentedLookalike) << home << false
        << QStringList{home + "/Look.java|3|57"} << QList<int>{0} << QStringLiteral("E")
        << QList<int>{};
    QTest::newRow("relative path with spaces and Japanese")
        << QString::fromUtf8(kRelativeSpacesJapanese) << home << false
        << QStringList{home + QStringLiteral("/my 作品/テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    QTest::newRow("absolute path with spaces and Japanese")
        << QString::fromUtf8(kAbsoluteSpacesJapanese) << home << false
        << QStringList{QStringLiteral("/tmp/jc/my 作品/テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    QTest::newRow("folder at the root")
        << QString::fromUtf8(kRelativeSpacesJapanese) << "/" << false
        << QStringList{QStringLiteral("/my 作品/テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    QTest::newRow("cut short after the first line")
        << QString::fromUtf8(kEnglishErrors).section(u'\n', 0, 0) << home << false
        << QStringList{broken + "|5|1"} << QList<int>{0} << QStringLiteral("W") << QList<int>{};

    // As javac prints them on Windows: CR LF, the paths as given.
    const auto onWindows = [](const char *output) {
        return QString::fromUtf8(output).replace(u'\n', QStringLiteral("\r\n"));
    };
    const QString java = QStringLiteral("C:\\java");
    QTest::newRow("windows: relative")
        << onWindows(kEnglishErrors) << java << true
        << QStringList{"C:\\java\\Broken.java|5|29", "C:\\java\\Broken.java|8|29",
                       "C:\\java\\Broken.java|11|23"}
        << QList<int>{0, 3, 6} << QStringLiteral("WEE") << QList<int>{11, 12};
    QTest::newRow("windows: drive path with spaces and Japanese")
        << onWindows(kAbsoluteSpacesJapanese)
               .replace(QStringLiteral("/tmp/jc/my 作品/"),
                        QStringLiteral("C:\\Users\\太郎\\My Java\\"))
        << java << true << QStringList{QStringLiteral("C:\\Users\\太郎\\My Java\\テスト.java|3|14")}
        << QList<int>{0} << QStringLiteral("E") << QList<int>{};
    QTest::newRow("windows: rooted path on the folder's drive")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("\\作品\\"))
        << QStringLiteral("D:\\work") << true
        << QStringList{QStringLiteral("D:\\作品\\テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    QTest::newRow("windows: sub-folder")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("my 作品\\"))
        << java << true << QStringList{QStringLiteral("C:\\java\\my 作品\\テスト.java|3|14")}
        << QList<int>{0} << QStringLiteral("E") << QList<int>{};
}

void TestConsole::readsDiagnostics()
{
    QFETCH(QString, output);
    QFETCH(QString, folder);
    QFETCH(bool, windows);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, logLines);
    QFETCH(QString, kinds);
    QFETCH(QList<int>, remarks);

    const QList<Diagnostic> found =
        parseDiagnostics(output, folder, windows ? PathStyle::Windows : PathStyle::Unix);
    QStringList got;
    QString gotKinds;
    for (const Diagnostic &d : found) {
        got << describe(d);
        gotKinds += d.kind == Diagnostic::Kind::Warning ? u'W' : u'E';
    }
    QCOMPARE(got, expected);
    QCOMPARE(gotKinds, kinds);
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
    // The remarks are whole lines, without the line end.
    const auto lineSpan = [&](int index) {
        QString line = lines.at(index);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype start = QStringList(lines.mid(0, index)).join(u'\n').size() + (index > 0);
        return std::pair<qsizetype, qsizetype>(start, line.size());
    };
    QList<std::pair<qsizetype, qsizetype>> expectedRemarks;
    for (int index : remarks)
        expectedRemarks.append(lineSpan(index));
    QCOMPARE(remarkLines(output), expectedRemarks);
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
    QTest::newRow("java, bare") << "java" << false;
    QTest::newRow("java.exe with a folder") << "C:\\jdk\\bin\\Java.exe" << false;
    QTest::newRow("javaw and a folder named java") << "/usr/lib/java/bin/javaw" << false;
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
    QTest::addColumn<QString>("next"); // the line after the compiler's

    const QString viewer = QStringLiteral("./viewer Broken.html");
    const QString java = QStringLiteral("java Broken");
    QTest::newRow("javac exits 1") << "javac" << failingJavac() << false << viewer;
    QTest::newRow("javac is killed")
        << "javac" << QByteArray("#!/bin/sh\nkill -9 $$\n") << false << viewer;
    QTest::newRow("javac cannot start")
        << "javac" << QByteArray("#!/no/such/interpreter\n") << false << viewer;
    QTest::newRow("no javac on the path") << "javac" << QByteArray() << false << viewer;
    QTest::newRow("javac succeeds")
        << "javac" << QByteArray("#!/bin/sh\nexit 0\n") << true << viewer;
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
    for (const char *runner : {"viewer", "java"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(runner)), "#!/bin/sh\n: > ran\n", true));
    // The editor names the program's line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (next.startsWith(QStringLiteral("java ")))
        environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("5"));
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
    QCOMPARE(failures.contains(refusal), !viewerRuns);
    QVERIFY(!failures.contains(
        refusal == kRefusal
            ? QStringLiteral("コンパイルエラーがあるため、プログラムは実行しません。")
            : kRefusal));
    if (!viewerRuns)
        QCOMPARE(t.messages.last(), qMakePair(ScriptRunner::Kind::Failure, refusal));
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
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    QPlainTextEdit *log = window.log();
    QVERIFY(log->toPlainText().endsWith(kRefusal + u'\n'));

    // javac's text as it printed it; errors first, then the warning.
    QVERIFY(log->toPlainText().contains(QString::fromUtf8(kEnglishErrors)));
    const QList<Diagnostic> links = window.links()->links();
    const QString file = dir.filePath(QStringLiteral("Broken.java"));
    QCOMPARE(links.size(), 3);
    QCOMPARE(textOf(log, links.at(0)),
             QStringLiteral("Broken.java:8: error: incompatible types: String cannot be converted "
                            "to int"));
    QCOMPARE(links.at(1).line, 11);
    QCOMPARE(links.at(2).line, 5);
    for (const Diagnostic &d : links)
        QVERIFY(isLinkAt(log, d.start));
    const QTextBlock applet = log->document()->findBlockByLineNumber(1);
    QCOMPARE(applet.text(), QStringLiteral("Broken.java:1: error: printed by the applet"));
    QVERIFY(!isLinkAt(log, applet.position()));

    // The warning and the notes are quieter than the errors.
    const auto colorAt = [log](qsizetype position) {
        QTextCursor cursor(log->document());
        cursor.setPosition(int(position) + 1);
        return cursor.charFormat().foreground().color();
    };
    const QColor errorColor = colorAt(links.at(0).start);
    QCOMPARE(colorAt(links.at(1).start), errorColor);
    QCOMPARE(colorAt(links.at(2).start), DiagnosticLinks::quietColor());
    QVERIFY(errorColor != DiagnosticLinks::quietColor());
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(QStringLiteral("Note: ")))
            QCOMPARE(colorAt(b.position() + b.length() - 3), DiagnosticLinks::quietColor());
    QVERIFY(colorAt(log->toPlainText().indexOf(QStringLiteral("  symbol:"))) !=
            DiagnosticLinks::quietColor());

    // A click sends the place; the editor's "not mine" is one line in the log.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOn(log, links.at(2)));
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 5, 29}));
    QVERIFY(isHighlighted(log, links.at(2)));
    editor.send(ruko::editorlink::shownLine(false));
    const QString notOpen =
        QStringLiteral("このエラーのファイルは、エディタで開いているファイルではありません: ") +
        file;
    QTRY_VERIFY(log->toPlainText().endsWith(notOpen + u'\n'));

    // From the keyboard, while the log has the focus: after the last, the first.
    QVERIFY(window.log()->hasFocus());
    QTest::keyClick(window.focusWidget(), Qt::Key_F4);
    QCOMPARE(window.links()->chosen(), 0);
    QTest::keyClick(window.focusWidget(), Qt::Key_F8);
    QTest::keyClick(window.focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
    QTest::keyClick(window.focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(window.links()->chosen(), 2);
    QVERIFY(isHighlighted(log, links.at(2)));
    QTest::keyClick(window.focusWidget(), Qt::Key_F4);
    QCOMPARE(window.links()->chosen(), 0);
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 8, 29}));
    QVERIFY(window.isVisible());
    editor.send(ruko::editorlink::shownLine(true));
    QTest::keyClick(window.focusWidget(), Qt::Key_F8);
    QTest::keyClick(window.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 11, 23}));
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
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    QCOMPARE(window.links()->links().size(), 3);
    QVERIFY(!window.editorLink()->isConnected());

    // Nothing chosen: Enter in the log closes nothing.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QVERIFY(window.isVisible());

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
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 120000);
    QVERIFY2(window.log()->toPlainText().endsWith(kRefusal + u'\n'),
             qPrintable(window.log()->toPlainText()));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/ran")));

    // The Applet API's removal warning comes and goes with the JDK; the errors stay,
    // and come first.
    const QString file = folder + QStringLiteral("/Broken.java");
    QStringList places;
    for (const Diagnostic &d : window.links()->links()) {
        QVERIFY(isLinkAt(window.log(), d.start));
        places << describe(d);
    }
    QVERIFY2(places == (QStringList{file + "|8|29", file + "|11|23"}) ||
                 places == (QStringList{file + "|8|29", file + "|11|23", file + "|5|29"}),
             qPrintable(places.join(u' ')));

    // The first error, from the keyboard.
    QTest::keyClick(&window, Qt::Key_F4);
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 8, 29}));
}

void TestConsole::echoLineIsALineOfItsOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("noeol")), "#!/bin/sh\nprintf abc\n", true));
    ConsoleWindow window;
    window.runScript(interpretScript(QStringLiteral("./noeol\r\necho パッケージ 作品\r\ntrue\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    const QStringList lines = window.log()->toPlainText().split(u'\n');
    const qsizetype echo = lines.indexOf(QStringLiteral("パッケージ 作品"));
    QVERIFY2(echo > 0, qPrintable(window.log()->toPlainText()));
    QVERIFY(lines.at(echo - 1).endsWith(QStringLiteral("> echo パッケージ 作品")));
    QCOMPARE(lines.at(echo - 2), QStringLiteral("終了コード 0"));
    QCOMPARE(lines.at(echo - 3), QStringLiteral("abc"));
    // The next line still ran.
    QVERIFY(lines.at(echo + 1).endsWith(QStringLiteral("> true")));
    QCOMPARE(lines.at(echo + 2), QStringLiteral("終了コード 0"));
    const QTextBlock block = window.log()->document()->findBlockByNumber(int(echo));
    QCOMPARE(colorOf(window.log(), block.position()),
             colorOf(window.log(),
                     window.log()->document()->findBlockByNumber(int(echo - 3)).position()));
}

void TestConsole::recognisesAMissingAppletApi_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("lacks");
    QTest::newRow("english") << QString::fromUtf8(kNoAppletEnglish) << true;
    QTest::newRow("japanese") << QString::fromUtf8(kNoAppletJapanese) << true;
    QTest::newRow("english: no java.desktop") << QString::fromUtf8(kNoDesktopEnglish) << true;
    QTest::newRow("japanese: no java.desktop") << QString::fromUtf8(kNoDesktopJapanese) << true;
    QTest::newRow("another package")
        << QString::fromUtf8(kNoAppletEnglish)
               .replace(QStringLiteral("java.applet "), QStringLiteral("java.applett "))
        << false;
    QTest::newRow("a package inside it")
        << QString::fromUtf8(kNoAppletJapanese)
               .replace(QStringLiteral("java.applet"), QStringLiteral("java.applet.x"))
        << false;
    QTest::newRow("other errors") << QString::fromUtf8(kEnglishErrors) << false;
}

void TestConsole::recognisesAMissingAppletApi()
{
    QFETCH(QString, output);
    QFETCH(bool, lacks);
    QCOMPARE(lacksAppletApi(output), lacks);
}

void TestConsole::missingAppletApiGivesOneHint()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")),
                      QByteArray("#!/bin/sh\nwhile IFS= read -r l; do printf '%s\\n' \"$l\"; "
                                 "done <<'EOF'\n") +
                          kNoAppletEnglish + "EOF\nexit 1\n",
                      true));
    const Transcript t = runToEnd(
        QStringLiteral("path ") + dir.path() + QStringLiteral("\r\njavac A.java\r\n"), dir.path());
    // After all of javac's output, before its status: once for the two errors.
    QStringList kinds;
    for (const auto &m : t.messages)
        if (kinds.isEmpty() || m.first != ScriptRunner::Kind::CompilerOutput ||
            kinds.last() != QStringLiteral("CompilerOutput"))
            kinds << QString::fromLatin1(
                QMetaEnum::fromType<ScriptRunner::Kind>().valueToKey(int(m.first)));
    QCOMPARE(kinds,
             (QStringList{"Command", "Command", "CompilerOutput", "Hint", "Status", "Failure"}));
    const QStringList hints = t.of(ScriptRunner::Kind::Hint);
    QVERIFY2(hints.first().startsWith(kAppletHint), qPrintable(hints.first()));

    // A compile that fails otherwise gives none.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    const Transcript other = runToEnd(
        QStringLiteral("path ") + dir.path() + QStringLiteral("\r\njavac A.java\r\n"), dir.path());
    QVERIFY(other.of(ScriptRunner::Kind::Hint).isEmpty());
    QCOMPARE(other.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 1")});
}

void TestConsole::choosesAUsableLocale_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<QStringList>("installed"); // locale=codeset
    QTest::addColumn<QString>("looked");        // the locale looked at
    QTest::addColumn<bool>("replaced");

    const QStringList usual{"ja_JP.UTF-8=UTF-8", "C.UTF-8=UTF-8", "C=ANSI_X3.4-1968",
                            "ja_JP.eucJP=EUC-JP"};
    QTest::newRow("working japanese")
        << QStringList{"LANG=ja_JP.UTF-8"} << usual << "ja_JP.UTF-8" << false;
    QTest::newRow("missing japanese")
        << QStringList{"LANG=ja_JP.UTF-8"} << QStringList{"C.UTF-8=UTF-8"} << "ja_JP.UTF-8" << true;
    QTest::newRow("not utf-8") << QStringList{"LANG=ja_JP.eucJP"} << usual << "ja_JP.eucJP" << true;
    QTest::newRow("nothing set: C") << QStringList{} << usual << "C" << true;
    QTest::newRow("LC_ALL before LANG")
        << QStringList{"LC_ALL=C", "LANG=ja_JP.UTF-8"} << usual << "C" << true;
    QTest::newRow("LC_CTYPE before LANG")
        << QStringList{"LC_CTYPE=ja_JP.UTF-8", "LANG=xx_XX"} << usual << "ja_JP.UTF-8" << false;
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
    QCOMPARE(asked, QStringList{looked});
    if (!replaced) {
        QCOMPARE(result, environment);
        return;
    }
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

    QTest::newRow("missing locale") << QString() << missingLocale() << true << "warning:";
    QTest::newRow("working C.UTF-8") << "C.UTF-8" << QString() << false << "warning:";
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
    if (lang.isEmpty() && lcAll.isEmpty())
        QSKIP("Every locale name tried is installed here.");
    if (lang == QStringLiteral("ja_JP.UTF-8") && !installedCodeset(lang))
        QSKIP("ja_JP.UTF-8 is not installed (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8).");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("私の 作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Hello.java"), kThrowingProgram));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    if (!lcAll.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!lang.isEmpty())
        environment.insert(QStringLiteral("LANG"), lang);

    Transcript t;
    ScriptRunner runner(interpretScript(QStringLiteral("cd ") + folder +
                                        QStringLiteral("\r\npath ") +
                                        QFileInfo(javac).absolutePath() +
                                        QStringLiteral("\r\njavac Hello.java\r\n")),
                        QDir::tempPath(), environment);
    QCOMPARE(runner.environment() != environment, replaced);
    if (replaced)
        QCOMPARE(runner.environment().value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
    QString compilerOutput;
    QObject::connect(&runner, &ScriptRunner::message, &runner,
                     [&](ScriptRunner::Kind kind, const QString &text) {
                         t.messages.append({kind, text});
                         if (kind == ScriptRunner::Kind::CompilerOutput)
                             compilerOutput += text;
                     });
    QSignalSpy done(&runner, &ScriptRunner::finished);
    runner.start();
    QVERIFY(done.wait(120000));
    QCOMPARE(t.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 0")});
    QVERIFY(QFile::exists(folder + QStringLiteral("/Hello.class")));
    QVERIFY2(compilerOutput.contains(QStringLiteral("Hello.java:25: ") + warning),
             qPrintable(compilerOutput));
}

void TestConsole::readsStackTraces_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("files"); // the files in the folder
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("logLines");

    const QString home = QStringLiteral("/home/u/My Java");
    const QString hello = home + QStringLiteral("/Hello.java");
    const QStringList beside{hello, home + QStringLiteral("/Lib.java")};
    QTest::newRow("caused by, lambda, inner class, unknown source, more")
        << QString::fromUtf8(kTraceWrapped) << beside
        << QStringList{hello + "|20|1", hello + "|29|1", hello + "|7|1",
                       hello + "|12|1", hello + "|13|1", hello + "|18|1"}
        << QList<int>{1, 3, 5, 6, 7, 8};
    QTest::newRow("reflection: native method and the JDK's files")
        << QString::fromUtf8(kTraceReflection) << beside
        << QStringList{hello + "|27|1", hello + "|20|1", hello + "|7|1"} << QList<int>{5, 7, 10};
    QTest::newRow("a file not in the folder")
        << QString::fromUtf8(kTraceWrapped) << QStringList{home + QStringLiteral("/Other.java")}
        << QStringList{} << QList<int>{};
    QTest::newRow("module and loader prefixes, CR LF, Japanese file")
        << QStringLiteral("\tat app//Hello.main(Hello.java:3)\r\n"
                          "    at com.example@1.0/作品.run(作品.java:12)\r\n"
                          "at java.base/java.lang.Thread.run(Thread.java:833)\r\n")
        << QStringList{hello, home + QStringLiteral("/作品.java"),
                       home + QStringLiteral("/Thread.java")}
        << QStringList{hello + "|3|1", home + QStringLiteral("/作品.java|12|1"),
                       home + QStringLiteral("/Thread.java|833|1")}
        << QList<int>{0, 1, 2};
    QTest::newRow("look-alikes") << QStringLiteral("Hello.main(Hello.java:3)\n"
                                                   "\tat Hello.main(Hello.java)\n"
                                                   "\tat Hello.main(Hello.java:0)\n"
                                                   "\tat Hello.main(Hello.java:x)\n"
                                                   "\tat Hello.main(Hello.java: 3)\n"
                                                   "\tat Hello.main(Hello.java:+3)\n"
                                                   "\tat Hello.main(Hello.java:99999999999)\n"
                                                   "\tat Hello.main(../Hello.java:3)\n"
                                                   "\tat Hello main(Hello.java:3)\n"
                                                   "\tat Hello.main(Hello.java:3) extra\n"
                                                   "\tat Hello.main(Hello.jav:3)\n"
                                                   "printed: at Hello.main(Hello.java:3)\n")
                                 << QStringList{hello} << QStringList{} << QList<int>{};
}

void TestConsole::stackTraceFilesStayInTheFolder()
{
    // Whatever the file system says, a frame names no file outside the folder.
    const QString output = QStringLiteral("\tat Hello.main(H:ello.java:7)\n"
                                          "\tat Hello.main(Hello.java:8)\n");
    for (const auto &[style, folder] : {std::pair{PathStyle::Windows, QStringLiteral("C:\\Java")},
                                        std::pair{PathStyle::Unix, QStringLiteral("/home/u")}}) {
        const QList<Diagnostic> found =
            parseStackTrace(output, folder, style, [](const QString &) { return true; });
        QCOMPARE(found.size(), 1);
        QVERIFY2(found[0].file.startsWith(folder), qPrintable(found[0].file));
        QCOMPARE(found[0].line, 8);
    }
}

void TestConsole::readsStackTraces()
{
    QFETCH(QString, output);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, logLines);
    const QList<Diagnostic> found =
        parseStackTrace(output, QStringLiteral("/home/u/My Java"), PathStyle::Unix,
                        [&](const QString &file) { return files.contains(file); });
    QStringList got;
    for (const Diagnostic &d : found) {
        got << describe(d);
        QCOMPARE(d.kind, Diagnostic::Kind::StackFrame);
    }
    QCOMPARE(got, expected);
    // Each spans its line from "at" to its end.
    const QStringList lines = output.split(u'\n');
    for (qsizetype i = 0; i < found.size(); ++i) {
        QString line = lines.at(logLines.at(i));
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString span = output.mid(found.at(i).start, found.at(i).length);
        QVERIFY(span.startsWith(QStringLiteral("at ")));
        QCOMPARE(line.trimmed(), span);
    }
}

void TestConsole::programReadsTheInputLine_data()
{
    // Actions: "type:x" types x and Enter, "keys:x" only x; "wait:x" waits for x in the
    // log; "ctrl-d";
    // "button" (入力終了); "preedit:x" and "commit:x" come from an input method.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("missingLocale");
    QTest::addColumn<QStringList>("inOrder"); // pieces of the log, in this order
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("jdk"); // empty: the JDK of JAVA_HOME or PATH

    QTest::newRow("a line in and back, Ctrl+D ends the input")
        << QStringList{"wait:name? ", "type:hello", "wait:[hello]", "keys:bye", "ctrl-d"} << false
        << QStringList{"name? hello\n", "[hello]\n", "bye\n", "[bye]\n", "EOF\n"} << 0 << QString();
    QTest::newRow("japanese through an input method, with a missing locale")
        << QStringList{"wait:name? ", "preedit:たろう", "commit:たろう", "button"} << true
        << QStringList{"name? たろう\n", "[たろう]\n", "EOF\n"} << 0 << QString();
    QTest::newRow("output and errors in the order they come")
        << QStringList{"wait:name? ",  "type:one",   "wait:[one]",   "type:err:two",
                       "wait:\ntwo\n", "type:three", "wait:[three]", "type:exit:3"}
        << false << QStringList{"name? one\n", "[one]\n",   "err:two\n", "two\n",
                                "three\n",     "[three]\n", "exit:3\n"}
        << 3 << QString();
    QTest::newRow("typed before the program started")
        << QStringList{"type:first", "type:日本", "button"} << false
        << QStringList{"first\n", "日本\n", "name? [first]\n", "[日本]\n", "EOF\n"} << 0
        << QString();
    QTest::newRow("japanese on JDK 25, with a missing locale")
        << QStringList{"wait:name? ", "commit:たろう", "ctrl-d"} << true
        << QStringList{"name? たろう\n", "[たろう]\n", "EOF\n"} << 0
        << QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
}

void TestConsole::programReadsTheInputLine()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, missingLocale);
    QFETCH(QStringList, inOrder);
    QFETCH(int, exitCode);
    QFETCH(QString, jdk);
    const QString javac = jdk.isEmpty() ? findJavac() : jdk + QStringLiteral("/bin/javac");
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    if (!QFileInfo(javac).isExecutable())
        QSKIP(qPrintable(QStringLiteral("This JDK is not installed: ") + jdk));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Echo.java")), kEchoProgram));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("3"));
    if (missingLocale) {
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("LANG"), ::missingLocale());
    }
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit *input = window.inputLine();
    QVERIFY(!input->isEnabled());
    window.runScript(interpretScript(QStringLiteral("path ") + QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Echo.java\r\njava Echo\r\n")),
                     dir.path(), environment);
    // Ready for the keyboard at once, while javac still runs.
    QVERIFY(input->isEnabled());
    QVERIFY(window.endInputButton()->isEnabled());
    QTRY_VERIFY(input->hasFocus());
    QPlainTextEdit *log = window.log();

    for (const QString &action : actions) {
        const QString argument = action.section(u':', 1);
        if (action.startsWith(QStringLiteral("wait:"))) {
            QTRY_VERIFY2_WITH_TIMEOUT(log->toPlainText().contains(argument),
                                      qPrintable(log->toPlainText()), 60000);
        } else if (action.startsWith(QStringLiteral("type:"))) {
            if (argument.toLatin1() == argument.toUtf8()) {
                QTest::keyClicks(input, argument);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(argument);
                QApplication::sendEvent(input, &commit);
            }
            QTest::keyClick(input, Qt::Key_Return);
            QVERIFY(input->text().isEmpty());
        } else if (action.startsWith(QStringLiteral("keys:"))) {
            QTest::keyClicks(input, argument);
        } else if (action == QStringLiteral("ctrl-d")) {
            QTest::keyClick(input, Qt::Key_D, Qt::ControlModifier);
        } else if (action == QStringLiteral("button")) {
            QTest::mouseClick(window.endInputButton(), Qt::LeftButton);
        } else if (action.startsWith(QStringLiteral("preedit:"))) {
            // Still being composed: nothing is in the line, nothing is sent.
            const QString before = log->toPlainText();
            QInputMethodEvent preedit(argument, {});
            QApplication::sendEvent(input, &preedit);
            QVERIFY(input->text().isEmpty());
            QCOMPARE(log->toPlainText(), before);
        } else if (action.startsWith(QStringLiteral("commit:"))) {
            QInputMethodEvent commit;
            commit.setCommitString(argument);
            QApplication::sendEvent(input, &commit);
            QCOMPARE(input->text(), argument);
            QTest::keyClick(input, Qt::Key_Return);
        }
    }

    const QString exitLine =
        QStringLiteral("プログラムが終了しました（終了コード %1）\n").arg(exitCode);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QVERIFY(!input->isEnabled());
    QVERIFY(!window.endInputButton()->isEnabled());
    const QString text = log->toPlainText();
    qsizetype at = 0;
    for (const QString &piece : inOrder + QStringList{exitLine}) {
        const qsizetype found = text.indexOf(piece, at);
        QVERIFY2(
            found >= 0,
            qPrintable(QStringLiteral("「%1」 after %2 in:\n%3").arg(piece).arg(at).arg(text)));
        at = found + piece.size();
    }
    QVERIFY(text.endsWith(exitLine));
    // Typed lines in their colour, errors in red, output in neither.
    const QColor typed = colorOf(log, text.indexOf(inOrder.first()) + inOrder.first().size() - 2);
    QVERIFY(typed != QColor(Qt::red));
    QCOMPARE(colorOf(log, text.lastIndexOf(QStringLiteral("EOF"))) == typed, false);
    if (exitCode == 3) {
        const qsizetype err = text.indexOf(QStringLiteral("\ntwo\n")) + 1;
        QCOMPARE(colorOf(log, err), QColor(Qt::red));
        QVERIFY(colorOf(log, text.indexOf(QStringLiteral("[one]"))) != QColor(Qt::red));
        QCOMPARE(colorOf(log, text.indexOf(QStringLiteral("err:two"))), typed);
    }
}

void TestConsole::otherProgramsReadNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("appletviewer")),
                      "#!/bin/sh\nreadlink /proc/$$/fd/0\n", true));
    ConsoleWindow window;
    window.runScript(interpretScript(QStringLiteral("./appletviewer Hello.html\r\n")), dir.path(),
                     QProcessEnvironment::systemEnvironment());
    QVERIFY(!window.inputLine()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    QVERIFY2(window.log()->toPlainText().contains(QStringLiteral("\n/dev/null\n終了コード 0\n")),
             qPrintable(window.log()->toPlainText()));
    QVERIFY(!window.inputLine()->isEnabled());
}

void TestConsole::closingEndsAProgramWaitingForInput()
{
    const QString javac = findJavac();
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Echo.java")), kEchoProgram));
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    window.editorLink()->connectTo(editor.server.fullServerName(), 4);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("3"));
    window.runScript(interpretScript(QStringLiteral("path ") + QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Echo.java\r\njava Echo pid\r\n")),
                     dir.path(), environment);
    const QRegularExpression pidLine(QStringLiteral("pid=(\\d+)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(pidLine.match(window.log()->toPlainText()).hasMatch(), 60000);
    const qint64 pid = pidLine.match(window.log()->toPlainText()).captured(1).toLongLong();
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));
    // The next Compile or Run asks the console to close.
    editor.send(ruko::editorlink::closeLine());
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(processGone(pid));
    QVERIFY(!window.inputLine()->isEnabled());
}

void TestConsole::stackTraceLinesLeadToTheirLines()
{
    const QString javac = findJavac();
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Hello.java"), kThrowingProgram));
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 8);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("4"));
    window.runScript(interpretScript(QStringLiteral("cd ") + folder + QStringLiteral("\r\npath ") +
                                     QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Hello.java\r\njava Hello\r\n")),
                     dir.path(), environment);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QPlainTextEdit *log = window.log();
    QVERIFY2(log->toPlainText().contains(QStringLiteral("（終了コード 1）")),
             qPrintable(log->toPlainText()));

    // javac's warning first, then the trace's lines in the program's files, in order.
    const QString file = folder + QStringLiteral("/Hello.java");
    QStringList places;
    for (const Diagnostic &d : window.links()->links()) {
        places << describe(d);
        QVERIFY(isLinkAt(log, d.start));
        QVERIFY(textOf(log, d).startsWith(d.kind == Diagnostic::Kind::StackFrame
                                              ? QStringLiteral("at Hello")
                                              : QStringLiteral("Hello.java:25: warning:")));
    }
    QCOMPARE(places, (QStringList{file + "|25|26", file + "|18|1", file + "|24|1", file + "|5|1",
                                  file + "|10|1", file + "|11|1", file + "|16|1"}));
    QVERIFY(log->toPlainText().contains(QStringLiteral("\tat Hello.fail(Hello.java:18)\n")));

    QTest::keyClick(&window, Qt::Key_F4);
    QTest::keyClick(&window, Qt::Key_F4);
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 18, 1}));
    const Diagnostic cause = window.links()->links().at(3);
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOn(log, cause));
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 5, 1}));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
