/*
 * Checks how the console reads tool output: parseDiagnostics turns javac error and warning text
 * into places, remarkLines finds warnings and notes that name no place, isCompilerProgram
 * recognises javac by its program path, lacksAppletApi spots a JDK without java.applet, and
 * parseStackTrace maps Java stack frames to files in the folder. Sample outputs are UTF-8
 * constants fed through Qt Test data rows, and places are compared as "file|line|column" strings
 * built by describe. Two tests instead run small shell scripts through ConsoleWindow or runToEnd
 * and inspect the coloured log or the ordered message transcript.
 */
#include "consoletest.h"

using namespace rukoconsole;
using namespace rukoconsole::test;

namespace {

// Localised javac output for Broken.java. Its rows expect the same places and kinds as the English
// output, so parsing must not depend on English words. The header lines sit at indices 0, 3 and 6,
// and the two note lines at 11 and 12 are the remarks. The summary lines at the end count as
// neither.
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

// Each -Xlint warning is followed by indented explanation lines, such as "where E is a
// type-variable". These must join neither the diagnostics nor the remarks, which is why the third
// header sits at index 9 rather than 6.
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

// No line here has a file:line prefix, so it yields no diagnostics. The place-less warning and the
// four Note lines (indices 0 to 4) are remarks, but the "1 warning" summary is not.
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

// An error without a place is neither a diagnostic nor a remark, so this output yields nothing at
// all.
const char kFileNotFound[] = "error: file not found: Nope.java\n"
                             "Usage: javac <options> <source files>\n"
                             "use --help for a list of possible options\n";

// The echoed source line under the header itself starts with "A.java:9:". Only Text.java may be
// reported, and its caret is taken from the line after the echo: 22 spaces give column 23.
const char kEchoLooksLikeOne[] = "Text.java:3: error: bad operand types for binary operator '*'\n"
                                 "A.java:9: not real\"\"\" * 2;\n"
                                 "                      ^\n"
                                 "  first type:  String\n"
                                 "  second type: int\n"
                                 "1 error\n";

// The source line quotes a header inside itself but is indented, so only Look.java counts. Its
// caret is at offset 56, giving column 57.
const char kIndentedLookalike[] =
    "Look.java:3: error: incompatible types: String cannot be converted to int\n"
    "        String s = \"A.java:3: error: not real\"; int z = s;\n"
    "                                                        ^\n"
    "1 error\n";

// The relative path contains a space and non-ASCII characters and must be joined to the folder
// whole. Thirteen spaces before the caret give column 14.
const char kRelativeSpacesJapanese[] = "my 作品/テスト.java:3: error: ';' expected\n"
                                       "    int y = 1\n"
                                       "             ^\n"
                                       "1 error\n";

// Same error with an absolute path, which must be kept as given rather than joined to the folder.
const char kAbsoluteSpacesJapanese[] = "/tmp/jc/my 作品/テスト.java:3: error: ';' expected\n"
                                       "    int y = 1\n"
                                       "             ^\n"
                                       "1 error\n";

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

// Japanese form of the missing-package error; one error is enough to be recognised.
const char kNoAppletJapanese[] = "A.java:1: エラー: パッケージjava.appletは存在しません\n"
                                 "import java.applet.*;\n"
                                 "^\n"
                                 "エラー1個\n";

// The module-system form: the package exists but java.desktop is not in the module graph. It must
// also count as lacking the Applet API.
const char kNoDesktopEnglish[] =
    "B.java:1: error: package java.applet is not visible\n"
    "import java.applet.*;\n"
    "           ^\n"
    "  (package java.applet is declared in module java.desktop, which is not in the module "
    "graph)\n"
    "1 error\n";

// Japanese form of the module-graph error, recognised just like the English one.
const char kNoDesktopJapanese[] =
    "B.java:1: エラー: パッケージjava.appletは表示不可です\n"
    "import java.applet.*;\n"
    "           ^\n"
    "  (パッケージjava.appletはモジュールjava.desktopで宣言されていますが、モジュール・"
    "グラフにありません)\n"
    "エラー1個\n";

// Expected start of the hint text. The test only checks that the hint begins with it, so more text
// may follow.
const QString kAppletHint =
    QStringLiteral("このJDKにはアプレットのAPI（java.applet）がありません。");

} // namespace

// Qt Test runs each private slot as a test; a slot with a matching _data slot runs once per row
// that the data slot adds.
class TestConsoleDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void readsDiagnostics_data();
    void readsDiagnostics();
    void recognisesTheCompiler_data();
    void recognisesTheCompiler();
    void echoLineIsALineOfItsOwn();
    void recognisesAMissingAppletApi_data();
    void recognisesAMissingAppletApi();
    void missingAppletApiGivesOneHint();
    void readsStackTraces_data();
    void readsStackTraces();
    void stackTraceFilesStayInTheFolder();
};

void TestConsoleDiagnostics::readsDiagnostics_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("windows");
    // file|line|column, and the index of the diagnostic's line in the output
    QTest::addColumn<QStringList>("expected");
    // Index, in the output split on '\n', of the line where each diagnostic starts, in the same
    // order as expected.
    QTest::addColumn<QList<int>>("logLines");
    // E error, W warning or note, one letter per diagnostic
    QTest::addColumn<QString>("kinds");
    // the lines of warnings and notes that name no place
    QTest::addColumn<QList<int>>("remarks");

    // The home folder contains a space, so joining it with file names must not split or quote it.
    const QString home = QStringLiteral("/home/u/My Java");
    const QString broken = home + QStringLiteral("/Broken.java");
    const QStringList brokenPlaces{broken + "|5|29", broken + "|8|29", broken + "|11|23"};
    const QString warn = home + QStringLiteral("/Warn.java");
    const QStringList warnPlaces{warn + "|5|17", warn + "|7|14", warn + "|8|14"};

    // The English output must give exactly the places, kinds and remarks of the Japanese one
    // below.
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
    // Nothing is expected here: no places, no kinds and no remarks.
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
    // Joining the root folder "/" with a relative path must give a single leading slash, not two.
    QTest::newRow("folder at the root")
        << QString::fromUtf8(kRelativeSpacesJapanese) << "/" << false
        << QStringList{QStringLiteral("/my 作品/テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    // Only the header line is left, with no source or caret line after it, so the column falls
    // back to 1 while the kind is still read as a warning.
    QTest::newRow("cut short after the first line")
        << QString::fromUtf8(kEnglishErrors).section(u'\n', 0, 0) << home << false
        << QStringList{broken + "|5|1"} << QList<int>{0} << QStringLiteral("W") << QList<int>{};

    // As javac prints them on Windows: CR LF, the paths as given.
    const auto onWindows = [](const char *output) {
        // Turns every LF into CR LF. The line indices of every row stay the same, and the checks
        // in readsDiagnostics strip the CR.
        return QString::fromUtf8(output).replace(u'\n', QStringLiteral("\r\n"));
    };
    const QString java = QStringLiteral("C:\\java");
    // With the Windows style, a relative file is joined to the folder with a backslash.
    QTest::newRow("windows: relative")
        << onWindows(kEnglishErrors) << java << true
        << QStringList{"C:\\java\\Broken.java|5|29", "C:\\java\\Broken.java|8|29",
                       "C:\\java\\Broken.java|11|23"}
        << QList<int>{0, 3, 6} << QStringLiteral("WEE") << QList<int>{11, 12};
    // A path starting with a drive letter is absolute and kept as given, spaces and Japanese
    // included.
    QTest::newRow("windows: drive path with spaces and Japanese")
        << onWindows(kAbsoluteSpacesJapanese)
               .replace(QStringLiteral("/tmp/jc/my 作品/"),
                        QStringLiteral("C:\\Users\\太郎\\My Java\\"))
        << java << true << QStringList{QStringLiteral("C:\\Users\\太郎\\My Java\\テスト.java|3|14")}
        << QList<int>{0} << QStringLiteral("E") << QList<int>{};
    // A path rooted without a drive, "\作品\テスト.java", takes the drive of the folder, D:, and not
    // the folder itself.
    QTest::newRow("windows: rooted path on the folder's drive")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("\\作品\\"))
        << QStringLiteral("D:\\work") << true
        << QStringList{QStringLiteral("D:\\作品\\テスト.java|3|14")} << QList<int>{0}
        << QStringLiteral("E") << QList<int>{};
    // A backslash inside a relative path names a sub-folder and is kept when the path is joined to
    // C:\java.
    QTest::newRow("windows: sub-folder")
        << onWindows(kRelativeSpacesJapanese)
               .replace(QStringLiteral("my 作品/"), QStringLiteral("my 作品\\"))
        << java << true << QStringList{QStringLiteral("C:\\java\\my 作品\\テスト.java|3|14")}
        << QList<int>{0} << QStringLiteral("E") << QList<int>{};
}

// Runs one row: it compares the described places and kinds, then checks that each diagnostic's
// span and each remark's span is exactly its line without the line end.
void TestConsoleDiagnostics::readsDiagnostics()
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
        // Any kind other than Warning is written as E, so an unexpected kind fails against a W in
        // the row.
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
        // Same offset rule as above. The bool (index > 0) adds the one LF that the join leaves
        // out.
        const qsizetype start = QStringList(lines.mid(0, index)).join(u'\n').size() + (index > 0);
        return std::pair<qsizetype, qsizetype>(start, line.size());
    };
    QList<std::pair<qsizetype, qsizetype>> expectedRemarks;
    for (int index : remarks)
        expectedRemarks.append(lineSpan(index));
    // remarkLines is expected to return (start, length) pairs in output order. Rows with no
    // remarks expect an empty list.
    QCOMPARE(remarkLines(output), expectedRemarks);
}

// Only a program file named javac counts, in any letter case and with or without .exe. A folder
// named javac, a longer name, or java and javaw do not count.
void TestConsoleDiagnostics::recognisesTheCompiler_data()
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

void TestConsoleDiagnostics::recognisesTheCompiler()
{
    QFETCH(QString, program);
    QFETCH(bool, compiler);
    QCOMPARE(isCompilerProgram(program), compiler);
}

// A program whose output lacks a final newline must not leave the next command's echo glued to its
// last line. The echo's output must still appear as ordinary output on a line of its own.
void TestConsoleDiagnostics::echoLineIsALineOfItsOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The script prints "abc" with no newline after it and is then run as ./noeol.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("noeol")), "#!/bin/sh\nprintf abc\n", true));
    ConsoleWindow window;
    // The script uses CR LF line ends and runs three commands in turn: the script, an echo of text
    // with a space and Japanese, and true.
    window.runScript(interpretScript(QStringLiteral("./noeol\r\necho パッケージ 作品\r\ntrue\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    // Waits up to 20 seconds for the whole script to finish before the log is read.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    const QStringList lines = window.log()->toPlainText().split(u'\n');
    // Finds the echo's output as a whole line. The check that it is above 0 makes the three lines
    // before it safe to index, and on failure the log is printed.
    const qsizetype echo = lines.indexOf(QStringLiteral("パッケージ 作品"));
    QVERIFY2(echo > 0, qPrintable(window.log()->toPlainText()));
    // Expected order before the echo output: the unterminated "abc", then its status line, then
    // the prompt line with the echo command.
    QVERIFY(lines.at(echo - 1).endsWith(QStringLiteral("> echo パッケージ 作品")));
    QCOMPARE(lines.at(echo - 2), QStringLiteral("終了コード 0"));
    QCOMPARE(lines.at(echo - 3), QStringLiteral("abc"));
    // The next line still ran.
    QVERIFY(lines.at(echo + 1).endsWith(QStringLiteral("> true")));
    QCOMPARE(lines.at(echo + 2), QStringLiteral("終了コード 0"));
    // The echo output's block must start with the same colour as the "abc" block, so it is
    // coloured as plain program output.
    const QTextBlock block = window.log()->document()->findBlockByNumber(int(echo));
    QCOMPARE(colorOf(window.log(), block.position()),
             colorOf(window.log(),
                     window.log()->document()->findBlockByNumber(int(echo - 3)).position()));
}

void TestConsoleDiagnostics::recognisesAMissingAppletApi_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("lacks");
    QTest::newRow("english") << QString::fromUtf8(kNoAppletEnglish) << true;
    QTest::newRow("japanese") << QString::fromUtf8(kNoAppletJapanese) << true;
    QTest::newRow("english: no java.desktop") << QString::fromUtf8(kNoDesktopEnglish) << true;
    QTest::newRow("japanese: no java.desktop") << QString::fromUtf8(kNoDesktopJapanese) << true;
    // The text is changed to a longer package name, java.applett, which must not be taken as the
    // Applet API.
    QTest::newRow("another package")
        << QString::fromUtf8(kNoAppletEnglish)
               .replace(QStringLiteral("java.applet "), QStringLiteral("java.applett "))
        << false;
    // Only a missing java.applet itself counts; a missing package inside it, java.applet.x, does
    // not.
    QTest::newRow("a package inside it")
        << QString::fromUtf8(kNoAppletJapanese)
               .replace(QStringLiteral("java.applet"), QStringLiteral("java.applet.x"))
        << false;
    // Compile errors unrelated to java.applet must not trigger the check.
    QTest::newRow("other errors") << QString::fromUtf8(kEnglishErrors) << false;
}

void TestConsoleDiagnostics::recognisesAMissingAppletApi()
{
    QFETCH(QString, output);
    QFETCH(bool, lacks);
    QCOMPARE(lacksAppletApi(output), lacks);
}

// A fake javac prints the two missing-package errors and fails. The console must give exactly one
// hint, placed after all compiler output and before the status line.
void TestConsoleDiagnostics::missingAppletApiGivesOneHint()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The heredoc delimiter is quoted, so the shell prints the sample lines without expanding
    // anything in them. The script then exits with status 1.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")),
                      QByteArray("#!/bin/sh\nwhile IFS= read -r l; do printf '%s\\n' \"$l\"; "
                                 "done <<'EOF'\n") +
                          kNoAppletEnglish + "EOF\nexit 1\n",
                      true));
    // The script first sets the search path to the temporary folder, so the following javac
    // command runs the fake one.
    const Transcript t = runToEnd(
        QStringLiteral("path ") + dir.path() + QStringLiteral("\r\njavac A.java\r\n"), dir.path());
    // After all of javac's output, before its status: once for the two errors.
    QStringList kinds;
    // Records each message kind by its enum key but collapses a run of CompilerOutput messages
    // into one entry, so the list shows the order of the kinds.
    for (const auto &m : t.messages)
        if (kinds.isEmpty() || m.first != ScriptRunner::Kind::CompilerOutput ||
            kinds.last() != QStringLiteral("CompilerOutput"))
            kinds << QString::fromLatin1(
                QMetaEnum::fromType<ScriptRunner::Kind>().valueToKey(int(m.first)));
    // The two Commands are the path line and the javac line. A single Hint for two errors proves
    // the hint is not repeated per error.
    QCOMPARE(kinds,
             (QStringList{"Command", "Command", "CompilerOutput", "Hint", "Status", "Failure"}));
    const QStringList hints = t.of(ScriptRunner::Kind::Hint);
    // Reads first() before any emptiness check; it relies on the kind order compared above
    // containing a Hint.
    QVERIFY2(hints.first().startsWith(kAppletHint), qPrintable(hints.first()));

    // A compile that fails otherwise gives none.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    const Transcript other = runToEnd(
        QStringLiteral("path ") + dir.path() + QStringLiteral("\r\njavac A.java\r\n"), dir.path());
    QVERIFY(other.of(ScriptRunner::Kind::Hint).isEmpty());
    // The failed compile still reports its exit status, 1, as the only Status message.
    QCOMPARE(other.of(ScriptRunner::Kind::Status), QStringList{QStringLiteral("終了コード 1")});
}

// The files column lists which paths exist; the test's callback answers existence questions from
// it, so no real files are needed.
void TestConsoleDiagnostics::readsStackTraces_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("files"); // the files in the folder
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("logLines");

    const QString home = QStringLiteral("/home/u/My Java");
    const QString hello = home + QStringLiteral("/Hello.java");
    const QStringList beside{hello, home + QStringLiteral("/Lib.java")};
    // Frames with "Unknown Source" and "... 2 more" lines give nothing, even though Lib.java
    // exists. Inner classes, lambdas and Caused by sections still give their Hello.java frames.
    // Every frame gets column 1.
    QTest::newRow("caused by, lambda, inner class, unknown source, more")
        << QString::fromUtf8(kTraceWrapped) << beside
        << QStringList{hello + "|20|1", hello + "|29|1", hello + "|7|1",
                       hello + "|12|1", hello + "|13|1", hello + "|18|1"}
        << QList<int>{1, 3, 5, 6, 7, 8};
    QTest::newRow("reflection: native method and the JDK's files")
        << QString::fromUtf8(kTraceReflection) << beside
        << QStringList{hello + "|27|1", hello + "|20|1", hello + "|7|1"} << QList<int>{5, 7, 10};
    // Hello.java is not among the existing files, so no frame of the same trace is reported.
    QTest::newRow("a file not in the folder")
        << QString::fromUtf8(kTraceWrapped) << QStringList{home + QStringLiteral("/Other.java")}
        << QStringList{} << QList<int>{};
    // Loader and module prefixes before the class are skipped, and leading spaces or no
    // indentation work like a TAB. Thread.java counts here only because it is listed as a file in
    // the folder.
    QTest::newRow("module and loader prefixes, CR LF, Japanese file")
        << QStringLiteral("\tat app//Hello.main(Hello.java:3)\r\n"
                          "    at com.example@1.0/作品.run(作品.java:12)\r\n"
                          "at java.base/java.lang.Thread.run(Thread.java:833)\r\n")
        << QStringList{hello, home + QStringLiteral("/作品.java"),
                       home + QStringLiteral("/Thread.java")}
        << QStringList{hello + "|3|1", home + QStringLiteral("/作品.java|12|1"),
                       home + QStringLiteral("/Thread.java|833|1")}
        << QList<int>{0, 1, 2};
    // Each line must be rejected: no "at"; no line number, zero, letters, a space, a plus sign or
    // an oversized number; a parent path; a space instead of a dot; trailing text; the wrong
    // extension; or "at" not at the start of the line.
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

// Every found frame must be a StackFrame whose span runs from "at" to the end of its line, without
// leading whitespace or a trailing CR.
void TestConsoleDiagnostics::readsStackTraces()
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
        // Comparing against the trimmed line means the span excludes both the indentation and the
        // CR chopped above.
        QCOMPARE(line.trimmed(), span);
    }
}

// The existence callback always says yes here, so rejecting the file name with a colon is up to
// the parser alone. The colon could read as a drive on Windows or as part of a name on Unix.
void TestConsoleDiagnostics::stackTraceFilesStayInTheFolder()
{
    // Whatever the file system says, a frame names no file outside the folder.
    const QString output = QStringLiteral("\tat Hello.main(H:ello.java:7)\n"
                                          "\tat Hello.main(Hello.java:8)\n");
    // Runs the same output once for each path style, each time with a folder in that style.
    for (const auto &[style, folder] : {std::pair{PathStyle::Windows, QStringLiteral("C:\\Java")},
                                        std::pair{PathStyle::Unix, QStringLiteral("/home/u")}}) {
        const QList<Diagnostic> found =
            parseStackTrace(output, folder, style, [](const QString &) { return true; });
        QCOMPARE(found.size(), 1);
        QVERIFY2(found[0].file.startsWith(folder), qPrintable(found[0].file));
        QCOMPARE(found[0].line, 8);
    }
}

// Supplies the test executable's main function, which runs the private slots of
// TestConsoleDiagnostics.
QTEST_MAIN(TestConsoleDiagnostics)
#include "tst_console_diagnostics.moc"
