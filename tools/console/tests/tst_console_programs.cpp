// What the editor tells the console about a script's programs, the quoted launcher
// line, the class path, and links to the folder's other files.
#include "classpath.h"
#include "consoletest.h"

using namespace rukoconsole;
using namespace rukoconsole::test;
namespace editorlink = ruko::editorlink;

namespace {

const QString kProgramLine = QStringLiteral("RUKOJAVA_PROGRAM_LINE");
// Holds the name of a class that the editor's script only compiles. compileOnlySaysSo sets it to
// "Person", and olderJavacSaysWhichJdk sets it to "Hello".
const QString kCompileOnly = QStringLiteral("RUKOJAVA_COMPILE_ONLY");
// When this is "1", the editor is saying the source needs a newer javac; the hint is expected only
// when javac really rejects the file.
const QString kNeedsNewerJdk = QStringLiteral("RUKOJAVA_NEEDS_NEWER_JDK");

// Returns the bin folder of a JDK, or an empty string when there is none; every caller skips its
// test on empty. JAVA_HOME wins if its bin holds an executable javac. Otherwise the javac on PATH
// is used, and canonicalPath resolves symbolic links so that java and jar are found beside the
// real javac.
QString jdkBin()
{
    const QString home = qEnvironmentVariable("JAVA_HOME");
    if (!home.isEmpty() && QFileInfo(home + QStringLiteral("/bin/javac")).isExecutable())
        return home + QStringLiteral("/bin");
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    return javac.isEmpty() ? QString() : QFileInfo(javac).canonicalPath();
}

// Says where its input comes from and whether the console's own words reached it.
const QByteArray kShowInput = "#!/bin/sh\n"
                              "printf 'stdin=%s\\n' \"$(readlink /proc/$$/fd/0)\"\n"
                              "printf 'line=%s\\n' \"${RUKOJAVA_PROGRAM_LINE-unset}\"\n";

// Gives a viewport point for a mouse click on a diagnostic's link. The cursor is placed three
// characters past the link's start, so the point falls inside the linked text and not on its edge
// with the text before it.
QPoint pointOn(QPlainTextEdit *log, const Diagnostic &d)
{
    QTextCursor cursor(log->document());
    cursor.setPosition(int(d.start + 3));
    return log->cursorRect(cursor).center();
}

} // namespace

// Each _data slot fills a table, and its test runs once per row. Every test that needs a real JDK
// skips itself when jdkBin finds none.
class TestConsolePrograms : public QObject
{
    Q_OBJECT
private slots:
    void readsAQuotedProgram_data();
    void readsAQuotedProgram();
    void onlyTheNamedLineGetsTheKeyboard_data();
    void onlyTheNamedLineGetsTheKeyboard();
    void compileOnlySaysSo_data();
    void compileOnlySaysSo();
    void olderJavacSaysWhichJdk_data();
    void olderJavacSaysWhichJdk();
    void currentFolderGoesFirst_data();
    void currentFolderGoesFirst();
    void classPathWithTheRealJdk_data();
    void classPathWithTheRealJdk();
    void linksReachTheFolderOnly();
};

// Feeds resolveProgramLine and programWord the line as the editor writes it, together with the
// call the console should make and the word its messages should name.
void TestConsolePrograms::readsAQuotedProgram_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program"); // empty: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("word"); // for a message about it

    // The common case: a quoted absolute launcher followed by one class name.
    QTest::newRow("the JDK's launcher")
        << "\"/usr/lib/jvm/x/bin/java\" Hello"
        << "/usr/lib/jvm/x/bin/java" << QStringList{"Hello"} << "/usr/lib/jvm/x/bin/java";
    // Leading blanks are skipped and blanks inside the quotes stay in the path. After the quotes,
    // runs of blanks separate the arguments, so "Hello  a b" yields three of them.
    QTest::newRow("blanks in the path, then the rest split")
        << "  \"/opt/java tools/bin/java\"  Hello  a b"
        << "/opt/java tools/bin/java" << QStringList{"Hello", "a", "b"}
        << "/opt/java tools/bin/java";
    QTest::newRow("windows") << "\"C:\\Program Files\\Java\\bin\\java\" Hello"
                             << "C:\\Program Files\\Java\\bin\\java" << QStringList{"Hello"}
                             << "C:\\Program Files\\Java\\bin\\java";
    // Without a closing quote the whole rest of the line becomes the program, and there are no
    // arguments.
    QTest::newRow("no closing quote: the rest is the program")
        << "\"/opt/java tools/bin/java Hello"
        << "/opt/java tools/bin/java Hello" << QStringList{} << "/opt/java tools/bin/java Hello";
    // The same rule applies after leading blanks: the unclosed quote's text is both the program
    // and the word.
    QTest::newRow("blanks, then a quote that is never closed")
        << "     \"/opt/j"
        << "/opt/j" << QStringList{} << "/opt/j";
    // The closing quote ends the program even with no blank after it, so the glued text becomes
    // the first argument.
    QTest::newRow("a word glued to the quote") << "\"/opt/j\"Hello"
                                               << "/opt/j" << QStringList{"Hello"} << "/opt/j";
    // The quoted path does not exist, but "/opt/java" does. The row expects no call and at most
    // one lookup, so no shorter prefix of the path may be tried.
    QTest::newRow("no prefix of a quoted path is tried")
        << "\"/opt/java tools/appletviewer\" Hello.html" << QString() << QStringList{}
        << "/opt/java tools/appletviewer";
    // Empty quotes give neither a program nor a word.
    QTest::newRow("empty quotes") << "\"\" Hello" << QString() << QStringList{} << QString();
}

// The lambda stands in for the file system: it records every name asked and returns a name only if
// it is in the set. This lets the test check both the result and how many lookups were made.
void TestConsolePrograms::readsAQuotedProgram()
{
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, word);
    // Only these exist; "/opt/java" would be taken for a prefix if quotes were not read.
    const QSet<QString> files{"/usr/lib/jvm/x/bin/java",
                              "/opt/java tools/bin/java",
                              "C:\\Program Files\\Java\\bin\\java",
                              "/opt/java tools/bin/java Hello",
                              "/opt/j",
                              "/opt/java",
                              "/opt",
                              "\"/opt/java"};
    QStringList asked;
    const auto call = resolveProgramLine(line, [&](const QString &name) {
        asked << name;
        return files.contains(name) ? name : QString();
    });
    // The word is checked on every row, including rows where no call is made, because a message
    // about a missing program still needs it.
    QCOMPARE(programWord(line), word);
    if (program.isEmpty()) {
        // With no program found, at most one name may have been looked up. The joined list in the
        // failure message shows which names were tried.
        QVERIFY(!call);
        QVERIFY2(asked.size() <= 1, qPrintable(asked.join(u'|')));
        return;
    }
    QVERIFY(call);
    QCOMPARE(call->program, program);
    QCOMPARE(call->arguments, arguments);
}

// Only a whole, positive number that lands on the quoted java line lets the program read the
// keyboard.
void TestConsolePrograms::onlyTheNamedLineGetsTheKeyboard_data()
{
    QTest::addColumn<QString>("programLine"); // empty: not set
    QTest::addColumn<bool>("reads");

    // With the variable unset, nothing is guessed from the launcher's name, even for a file called
    // java.
    QTest::newRow("not named: a folder called java guesses nothing") << QString() << false;
    QTest::newRow("named") << "3" << true;
    QTest::newRow("a cd line") << "2" << false;
    // The script has only three lines: empty, cd and java.
    QTest::newRow("past the end") << "4" << false;
    QTest::newRow("not a number") << "3x" << false;
    // Lines count from 1, so zero names no line.
    QTest::newRow("zero") << "0" << false;
}

// The fake launcher reports its standard input and the program-line variable. From that report the
// test sees whether the console handed its keyboard pipe to that line.
void TestConsolePrograms::onlyTheNamedLineGetsTheKeyboard()
{
    QFETCH(QString, programLine);
    QFETCH(bool, reads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A viewer in a folder whose name starts with "java", on the line the editor writes.
    const QString folder = dir.filePath(QStringLiteral("java tools"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/java"), kShowInput, true));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing the variable first means an inherited value cannot decide the row; only the row's
    // own value counts.
    environment.remove(kProgramLine);
    if (!programLine.isEmpty())
        environment.insert(kProgramLine, programLine);
    const Transcript run =
        runToEnd(QStringLiteral("\r\ncd ") + dir.path() + QStringLiteral("\r\n\"") + folder +
                     QStringLiteral("/java\" Hello.html\r\n"),
                 QDir::tempPath(), environment);
    // readsAtStart records whether the console began this run reading from the learner's keyboard.
    QCOMPARE(run.readsAtStart, reads);
    const QString output = run.output;
    // When the line reads, its standard input is a pipe from the console; otherwise it is
    // /dev/null.
    QVERIFY2(output.startsWith(reads ? QStringLiteral("stdin=pipe:")
                                     : QStringLiteral("stdin=/dev/null\n")),
             qPrintable(output));
    // The console's word is its own.
    QVERIFY2(output.endsWith(QStringLiteral("line=unset\n")), qPrintable(output));
    // Only the named program line ends with the program's own exit message. Any other line gets
    // the plain exit-code status.
    QCOMPARE(run.of(ScriptRunner::Kind::Status),
             QStringList{reads ? QStringLiteral("プログラムが終了しました（終了コード 0）")
                               : QStringLiteral("終了コード 0")});
}

// The sentence about compiling only is expected just when the editor names the class and javac
// succeeds.
void TestConsolePrograms::compileOnlySaysSo_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("compileOnly"); // empty: not set
    QTest::addColumn<bool>("says");

    // This source compiles. Its Japanese string also tells compileOnlySaysSo which source a row
    // uses.
    const QByteArray person = "public class Person {\n"
                              "    String name = \"名前\";\n"
                              "}\n";
    QTest::newRow("compiled") << person << "Person" << true;
    QTest::newRow("not told") << person << QString() << false;
    // Even with the class named, a failed compile must not claim the class was compiled.
    QTest::newRow("compile error")
        << QByteArray("public class Person {\n    int x = ;\n}\n") << "Person" << false;
}

// The script follows the editor's form: an empty first line, cd, path, then javac with nothing
// after it.
void TestConsolePrograms::compileOnlySaysSo()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, compileOnly);
    QFETCH(bool, says);
    const QString bin = jdkBin();
    if (bin.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Person.java")), source));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are cleared so only the row decides which ones the console sees.
    environment.remove(kProgramLine);
    environment.remove(kCompileOnly);
    if (!compileOnly.isEmpty())
        environment.insert(kCompileOnly, compileOnly);
    // The script as the editor writes it for such a class: no line after javac.
    const Transcript run =
        runToEnd(QStringLiteral("\r\ncd ") + dir.path() + QStringLiteral("\r\npath ") + bin +
                     QStringLiteral("\r\njavac Person.java\r\n"),
                 QDir::tempPath(), environment);
    const QString sentence = QStringLiteral(
        "Person には main メソッドもアプレットもありません。コンパイルだけしました。");
    // The sentence appears exactly when expected, and when it does, it must be the run's final
    // message.
    QCOMPARE(run.of(ScriptRunner::Kind::Text).contains(sentence), says);
    if (says)
        QCOMPARE(run.messages.last(), qMakePair(ScriptRunner::Kind::Text, sentence));
    // Only the source that compiles contains 名前, so a source without it means javac failed.
    const bool failed = !source.contains("名前");
    // The class file exists exactly when the compile succeeded.
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("Person.class"))), !failed);
    // Nothing was to be shown, so nothing is refused.
    if (failed && !compileOnly.isEmpty())
        QCOMPARE(run.of(ScriptRunner::Kind::Failure), QStringList{});
}

// The hint needs both conditions: the editor's flag is set and javac has rejected the file.
void TestConsolePrograms::olderJavacSaysWhichJdk_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("told"); // the editor says the source needs a newer javac
    QTest::addColumn<bool>("hint");

    // A top-level void main with no class around it, which a javac older than 25 rejects.
    const QByteArray compact = "void main() {\n    IO.println(\"こんにちは\");\n}\n";
    QTest::newRow("a compact source, told") << compact << true << true;
    QTest::newRow("a compact source, not told") << compact << false << false;
    // An ordinary class with an instance method named main compiles on any javac, so no hint
    // follows even though the flag is set.
    QTest::newRow("told, but javac accepts it")
        << QByteArray("class Hello {\n    void main() {}\n}\n") << true << false;
}

// The file is compiled only, so the script ends after javac and the hint can only follow javac's
// error.
void TestConsolePrograms::olderJavacSaysWhichJdk()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, told);
    QFETCH(bool, hint);
    const QString bin = jdkBin();
    if (bin.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Hello.java")), source));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kProgramLine);
    environment.insert(kCompileOnly, QStringLiteral("Hello"));
    environment.remove(kNeedsNewerJdk);
    if (told)
        environment.insert(kNeedsNewerJdk, QStringLiteral("1"));
    // The javac of the machine's JDK, older than 25 where a compact source fails.
    const Transcript run =
        runToEnd(QStringLiteral("\r\ncd ") + dir.path() + QStringLiteral("\r\npath ") + bin +
                     QStringLiteral("\r\njavac Hello.java\r\n"),
                 QDir::tempPath(), environment);
    // A missing Hello.class is how the test tells that javac refused the source.
    const bool rejected = !QFile::exists(dir.filePath(QStringLiteral("Hello.class")));
    // On a JDK 25 or later, the compact rows have nothing to test, so they are skipped rather than
    // failed.
    if (source.startsWith("void") && !rejected)
        QSKIP("This machine's javac accepts a compact source (JDK 25 or later).");
    const QString sentence =
        QStringLiteral("このファイルは JDK 25 以降の書き方です。設定 › Java File › javac で JDK 25 "
                       "以降の javac を選んでください。");
    // The hint is given once, never repeated, and only when expected.
    QCOMPARE(run.of(ScriptRunner::Kind::Hint).count(sentence), hint ? 1 : 0);
    if (!hint)
        return;
    // One line under javac's own words, before its exit status.
    qsizetype at = 0;
    // This search relies on the check above having found exactly one hint.
    while (run.messages.at(at).second != sentence)
        ++at;
    // The hint comes directly after javac's own output and before the exit status. value() is used
    // so that a missing next message is not read out of range.
    QVERIFY(at > 0);
    QCOMPARE(run.messages.at(at - 1).first, ScriptRunner::Kind::CompilerOutput);
    QCOMPARE(run.messages.value(at + 1).first, ScriptRunner::Kind::Status);
}

// "-" marks an absent CLASSPATH in either column, which keeps it distinct from an empty one.
void TestConsolePrograms::currentFolderGoesFirst_data()
{
    QTest::addColumn<QString>("classPath"); // "-": not set
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("given"); // "-": not set

    QTest::newRow("not set") << "-" << QChar(u':') << "-";
    // An empty CLASSPATH is left empty, with no "." added.
    QTest::newRow("empty stays empty") << "" << QChar(u':') << "";
    QTest::newRow("a jar") << "/usr/share/java/lib.jar" << QChar(u':')
                           << ".:/usr/share/java/lib.jar";
    QTest::newRow("several") << "/a.jar:/b" << QChar(u':') << ".:/a.jar:/b";
    // A "." already in first place is not added a second time.
    QTest::newRow("already first") << ".:/a.jar" << QChar(u':') << ".:/a.jar";
    // A "." later in the list does not count, so another "." still goes in front.
    QTest::newRow("later is not first") << "/a.jar:." << QChar(u':') << ".:/a.jar:.";
    // The separator comes from the caller, so Windows lists join with ';'.
    QTest::newRow("windows") << "C:\\lib\\a.jar;D:\\b" << QChar(u';') << ".;C:\\lib\\a.jar;D:\\b";
}

void TestConsolePrograms::currentFolderGoesFirst()
{
    QFETCH(QString, classPath);
    QFETCH(QChar, separator);
    QFETCH(QString, given);
    // A fresh environment with one unrelated variable shows that the other variables pass through
    // unchanged.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("OTHER"), QStringLiteral("x"));
    if (classPath != QStringLiteral("-"))
        environment.insert(QStringLiteral("CLASSPATH"), classPath);
    const QProcessEnvironment result = withCurrentFolderFirst(environment, separator);
    // CLASSPATH must not appear when the input had none.
    QCOMPARE(result.contains(QStringLiteral("CLASSPATH")), given != QStringLiteral("-"));
    if (given != QStringLiteral("-"))
        QCOMPARE(result.value(QStringLiteral("CLASSPATH")), given);
    QCOMPARE(result.value(QStringLiteral("OTHER")), QStringLiteral("x"));
}

// "lib" is a placeholder; the test replaces it with the path of the jar it builds, which lives in
// a temporary folder.
void TestConsolePrograms::classPathWithTheRealJdk_data()
{
    QTest::addColumn<QString>("classPath"); // "lib": the jar the program uses; "-": not set
    QTest::addColumn<bool>("usesLib");

    QTest::newRow("the jar the program uses") << "lib" << true;
    QTest::newRow("a jar that is not there") << "/no/such/lib.jar" << false;
    QTest::newRow("not set") << "-" << false;
}

// Main uses Person from its own folder. With CLASSPATH set, javac and java search only that list,
// so the run succeeds only if the console puts the current folder first.
void TestConsolePrograms::classPathWithTheRealJdk()
{
    QFETCH(QString, classPath);
    QFETCH(bool, usesLib);
    const QString bin = jdkBin();
    if (bin.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A course's library, in a jar outside the source folder.
    const QString libFolder = dir.filePath(QStringLiteral("lib"));
    QVERIFY(QDir().mkpath(libFolder + QStringLiteral("/course")));
    QVERIFY(writeFile(libFolder + QStringLiteral("/course/Lib.java"),
                      "package course;\npublic class Lib {\n"
                      "    public static String greet() { return \"lib\"; }\n}\n"));
    QProcess build;
    build.setWorkingDirectory(libFolder);
    // Lib belongs to the package course, so it is compiled from the lib folder and packed under
    // course/ in the jar.
    build.start(bin + QStringLiteral("/javac"), {QStringLiteral("course/Lib.java")});
    QVERIFY(build.waitForFinished(120000) && build.exitCode() == 0);
    // The same QProcess is reused once the compile has finished.
    build.start(bin + QStringLiteral("/jar"), {QStringLiteral("cf"), QStringLiteral("lib.jar"),
                                               QStringLiteral("course/Lib.class")});
    QVERIFY(build.waitForFinished(120000) && build.exitCode() == 0);

    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(src));
    QVERIFY(writeFile(src + QStringLiteral("/Person.java"),
                      "class Person {\n    String name() { return \"person\"; }\n}\n"));
    QVERIFY(writeFile(src + QStringLiteral("/Main.java"),
                      usesLib ? "public class Main {\n    public static void main(String[] a) {\n"
                                "        System.out.println(new Person().name() + \" \" + "
                                "course.Lib.greet());\n    }\n}\n"
                              : "public class Main {\n    public static void main(String[] a) {\n"
                                "        System.out.println(new Person().name());\n    }\n}\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CLASSPATH is cleared first so the machine's own value cannot affect the rows.
    environment.remove(QStringLiteral("CLASSPATH"));
    if (classPath == QStringLiteral("lib"))
        environment.insert(QStringLiteral("CLASSPATH"), libFolder + QStringLiteral("/lib.jar"));
    else if (classPath != QStringLiteral("-"))
        environment.insert(QStringLiteral("CLASSPATH"), classPath);
    environment.insert(kProgramLine, QStringLiteral("5"));
    const Transcript run = runToEnd(QStringLiteral("\r\ncd ") + src + QStringLiteral("\r\npath ") +
                                        bin + QStringLiteral("\r\njavac Main.java\r\n\"") + bin +
                                        QStringLiteral("/java\" Main\r\n"),
                                    QDir::tempPath(), environment);
    // No row may fail, not even the one with a jar that does not exist, because the missing jar is
    // simply not used.
    QCOMPARE(run.of(ScriptRunner::Kind::Failure), QStringList{});
    QCOMPARE(run.of(ScriptRunner::Kind::Status).last(),
             QStringLiteral("プログラムが終了しました（終了コード 0）"));
    // "person lib" proves the jar was used, and "person" proves the source folder was found.
    QVERIFY2(
        run.output.endsWith(usesLib ? QStringLiteral("person lib\n") : QStringLiteral("person\n")),
        qPrintable(run.output));
}

// A link to a file in the script's folder is sent to the editor. A link to a file outside the
// folder is answered in the log and sends nothing.
void TestConsolePrograms::linksReachTheFolderOnly()
{
    const QString bin = jdkBin();
    if (bin.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A non-ASCII folder name checks that paths survive both the links and the editor messages.
    const QString src = dir.filePath(QStringLiteral("作品"));
    QVERIFY(QDir().mkpath(src));
    QVERIFY(writeFile(src + QStringLiteral("/Person.java"),
                      "class Person {\n    int age() {\n        return \"x\";\n    }\n}\n"));
    QVERIFY(writeFile(src + QStringLiteral("/Main.java"),
                      "public class Main {\n    public static void main(String[] a) {\n"
                      "        new Person().age();\n    }\n}\n"));
    // Then a javac that names a file outside the folder.
    const QString outside = dir.filePath(QStringLiteral("Other.java"));
    QVERIFY(writeFile(outside, "class Other {}\n"));
    // This fake javac sits in the parent folder, prints an error that names a file outside the
    // source folder, and exits with 0.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")),
                      "#!/bin/sh\necho '" + outside.toUtf8() +
                          ":1: error: elsewhere'\necho 'class Other {}'\necho '^'\nexit 0\n",
                      true));

    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 7);
    QVERIFY(editor.accept());
    // The console's first message after connecting is read and set aside, so later next() calls
    // return what the clicks send.
    QVERIFY(editor.next());
    // The real javac fails on Person.java, so the script stops before the fake javac runs.
    window.runScript(interpretScript(QStringLiteral("\r\ncd ") + src + QStringLiteral("\r\npath ") +
                                     bin + QStringLiteral("\r\njavac Main.java\r\n") + dir.path() +
                                     QStringLiteral("/javac Main.java\r\n")),
                     QDir::tempPath(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 120000);
    const QList<Diagnostic> links = window.links()->links();
    QCOMPARE(links.size(), 1); // the second javac never ran: the first failed
    QCOMPARE(links.at(0).file, src + QStringLiteral("/Person.java"));

    // The folder's other file goes to the editor, which opens it.
    QTest::mouseClick(window.log()->viewport(), Qt::LeftButton, {},
                      pointOn(window.log(), links.at(0)));
    // The click sends the link's file, line and column.
    QCOMPARE(editor.next(), editorlink::ConsoleMessage(
                                editorlink::GoTo{src + QStringLiteral("/Person.java"), 3, 16}));

    // A file outside the folder never goes out: the console answers itself.
    window.runScript(interpretScript(dir.path() + QStringLiteral("/javac Main.java\r\n")), src,
                     QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    const Diagnostic far = window.links()->links().last();
    QCOMPARE(far.file, outside);
    QTest::mouseClick(window.log()->viewport(), Qt::LeftButton, {}, pointOn(window.log(), far));
    const QString notOpen =
        QStringLiteral("このエラーのファイルは、エディタで開いているファイルではありません: ") +
        outside;
    // The refusal appears as the log's last line and names the outside file.
    QVERIFY2(window.log()->toPlainText().endsWith(notOpen + u'\n'),
             qPrintable(window.log()->toPlainText().right(300)));
    // The folder's own link still goes, and is the next thing the editor hears.
    QTest::mouseClick(window.log()->viewport(), Qt::LeftButton, {},
                      pointOn(window.log(), window.links()->links().at(0)));
    // The refused click sent nothing to the editor, because the next message it receives is this
    // link's GoTo.
    QCOMPARE(editor.next(), editorlink::ConsoleMessage(
                                editorlink::GoTo{src + QStringLiteral("/Person.java"), 3, 16}));
}

// QTEST_MAIN creates the application object that the windows and the clipboard need, then runs
// every private slot in order.
QTEST_MAIN(TestConsolePrograms)
#include "tst_console_programs.moc"
