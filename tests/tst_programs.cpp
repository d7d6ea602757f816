// Programs beside applets: which sources java starts on which JDK, the line that
// starts them, classes that are only compiled, and links to the folder's other sources.
#include "app/consolelink.h"
#include "app/form1.h"
#include "compile/javabuild.h"
#include "compile/programkind.h"
#include "compile/script.h"
#include "core/consolevariables.h"
#include "core/editorlink.h"
#include "fakes/compilesupport.h"
#include "fakes/fakeconsole.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "platform/editorlinkserver.h"
#include "platform/qttextbox.h"

#include <QAction>
#include <QDir>
#include <QInputMethodEvent>
#include <QLocalSocket>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;
namespace el = ruko::editorlink;

namespace {

const QString kProgramLine = QString::fromLatin1(consolevariables::kProgramLine);
const QString kCompileOnly = QString::fromLatin1(consolevariables::kCompileOnly);
const QString kNeedsNewerJdk = QString::fromLatin1(consolevariables::kNeedsNewerJdk);

// Builds the one line of a JDK release file that names its version. JDK 8 gets the old "1.8.0_…"
// form and every other major gets "major.0.1", so 17 gives JAVA_VERSION="17.0.1" followed by a
// newline. The tests hand this to makeJdk so that the code under test reads the JDK's release from
// the file.
QByteArray releaseOf(int major)
{
    return major == 8 ? QByteArray("JAVA_VERSION=\"1.8.0_392\"\n")
                      : "JAVA_VERSION=\"" + QByteArray::number(major) + ".0.1\"\n";
}

} // namespace

// Data-driven Qt test. Each slot ending in _data fills a table, and the slot of the same name
// without the suffix runs once for every row of that table. Some tests call the library functions
// directly, for instance programKind, javaLauncher and extendsAppletThroughFolder. Others drive a
// fake Editor or Window, with a recording starter and a fake console, through the compile, run and
// go-to-line paths.
class TstPrograms : public QObject
{
    Q_OBJECT
private slots:
    void programKindByRelease_data();
    void programKindByRelease();
    void javaLauncher_data();
    void javaLauncher();
    void compileTellsTheConsole_data();
    void compileTellsTheConsole();
    void compileOnlyRunSaysSo();
    void appletThroughTheFolder_data();
    void appletThroughTheFolder();
    void appletOfTheFolderGetsItsPage();
    void inheritedMain_data();
    void inheritedMain();
    void inheritedMainRunsTheClass();
    void theCompilingJdksJava();
    void quoteInTheJdksPathIsRefused_data();
    void quoteInTheJdksPathIsRefused();
    void javacLineOfJdk8_data();
    void javacLineOfJdk8();
    void programsDoNotWaitForTheAppletApi_data();
    void programsDoNotWaitForTheAppletApi();
    void linkToAnotherSourceOfTheFolder_data();
    void linkToAnotherSourceOfTheFolder();
    void linksOutsideTheFolderDoNothing_data();
    void linksOutsideTheFolderDoNothing();
};

// Each row gives a source and the lowest release in the table at which it is started as given. The
// mainClass column is what programKind returns at that release. The before column is what the
// previous JDK returns, and it is checked only on rows at kFirstJdkWithSimpleMains.
void TstPrograms::programKindByRelease_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("release");       // the first JDK that starts it as given
    QTest::addColumn<QString>("mainClass"); // on that JDK; empty: no program
    QTest::addColumn<QString>("before");    // on the JDK before it
    QTest::addColumn<bool>("applet");

    // A main that every JDK accepts. It is spliced into rows that need a second class with a
    // classic main.
    const QString classic = "public static void main(String[] a) {}";
    // A compact source: methods and fields at the top level; its class is the file's.
    QTest::newRow("compact void main()") << "void main() {\n\tIO.println(\"こんにちは\");\n}\n"
                                         << 25 << "Hello"
                                         << "" << false;
    QTest::newRow("compact with imports, a field, a helper and a class")
        << "import java.util.*;\n\nString greeting = \"やあ\";\n"
           "int twice(int x) { return 2 * x; }\n"
           "record Point(int x, int y) {}\n"
           "static void main(String[] args) { IO.println(greeting); }\n"
        << 25 << "Hello"
        << "" << false;
    // On the first JDK with simple mains, the top-level class is the file's class, Hello, and it
    // has no main, so nothing runs. On the JDK before that, the classic main of Other makes Other
    // the program.
    QTest::newRow("compact without main: its classes' mains are members")
        << "void helper() {}\nclass Other {\n\t" + classic + "\n}\n"
        << 25 << ""
        << "Other" << false;
    // A private main does not count, so this compact source has no program.
    QTest::newRow("compact with a private main only") << "private void main() {}\nint x;\n"
                                                      << 25 << ""
                                                      << "" << false;
    // A main that appears only inside a comment is not seen.
    QTest::newRow("compact main in a comment") << "// void main() {}\nint x = 1;\n"
                                               << 25 << ""
                                               << "" << false;
    // An applet class anywhere in a compact source makes the applet flag true and leaves mainClass
    // empty.
    QTest::newRow("compact with an applet stays an applet")
        << "void main() {}\nclass View extends java.applet.Applet {}\n"
        << 25 << ""
        << "" << true;

    // A main of a class that is not public, not static, or takes nothing.
    QTest::newRow("another class, void main()")
        << "class Greet {\n\tvoid main() { IO.println(\"hi\"); }\n}\n"
        << 25 << "Greet"
        << "" << false;
    QTest::newRow("static main, not public")
        << "class Hello { static void main(String[] a) {} }" << 25 << "Hello"
        << "" << false;
    QTest::newRow("protected instance main(String[])")
        << "class Hello { protected void main(String... a) {} }" << 25 << "Hello"
        << "" << false;
    QTest::newRow("public static main()")
        << "public class Hello { public static void main() {} }" << 25 << "Hello"
        << "" << false;
    // Hello wins over First although First comes first, because Hello is the name passed as the
    // file's class.
    QTest::newRow("the file's class before the first")
        << "class First { void main() {} }\nclass Hello { void main() {} }\n"
        << 25 << "Hello"
        << "" << false;
    // When the file's class Hello is absent, the first class in source order that has a usable
    // main is chosen. Helper has none, so the choice is Main, not Last.
    QTest::newRow("the first class that has one")
        << "class Helper {}\nclass Main { void main() {} }\nclass Last { void main() {} }\n"
        << 25 << "Main"
        << "" << false;
    // The row sits at 17, and the assertions check only 17 and 18. On those releases Hello's void
    // main() is not usable, so the classic main of Old is chosen.
    QTest::newRow("a classic main still runs everywhere")
        << "class Hello { void main() {} }\nclass Old { " + classic + " }\n"
        << 17 << "Old"
        << "" << false;
    // Extending Applet takes priority over a usable main.
    QTest::newRow("an applet's void main() stays an applet")
        << "public class Hello extends Applet { void main() {} }" << 25 << ""
        << "" << true;
    QTest::newRow("private main") << "class Hello { private void main() {} }" << 25 << ""
                                  << "" << false;
    // The return type must be void.
    QTest::newRow("main returning int") << "class Hello { int main() { return 0; } }" << 25 << ""
                                        << "" << false;
    // A single parameter that is not String[] or varargs of String makes the main unusable.
    QTest::newRow("main(int)") << "class Hello { void main(int a) {} }" << 25 << ""
                               << "" << false;

    // An instance main needs an object: java makes it with a constructor without
    // parameters that is not private.
    QTest::newRow("instance main, constructor without parameters")
        << "class Hello { Hello(int x) {} public Hello() {} void main() {} }" << 25 << "Hello"
        << "" << false;
    // No constructor without parameters means no object, so there is no program.
    QTest::newRow("instance main, only a constructor with parameters")
        << "class Hello { Hello(int x) {} void main() {} }" << 25 << ""
        << "" << false;
    QTest::newRow("instance main, a private constructor")
        << "class Hello { private Hello() {} void main() {} }" << 25 << ""
        << "" << false;
    // An abstract class cannot be instantiated, so its instance main is unusable.
    QTest::newRow("instance main of an abstract class")
        << "public abstract class Hello { void main() {} }" << 25 << ""
        << "" << false;
    QTest::newRow("instance main of an enum") << "enum Hello { A; void main() {} }" << 25 << ""
                                              << "" << false;
    // A static main needs no object, so an enum can still be a program.
    QTest::newRow("static main() of an enum")
        << "enum Hello { A; static void main() {} }" << 25 << "Hello"
        << "" << false;
    QTest::newRow("abstract main of an interface") << "interface Hello { void main(); }" << 25 << ""
                                                   << "" << false;
    QTest::newRow("static main() of an interface")
        << "interface Hello { static void main() {} }" << 25 << "Hello"
        << "" << false;
    QTest::newRow("instance main of an empty record")
        << "record Hello() { void main() {} }" << 25 << "Hello"
        << "" << false;
    QTest::newRow("instance main of a record with components")
        << "record Hello(int x) { void main() {} }" << 25 << ""
        << "" << false;
    // The launcher takes main(String[]) before main(), whatever the other one is.
    QTest::newRow("main(String[]) is chosen first, and needs an object")
        << "class Hello { Hello(int x) {} void main(String[] a) {} static void main() {} }" << 25
        << ""
        << "" << false;
    // Here the String[] main is static and needs no object, so the class is a program.
    QTest::newRow("a static main(String[]) first, no object needed")
        << "class Hello { Hello(int x) {} static void main(String[] a) {} void main() {} }" << 25
        << "Hello"
        << "" << false;

    // Neither: a class for others to use.
    QTest::newRow("a class without main")
        << "public class Person {\n\tString name;\n\tPerson(String n) { name = n; }\n}\n"
        << 17 << ""
        << "" << false;
}

// Runs the row at its own release and then checks three things. The next release gives the same
// ProgramKind, so a result must not depend on being exactly at the threshold. CRLF line endings
// give the same result as LF. On the threshold JDK, both the previous release and 0 (an unknown
// release) return the before column.
void TstPrograms::programKindByRelease()
{
    QFETCH(QString, source);
    QFETCH(int, release);
    QFETCH(QString, mainClass);
    QFETCH(QString, before);
    QFETCH(bool, applet);
    const ProgramKind kind = ruko::programKind(source, u"Hello", release);
    QCOMPARE(kind.mainClass, mainClass);
    // program must be true exactly when a main class was found. The tests never expect a program
    // with an empty name.
    QCOMPARE(kind.program, !mainClass.isEmpty());
    QCOMPARE(kind.applet, applet);
    // Later JDKs start it the same way; the one before does not, and an unknown
    // release reads as the JDK before.
    QCOMPARE(ruko::programKind(source, u"Hello", release + 1), kind);
    // The replace runs on a copy, so the row's source stays in LF form for the other calls.
    QCOMPARE(ruko::programKind(QString(source).replace("\n", "\r\n"), u"Hello", release), kind);
    // Only rows at the first JDK with simple mains have a meaningful before value. Rows at 17 skip
    // this check.
    if (release == kFirstJdkWithSimpleMains) {
        QCOMPARE(ruko::programKind(source, u"Hello", release - 1).mainClass, before);
        QCOMPARE(ruko::programKind(source, u"Hello", 0).mainClass, before);
    }
}

// home is the JDK's own folder, which may be empty when unknown. jdir is the folder where javac
// was found. The expected line always quotes the java path, then names the class.
void TstPrograms::javaLauncher_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("jdir");
    QTest::addColumn<QString>("line"); // the program's line for class Main
    // javac found in /usr/bin, which may be a link folder, does not decide: a known JDK home wins,
    // giving home/bin/java.
    QTest::newRow("the JDK's own, not the javac folder's")
        << false << "/usr/lib/jvm/temurin-25"
        << "/usr/bin"
        << "\"/usr/lib/jvm/temurin-25/bin/java\" Main";
    QTest::newRow("spaces") << false << "/opt/my jdk"
                            << "/opt/my jdk/bin"
                            << "\"/opt/my jdk/bin/java\" Main";
    // Without a home, java is taken from beside javac.
    QTest::newRow("no JDK folder known: java beside javac") << false << ""
                                                            << "/opt/tools"
                                                            << "\"/opt/tools/java\" Main";
    // The root folder must not produce a double slash: "/" joined with java gives "/java".
    QTest::newRow("javac in the root") << false << ""
                                       << "/"
                                       << "\"/java\" Main";
    QTest::newRow("windows") << true << R"(C:\Program Files\Java\jdk-25)"
                             << R"(C:\Program Files\Java\jdk-25\bin)"
                             << R"("C:\Program Files\Java\jdk-25\bin\java" Main)";
    // With Windows path style, forward slashes in home are turned into backslashes before bin\java
    // is appended.
    QTest::newRow("windows, forward slashes") << true << "C:/jdk"
                                              << R"(C:\jdk\bin)"
                                              << R"("C:\jdk\bin\java" Main)";
    QTest::newRow("windows, no JDK folder") << true << ""
                                            << R"(D:\tools)"
                                            << R"("D:\tools\java" Main)";
}

// Checks that the launcher path and class turn into the same line everywhere it appears:
// programCommand, the fifth entry (index 4) of the generated script, and programLineNumber, which
// reports that line as 5 (1-based). The ProgramKind literal has program set, the class name Main,
// and the packaged field false.
void TstPrograms::javaLauncher()
{
    QFETCH(bool, windows);
    QFETCH(QString, home);
    QFETCH(QString, jdir);
    QFETCH(QString, line);
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;
    const ProgramKind kind{true, "Main", false, false, {}};
    const QString java = ruko::javaLauncher(home, jdir, style);
    QCOMPARE(programCommand(java, kind, style), line);
    // The script's working folder only needs the right style for the platform; this check looks at
    // nothing but the java line.
    QCOMPARE(programScriptLines(windows ? R"(C:\w)" : "/w", "Main.java", jdir, java, kind, style)
                 .value(4),
             line);
    // Script lines are counted from 1 here, while value(4) above counts from 0, so both refer to
    // the same line.
    QCOMPARE(programLineNumber(kind), 5);
    // A packaged class has no line that runs it.
    QCOMPARE(programLineNumber(ProgramKind{true, "Main", true, false, {}}), 0);
}

// What the editor writes and tells the console for each kind of source.
void TstPrograms::compileTellsTheConsole_data()
{
    QTest::addColumn<int>("release");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("line5"); // %1: the JDK's folder; empty: the script has 4 lines
    QTest::addColumn<bool>("page");
    QTest::addColumn<QString>("programLine"); // the console's variables, "<none>" when absent
    QTest::addColumn<QString>("compileOnly");
    QTest::addColumn<bool>("newerJdk"); // the console hears that javac is older than the source
    // CRLF endings and non-ASCII text, as a file opened in the editor would have.
    const QByteArray compact = "void main() {\r\n\tIO.println(\"こんにちは\");\r\n}\r\n";
    QTest::newRow("compact program on JDK 25")
        << 25 << "Hello.java" << compact << "\"%1/bin/java\" Hello" << false << "5"
        << "<none>" << false;
    QTest::newRow("void main() of another class on JDK 25")
        << 25 << "Hello.java" << QByteArray("class Greet {\r\n\tvoid main() {}\r\n}\r\n")
        << "\"%1/bin/java\" Greet" << false << "5"
        << "<none>" << false;
    QTest::newRow("classic program on JDK 17")
        << 17 << "Main.java"
        << QByteArray("public class Main {\r\n\tpublic static void main(String[] a) {}\r\n}\r\n")
        << "\"%1/bin/java\" Main" << false << "5"
        << "<none>" << false;
    // A source with a package line gets, in place of a java line, an echo of a message saying such
    // programs cannot run until the package line is removed. No program line is reported, and it
    // is not compile-only either.
    QTest::newRow("a packaged program: no line runs it")
        << 17 << "Main.java"
        << QByteArray("package p;\r\npublic class Main {\r\n\tpublic static void main(String[] "
                      "a) {}\r\n}\r\n")
        << "echo package の行があるプログラムは実行できません。"
           "package の行を消してから、もう一度コンパイルしてください。"
        << false << "<none>"
        << "<none>" << false;
    // For an applet, line five runs the appletviewer from the viewer folder given to setTools
    // ("/v") on the generated page. No program line is announced.
    QTest::newRow("an applet") << 25 << "Hello.java"
                               << QByteArray("public class Hello extends Applet {}\r\n")
                               << "/v/appletviewer Hello.html" << true << "<none>"
                               << "<none>" << false;
    // A class with no main and no applet produces a four-line script. The class name is passed in
    // the compile-only variable.
    QTest::newRow("a class for others: compiled only")
        << 17 << "Person.java" << QByteArray("public class Person {\r\n\tString name;\r\n}\r\n")
        << "" << false << "<none>"
        << "Person" << false;
    // void main() below the first JDK with simple mains is treated as compile-only. The
    // needs-newer-JDK variable is also set, so the console can explain javac's error.
    QTest::newRow("void main() on JDK 17: compiled only, javac says why")
        << 17 << "Hello.java" << QByteArray("class Hello {\r\n\tvoid main() {}\r\n}\r\n") << ""
        << false << "<none>"
        << "Hello" << true;
    QTest::newRow("compact program on JDK 21: javac says why, and the console which JDK")
        << 21 << "Hello.java" << compact << "" << false << "<none>"
        << "Hello" << true;
    // A release of 0 makes makeJdk write an empty release file. The unknown JDK is then handled
    // like the one before simple mains.
    QTest::newRow("a static main without parameters on a JDK not known")
        << 0 << "Hello.java"
        << QByteArray("public class Hello {\r\n\tstatic void main() {}\r\n}\r\n") << "" << false
        << "<none>"
        << "Hello" << true;
}

// Compiles one source with a fake JDK and checks the script, the page, and the single start's
// environment. For runnable rows it then presses Run and checks that the script is rewritten as
// just the run line, with the variables adjusted for a run.
void TstPrograms::compileTellsTheConsole()
{
    QFETCH(int, release);
    QFETCH(QString, file);
    QFETCH(QByteArray, source);
    QFETCH(QString, line5);
    QFETCH(bool, page);
    QFETCH(QString, programLine);
    QFETCH(QString, compileOnly);
    QFETCH(bool, newerJdk);
    QTemporaryDir dir;
    // The canonical path keeps the expected cd and path lines identical to what the editor
    // computes from resolved paths, for example when the temporary folder sits behind a symbolic
    // link.
    const QString home = makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk",
                                 release ? releaseOf(release) : QByteArray());
    const QString src = dir.filePath("src");
    QVERIFY(QDir().mkpath(src));
    Editor e(dir.filePath("ruko"));
    e.setTools(home + "/bin", "/v");
    e.open(src + "/" + file, source);
    e.compile();
    // Any message here is a failure; the first one's text is shown in the failure output.
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    // The fixed head of the script: an empty first line, cd into the source folder, path to the
    // javac folder, then javac on the file name alone.
    QStringList expected = {"", "cd " + src, "path " + home + "/bin", "javac " + file};
    if (!line5.isEmpty())
        expected << line5.arg(home);
    QCOMPARE(e.scriptLines(), expected);
    // chopped(5) drops ".java", so Hello.java gives Hello.html beside the source.
    const QString pagePath = src + "/" + file.chopped(5) + ".html";
    QCOMPARE(QFile::exists(pagePath), page);
    // Compiling starts the console exactly once. The recorded environment is what the console
    // would have received.
    QCOMPARE(e.starter.calls.size(), 1);
    const QProcessEnvironment &environment = e.starter.calls[0].environment;
    QCOMPARE(environment.value(kProgramLine, "<none>"), programLine);
    QCOMPARE(environment.value(kCompileOnly, "<none>"), compileOnly);
    QCOMPARE(environment.contains(kNeedsNewerJdk), newerJdk);

    // Run: the program's line alone is the first line; an applet's viewer tells nothing.
    if (line5.isEmpty())
        return;
    // runapplet is also the Run action for programs.
    e.runapplet();
    QCOMPARE(e.scriptLines(), QStringList{line5.arg(home)});
    QCOMPARE(e.starter.calls.size(), 2);
    const QProcessEnvironment &again = e.starter.calls[1].environment;
    QCOMPARE(again.value(kProgramLine, "<none>"), programLine == "5" ? "1" : "<none>");
    QCOMPARE(again.value(kCompileOnly, "<none>"), QStringLiteral("<none>"));
    QVERIFY(!again.contains(kNeedsNewerJdk));
}

// After a compile that only compiled, Run starts nothing and says why; a later
// program runs again.
void TstPrograms::compileOnlyRunSaysSo()
{
    // Compiles a compile-only class, then presses Run.
    QTemporaryDir dir;
    const QString home = makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk", releaseOf(17));
    Editor e(dir.filePath("ruko"));
    e.setTools(home + "/bin", "/v");
    e.open(dir.filePath("Person.java"), "class Person {}\r\n");
    e.compile();
    const QByteArray script = readBytes(e.script());
    // Run must not start anything or rewrite the script. The script's bytes are saved here to
    // prove it is left alone.
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 1);
    // The message says that Person has neither a main method nor an applet and was only compiled.
    QCOMPARE(e.msg.shown[0].text,
             QStringLiteral(
                 "Person には main メソッドもアプレットもありません。コンパイルだけしました。"));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(readBytes(e.script()), script);
    // cmpd stays 1, so the successful compile is still recorded after the refused Run.
    QCOMPARE(e.st().cmpd, quint8(1));

    // Main uses Person. Compiling it makes the next Run start a program again.
    e.open(dir.filePath("Main.java"),
           "class Main { public static void main(String[] a) { new Person(); } }\r\n");
    e.compile();
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 1);
    // Three starts: the Person compile, the Main compile and the Main run. The message count is
    // still 1, so this run showed no new message.
    QCOMPARE(e.starter.calls.size(), 3);
    QCOMPARE(e.scriptLines(), QStringList{"\"" + home + "/bin/java\" Main"});
}

// Each folder entry is a class name and its source, split at the first '='. Whether the file's
// class reaches Applet or JApplet only through classes of the folder.
void TstPrograms::appletThroughTheFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("folder"); // "Name=source" for each file of the folder
    QTest::addColumn<bool>("applet");
    QTest::newRow("a base applet beside it")
        << "class Game extends MyApplet {}"
        << QStringList{"MyApplet=class MyApplet extends Applet {}"} << true;
    // A qualified base, games.Base, is looked up by its simple name Base. The chain then continues
    // through Middle to javax.swing.JApplet.
    QTest::newRow("two steps, a qualified name")
        << "class Game extends games.Base {}"
        << QStringList{"Base=class Base extends Middle {}",
                       "Middle=public class Middle extends javax.swing.JApplet {}"}
        << true;
    QTest::newRow("a base that is a plain class")
        << "class Student extends Person {}" << QStringList{"Person=class Person {}"} << false;
    QTest::newRow("a base that is not in the folder")
        << "class MyError extends Exception {}" << QStringList{} << false;
    QTest::newRow("a cycle ends") << "class A extends B {}"
                                  << QStringList{"B=class B extends C {}", "C=class C extends B {}"}
                                  << false;
    // Applet appearing only inside a comment in the base does not count.
    QTest::newRow("Applet named only in a comment of the base")
        << "class Game extends Base {}" << QStringList{"Base=class Base /* extends Applet */ {}"}
        << false;
}

// The lambda plays the part of the folder. It records every class name asked for and returns that
// class's source, or nullopt when no file by that name exists.
void TstPrograms::appletThroughTheFolder()
{
    QFETCH(QString, source);
    QFETCH(QStringList, folder);
    QFETCH(bool, applet);
    QStringList asked;
    const bool found = extendsAppletThroughFolder(
        ruko::programKind(source, u"Hello"), [&](const QString &name) -> std::optional<QString> {
            asked << name;
            for (const QString &file : folder) {
                if (file.section('=', 0, 0) == name)
                    return file.section('=', 1);
            }
            return std::nullopt;
        });
    QCOMPARE(found, applet);
    // Each class is read once at most.
    QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), asked.size());
}

// Game.java extends MyApplet.java of the same folder: an applet, with its page.
void TstPrograms::appletOfTheFolderGetsItsPage()
{
    // End-to-end version of appletThroughTheFolder: a real MyApplet.java on disk makes Game an
    // applet at compile time.
    QTemporaryDir dir;
    const QString home = makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk", releaseOf(17));
    writeBytes(dir.filePath("MyApplet.java"),
               "import java.applet.Applet;\r\npublic class MyApplet extends Applet {}\r\n");
    Editor e(dir.filePath("ruko"));
    e.setTools(home + "/bin", "/v");
    e.open(dir.filePath("Game.java"), "public class Game extends MyApplet {}\r\n");
    e.compile();
    QVERIFY(QFile::exists(dir.filePath("Game.html")));
    // Line five (index 4) runs the viewer on the generated page, and the compile-only variable is
    // absent.
    QCOMPARE(e.scriptLines().value(4), QStringLiteral("/v/appletviewer Game.html"));
    QCOMPARE(e.starter.calls.size(), 1);
    QVERIFY(!e.starter.calls[0].environment.contains(kCompileOnly));
}

// Same folder format as appletThroughTheFolder. Here the question is whether a main inherited from
// a base in the folder makes the file's class runnable as itself.
void TstPrograms::inheritedMain_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("folder"); // "Name=source" for each file of the folder
    QTest::addColumn<int>("release");
    QTest::addColumn<QString>("mainClass");
    QTest::addColumn<bool>("applet");
    const QString classic = "public class Base { public static void main(String[] a) {} }";
    QTest::newRow("main of a base beside it")
        << "class Hello extends Base {}" << QStringList{"Base=" + classic} << 17 << "Hello"
        << false;
    QTest::newRow("two steps, a qualified name")
        << "public class Hello extends app.Middle {}"
        << QStringList{"Middle=abstract class Middle extends Base {}", "Base=" + classic} << 17
        << "Hello" << false;
    // The file's class Hello, running its inherited main, is preferred over Other, which declares
    // its own main.
    QTest::newRow("the file's class before another with main")
        << "class Other { public static void main(String[] a) {} }\nclass Hello extends Base {}"
        << QStringList{"Base=" + classic} << 17 << "Hello" << false;
    QTest::newRow("a cycle ends") << "class Hello extends A {}"
                                  << QStringList{"A=class A extends B {}", "B=class B extends A {}"}
                                  << 25 << "" << false;
    QTest::newRow("a base that is not in the folder")
        << "class Hello extends Base {}" << QStringList{} << 17 << "" << false;
    // Only the base class's own members are inherited. The main of Tool, another class in Base's
    // file, does not count.
    QTest::newRow("main of another class of the base's file")
        << "class Hello extends Base {}"
        << QStringList{"Base=class Base {}\nclass Tool { public static void main(String[] a) {} }"}
        << 17 << "" << false;
    QTest::newRow("a static main that is not public: JDK 25 only")
        << "class Hello extends Base {}" << QStringList{"Base=class Base { static void main() {} }"}
        << 17 << "" << false;
    QTest::newRow("the same on JDK 25")
        << "class Hello extends Base {}" << QStringList{"Base=class Base { static void main() {} }"}
        << 25 << "Hello" << false;
    // The inherited instance main would need a Hello object, and Hello only has a constructor
    // taking an int.
    QTest::newRow("an instance main needs an object of the class itself")
        << "class Hello extends Base { Hello(int x) {} }"
        << QStringList{"Base=class Base { void main() {} }"} << 25 << "" << false;
    // classic.mid(19) removes the first 19 characters, "public class Base {". What is left, "
    // public static void main(String[] a) {} }", becomes MyApplet's body. The applet still wins
    // over the inherited main.
    QTest::newRow("an applet base with main stays an applet")
        << "class Hello extends MyApplet {}"
        << QStringList{"MyApplet=class MyApplet extends Applet { " + classic.mid(19)} << 17 << ""
        << true;
}

// programKindInFolder runs the applet rule and the main rule. A name may therefore be asked for
// once by each rule, so at most twice in all.
void TstPrograms::inheritedMain()
{
    QFETCH(QString, source);
    QFETCH(QStringList, folder);
    QFETCH(int, release);
    QFETCH(QString, mainClass);
    QFETCH(bool, applet);
    QStringList asked;
    const ProgramKind kind = programKindInFolder(
        source, u"Hello", release, [&](const QString &name) -> std::optional<QString> {
            asked << name;
            for (const QString &file : folder) {
                if (file.section('=', 0, 0) == name)
                    return file.section('=', 1);
            }
            return std::nullopt;
        });
    QCOMPARE(kind.mainClass, mainClass);
    QCOMPARE(kind.program, !mainClass.isEmpty());
    QCOMPARE(kind.applet, applet);
    // Each class is read once at most by each rule (applet, then main).
    for (const QString &name : std::as_const(asked))
        QVERIFY2(asked.count(name) <= 2, qPrintable(name));
}

// Hello.java extends Base.java of the same folder, which holds main: java Hello.
void TstPrograms::inheritedMainRunsTheClass()
{
    // Base.java on disk holds the classic main. Compiling Hello.java should run java Hello without
    // creating a page.
    QTemporaryDir dir;
    const QString home = makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk", releaseOf(17));
    writeBytes(dir.filePath("Base.java"),
               "public class Base {\r\n\tpublic static void main(String[] a) {}\r\n}\r\n");
    Editor e(dir.filePath("ruko"));
    e.setTools(home + "/bin", "/v");
    e.open(dir.filePath("Hello.java"), "class Hello extends Base {}\r\n");
    e.compile();
    QVERIFY(!QFile::exists(dir.filePath("Hello.html")));
    QCOMPARE(e.scriptLines().value(4), "\"" + home + "/bin/java\" Hello");
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].environment.value(kProgramLine), QStringLiteral("5"));
}

void TstPrograms::quoteInTheJdksPathIsRefused_data()
{
    QTest::addColumn<bool>("linked"); // the javac folder is a link into the JDK's bin
    QTest::addColumn<QByteArray>("source");
    const QByteArray program = "public class Hello {\r\n\tpublic static void main(String[] a) "
                               "{}\r\n}\r\n";
    QTest::newRow("an applet") << false << QByteArray("public class Hello extends Applet {}\r\n");
    QTest::newRow("a program") << false << program;
    QTest::newRow("a program, through a link") << true << program;
}

// A double quote in the JDK's path would break the quoted java line: nothing is
// written or started, and the message names the path.
void TstPrograms::quoteInTheJdksPathIsRefused()
{
    // The JDK folder's name contains a double quote. In the linked case javac is reached through a
    // link in a separate tools folder, so the quote appears only in the JDK's resolved path.
    QFETCH(bool, linked);
    QFETCH(QByteArray, source);
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString home = makeJdk(root + "/jdk\"25", releaseOf(25));
    QString jdir = home + "/bin";
    if (linked) {
        jdir = root + "/tools";
        QVERIFY(QDir().mkpath(jdir));
        QVERIFY(QFile::link(home + "/bin/javac", jdir + "/javac"));
    }
    const QString src = dir.filePath("src");
    QVERIFY(QDir().mkpath(src));
    Editor e(dir.filePath("ruko"));
    e.setTools(jdir, "/v");
    e.open(src + "/Hello.java", source);
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // The message ends with the offending path. Without a link that is the javac folder. With the
    // link it is the java found in the real JDK, because the javac folder itself has no quote.
    const QString named = linked ? home + "/bin/java" : jdir;
    QVERIFY2(e.msg.shown[0].text.endsWith(u'\n' + named), qPrintable(e.msg.shown[0].text));
    // Nothing may be left behind: no script, no page beside the source, no start, and cmpd remains
    // 0.
    QVERIFY(!QFile::exists(e.script()));
    QCOMPARE(QDir(src).entryList(QDir::Files), QStringList{"Hello.java"});
    QVERIFY(e.starter.calls.isEmpty());
    QCOMPARE(e.st().cmpd, quint8(0));
}

// A javac folder whose java belongs to another JDK (a link to the real javac): the
// program runs on the JDK that compiled it, and that JDK's release decides.
void TstPrograms::theCompilingJdksJava()
{
    // javac in the mixed folder links to JDK 25 and java links to JDK 17. The test expects the
    // java of the JDK that owns the linked javac, and that JDK's release 25 makes void main() a
    // program.
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString jdk25 = makeJdk(root + "/jdk-25", releaseOf(25));
    makeJdk(root + "/jdk-17", releaseOf(17));
    const QString mixed = root + "/mixed/bin";
    QVERIFY(QDir().mkpath(mixed));
    QVERIFY(QFile::link(jdk25 + "/bin/javac", mixed + "/javac"));
    QVERIFY(QFile::link(root + "/jdk-17/bin/java", mixed + "/java"));
    Editor e(dir.filePath("ruko"));
    e.setTools(mixed, "/v");
    e.open(dir.filePath("Hello.java"), "void main() {}\r\n");
    e.compile();
    // The path line keeps the folder as the user gave it. Only the java line follows the link.
    QCOMPARE(e.scriptLines().value(2), "path " + mixed);
    QCOMPARE(e.scriptLines().value(4), "\"" + jdk25 + "/bin/java\" Hello");

    // A JDK whose real folder would break the script's line is refused, as a javac
    // folder would be.
    const QString broken = makeJdk(root + "/jdk\nrm -r x", releaseOf(25));
    const QString linked = root + "/linked/bin";
    QVERIFY(QDir().mkpath(linked));
    QVERIFY(QFile::link(broken + "/bin/javac", linked + "/javac"));
    e.setTools(linked, "/v");
    QFile::remove(e.script());
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // The message begins by saying that paths containing a line break cannot be used.
    QVERIFY(e.msg.shown[0].text.startsWith(QStringLiteral("改行を含むパスは使えません。")));
    QVERIFY(!QFile::exists(e.script()));
    // The count is still the single start from the first compile; the refused compile started
    // nothing.
    QCOMPARE(e.starter.calls.size(), 1);
}

// The expected javac line, which is the fourth script line, for each release and source encoding.
void TstPrograms::javacLineOfJdk8_data()
{
    QTest::addColumn<int>("release");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("javacLine");
    const QByteArray utf8 = "class Hello extends Applet { String s = \"あ\"; }\r\n";
    // The bytes of this row are not valid UTF-8, and JDK 8 is expected to get windows-31j as the
    // encoding.
    const QByteArray shiftJis = "class Hello extends Applet { String s = \"\x82\xa0\"; }\r\n";
    QTest::newRow("JDK 8, UTF-8") << 8 << utf8 << "javac -encoding UTF-8 Hello.java";
    QTest::newRow("JDK 8, Shift-JIS") << 8 << shiftJis << "javac -encoding windows-31j Hello.java";
    QTest::newRow("JDK 8, a program")
        << 8 << QByteArray("class Hello { public static void main(String[] a) {} }\r\n")
        << "javac -encoding UTF-8 Hello.java";
    // From JDK 9 on, the encoding is not put on the line. The row names this as reading the
    // options, and the comment on the test body names JDK_JAVAC_OPTIONS.
    QTest::newRow("JDK 9 reads the options") << 9 << shiftJis << "javac Hello.java";
    QTest::newRow("JDK 17") << 17 << utf8 << "javac Hello.java";
}

// JDK 8's javac does not read JDK_JAVAC_OPTIONS: the encoding goes on its line.
void TstPrograms::javacLineOfJdk8()
{
    QFETCH(int, release);
    QFETCH(QByteArray, source);
    QFETCH(QString, javacLine);
    QTemporaryDir dir;
    const QString home =
        makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk", releaseOf(release));
    Editor e(dir.filePath("ruko"));
    e.setTools(home + "/bin", "/v");
    e.open(dir.filePath("Hello.java"), source);
    e.compile();
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    // value(3) is the javac line, after the empty line, cd and path.
    QCOMPARE(e.scriptLines().value(3), javacLine);
}

// waits says whether compiling must hold the start until the Applet API probe answers.
void TstPrograms::programsDoNotWaitForTheAppletApi_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("waits");
    QTest::newRow("a program") << QByteArray(
                                      "class Hello { public static void main(String[] a) {} }\r\n")
                               << false;
    QTest::newRow("a class that is only compiled") << QByteArray("class Hello {}\r\n") << false;
    QTest::newRow("an applet") << QByteArray("class Hello extends Applet {}\r\n") << true;
}

// A JDK whose release file cannot tell whether it has the Applet API, and a probe that
// never answers: only an applet's start waits for it.
void TstPrograms::programsDoNotWaitForTheAppletApi()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, waits);
    QTemporaryDir dir;
    // A release of 21 leaves open whether the JDK still ships the Applet API, so the probe matters
    // only for applets.
    const QString home = makeJdk(QFileInfo(dir.path()).canonicalFilePath() + "/jdk", releaseOf(21));
    const QString viewer = dir.filePath("viewer");
    QVERIFY(QDir().mkpath(viewer));
    // Both jars only need to exist; their content is just "PK".
    writeBytes(viewer + "/applet-api.jar", "PK");
    writeBytes(viewer + "/rukoviewer.jar", "PK");
    Editor e(dir.filePath("ruko"));
    QStringList asked;
    e.form->javaBuild().setAppletApiProbe(
        [&](const QString &java, const QString &, QObject *, AppletApiDone) { asked << java; },
        600000);
    e.setTools(home + "/bin", viewer);
    e.open(dir.filePath("Hello.java"), source);
    e.compile();
    // An applet is left waiting, with zero starts and startWaiting true. Other sources start at
    // once.
    QCOMPARE(e.starter.calls.size(), waits ? 0 : 1);
    QCOMPARE(e.form->javaBuild().startWaiting(), waits);
    if (!waits) {
        e.runapplet();
        // On Run the program starts a second time. The compile-only class, whose source has no
        // "main", starts nothing more.
        QCOMPARE(e.starter.calls.size(), source.contains("main") ? 2 : 1);
    }
}

void TstPrograms::linkToAnotherSourceOfTheFolder_data()
{
    // An empty edit means the open file is left untouched.
    QTest::addColumn<QString>("edit"); // "typed", "committed" by an input method, "preedit"
    // -1 in the answer column is never used, because those rows never raise the question.
    QTest::addColumn<int>("answer");   // to the question about unsaved edits
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QByteArray>("mainBytes"); // Main.java afterwards
    const QByteArray main = "class Main {\r\n}\r\n";
    const QByteArray edited = "class Main {\r\n}\r\n// more\r\n";
    QTest::newRow("no edits: no question") << "" << -1 << true << main;
    QTest::newRow("edits, saved first") << "typed" << int(MsgAnswer::Yes) << true << edited;
    QTest::newRow("edits, not saved") << "typed" << int(MsgAnswer::No) << true << main;
    QTest::newRow("edits, cancelled") << "typed" << int(MsgAnswer::Cancel) << false << main;
    QTest::newRow("an input method's commit is an edit")
        << "committed" << int(MsgAnswer::Cancel) << false << main;
    QTest::newRow("a preedit is no edit: no question") << "preedit" << -1 << true << main;
}

// A diagnostic or a stack trace in Person.java while Main.java is open.
void TstPrograms::linkToAnotherSourceOfTheFolder()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(QByteArray, mainBytes);
    QTemporaryDir dir;
    const QString main = dir.filePath("Main.java");
    const QString person = dir.filePath("Person.java");
    writeBytes(main, "class Main {\r\n}\r\n");
    writeBytes(person, "class Person {\r\n\tString name;\r\n\tint age = \"x\";\r\n}\r\n");
    // The Window's second argument is a command line holding the quoted path of Main.java.
    Window w(dir.filePath("ruko"), QStringLiteral("\"%1\"").arg(main));
    QWidget *box = w.form->text1Box().widget();
    // Moving the caret to the end makes the typed text append after the class, matching the edited
    // bytes.
    w.form->text1().setSelStart(w.form->text1().length());
    if (edit == "typed") {
        QTest::keyClicks(box, "// more");
        QTest::keyClick(box, Qt::Key_Return);
    } else if (!edit.isEmpty()) {
        // A preedit event carries text but no commit, so the document does not change. For
        // "committed" the preedit is empty and the text arrives as the commit string, which edits
        // the document.
        QInputMethodEvent event(edit == "preedit" ? QStringLiteral("// more") : QString(), {});
        if (edit == "committed")
            event.setCommitString(QStringLiteral("// more"));
        QCoreApplication::sendEvent(box, &event);
    }
    const bool edited = edit == "typed" || edit == "committed";
    if (edited)
        w.msg.answers = {MsgAnswer(answer)};
    FakeConsole console;
    // The fake console connects to the link server by name and sends the hello line before asking
    // for a place.
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    console.send(el::helloLine(1));
    // goTo returns whether the editor opened the target. The row expects the file to open unless
    // the question was cancelled.
    QCOMPARE(console.goTo(person, 3, 12), std::optional<bool>(opened));
    QCOMPARE(w.msg.shown.size(), edited ? 1 : 0);
    QCOMPARE(readBytes(main).left(mainBytes.size()), mainBytes);
    if (!opened) {
        // After a cancel the editor keeps Main.java with its unsaved text and its modified flag
        // set.
        QCOMPARE(w.form->state().fpath, main);
        QVERIFY(w.form->text1().text().contains("// more"));
        QVERIFY(w.form->text1().isModified());
        return;
    }
    QCOMPARE(w.form->state().fpath, person);
    QCOMPARE(w.form->windowTitle(), person + " - Ruko Java");
    QCOMPARE(w.form->text1().text(), QString::fromUtf8(readBytes(person)));
    // The freshly opened Person.java starts clean.
    QCOMPARE(w.form->state().dirty, kFalse);
    // At the place: line 3, column 12 is the '"'.
    const qint64 at = w.form->text1().text().indexOf('"');
    QCOMPARE(w.form->text1().selStart(), at);
    QCOMPARE(w.form->text1().selLength(), 1);
    // A link back to Main.java opens it again, at once: nothing was edited.
    QCOMPARE(console.goTo(main, 2, 1), std::optional<bool>(true));
    QCOMPARE(w.form->state().fpath, main);
    QCOMPARE(w.form->text1().selStart(), qint64(QByteArray("class Main {\r\n").size()));
}

void TstPrograms::linksOutsideTheFolderDoNothing_data()
{
    QTest::addColumn<QString>("target"); // relative to the document's folder
    QTest::newRow("a folder below") << "sub/Other.java";
    QTest::newRow("the folder above") << "../Other.java";
    // The path ends up in sub, so it is still outside the document's own folder.
    QTest::newRow("through .. back into the folder below") << "sub/../sub/Other.java";
    QTest::newRow("a link in the folder to a file outside") << "Linked.java";
    QTest::newRow("not a source") << "Main.html";
    QTest::newRow("a file that is not there") << "Missing.java";
    QTest::newRow("a folder named .java") << "Folder.java";
}

// Builds the layout described in the data function and opens Main.java with an unsaved edit. It
// then checks that a link to each target is refused quietly: no message, and the same file and
// text.
void TstPrograms::linksOutsideTheFolderDoNothing()
{
    QFETCH(QString, target);
    QTemporaryDir root;
    const QString dir = root.filePath("work");
    QVERIFY(QDir().mkpath(dir + "/sub"));
    // A folder with a .java name checks that only regular files are taken.
    QVERIFY(QDir().mkpath(dir + "/Folder.java"));
    const QString main = dir + "/Main.java";
    writeBytes(main, "class Main {\r\n}\r\n");
    writeBytes(dir + "/Main.html", "<applet code=\"Main.class\"></applet>\r\n");
    writeBytes(dir + "/sub/Other.java", "class Other {}\r\n");
    writeBytes(root.filePath("Other.java"), "class Other {}\r\n");
    // The link lies inside work, but its target is the root's Other.java, so where the target
    // really is decides.
    QVERIFY(QFile::link(root.filePath("Other.java"), dir + "/Linked.java"));
    Window w(root.filePath("ruko"), QStringLiteral("\"%1\"").arg(main));
    // Edited, so that an opening would have to ask first.
    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_X);
    const QString before = w.form->text1().text();
    FakeConsole console;
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    console.send(el::helloLine(1));
    QCOMPARE(console.goTo(dir + "/" + target, 1, 1), std::optional<bool>(false));
    // Main.java has an edit, so opening anything would have asked. No message means no opening was
    // even tried.
    QVERIFY(w.msg.shown.isEmpty());
    QCOMPARE(w.form->state().fpath, main);
    QCOMPARE(w.form->text1().text(), before);
}

QTEST_MAIN(TstPrograms)
#include "tst_programs.moc"
