/*
 * Qt Test cases for three parts of building Java code. The first checks how programKind decides
 * whether a source is a runnable program, which class holds its main and whether it has a package
 * line. The second checks the compile script and run command built for a program. The third
 * compiles and runs a program through an Editor, then an applet, with each script read back from
 * disk. Each _data function adds rows that the slot of the same name fetches one at a time.
 */
#include "fakes/compilesupport.h"

using namespace ruko;
using namespace ruko::test;

class TstCompileProgram : public QObject
{
    Q_OBJECT
private slots:
    void programKind_data();
    void programKind();
    void programScript_data();
    void programScript();
    void programCompileAndRun();
};

void TstCompileProgram::programKind_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mainClass"); // empty: an applet
    // Expected true only for a real package declaration; row "package in a comment" shows a
    // commented one does not count.
    QTest::addColumn<bool>("package");
    const QString main = "public static void main(String[] args) { }";
    // Wraps a class head and an optional body around a standard main. For example, in("class A")
    // gives "class A {\n\n\tpublic static void main(String[] args) { }\n}\n".
    auto in = [&](const QString &head, const QString &body = QString()) {
        return head + " {\n" + body + "\n\t" + main + "\n}\n";
    };
    QTest::newRow("a program") << in("public class Hello") << "Hello" << false;
    QTest::newRow("String... args") << "class Hello { public static void main(String... args) {} }"
                                    << "Hello" << false;
    QTest::newRow("String a[], static public, final")
        << "class Hello { static public final void main(final String a []) {} }"
        << "Hello" << false;
    QTest::newRow("java.lang.String, annotations")
        << "@Deprecated public class Hello {\n@SuppressWarnings({\"a\", \"b\"}) public static "
           "void main(@Deprecated final java.lang.String[] a) throws Exception {} }"
        << "Hello" << false;
    QTest::newRow("generics and lambdas before main")
        << in("public class Hello<T extends Comparable<T>> implements java.io.Serializable",
              "\tjava.util.Map<String, java.util.List<int[]>> m = new java.util.HashMap<>();\n"
              "\tRunnable r = () -> { int[] a = {1, 2}; };\n"
              "\tObject o = new Object() { public void main(String[] b) {} };\n"
              "\tstatic <T> void f(java.util.List<? extends T> x) { if (x == null) { } }")
        << "Hello" << false;
    // Applet named only as a type bound does not make the class an applet, so main still makes it
    // a program.
    QTest::newRow("a type bound on Applet")
        << in("class Hello<T extends java.applet.Applet>") << "Hello" << false;
    QTest::newRow("an applet") << "public class Hello extends Applet { public void init() {} }"
                               << "" << false;
    // An extends Applet clause wins over a valid main: the file stays an applet and mainClass
    // stays empty.
    QTest::newRow("an applet with main") << in("public class Hello extends Applet") << "" << false;
    // The superclass is still recognized when its qualified name has spaces and a comment between
    // the parts.
    QTest::newRow("JApplet with its package")
        << in("public class Hello extends javax . swing /* x */ . JApplet") << "" << false;
    // Any class in the file that extends an applet class makes the whole file an applet, even if
    // Hello has a main.
    QTest::newRow("java.applet.Applet in a second class")
        << in("class Hello") + "class View extends java.applet.Applet {}\n"
        << "" << false;
    // Text inside comments and string literals is skipped, so neither hides the real main nor adds
    // an applet.
    QTest::newRow("extends Applet in a comment")
        << in("public class Hello /* extends Applet */") + "// class A extends Applet {}\n"
        << "Hello" << false;
    QTest::newRow("extends Applet in a string")
        << in("public class Hello", "\tString s = \"class A extends Applet {\";") << "Hello"
        << false;
    // Rows from here to the text block place main only in non-code text, so no program is found.
    QTest::newRow("main in a comment") << "class Hello {\n// " + main + "\n/* " + main + " */\n}"
                                       << "" << false;
    QTest::newRow("main in a string") << "class Hello { String s = \"" + main + "\"; }"
                                      << "" << false;
    QTest::newRow("main in a text block")
        << "class Hello { String s = \"\"\"\n\t" + main + "\n\t\"\"\"; }"
        << "" << false;
    // Quote and brace characters inside char, string and text-block literals must not unbalance
    // the brace count. If they did, main would look nested and the row would lose its class.
    QTest::newRow("braces and quotes in literals")
        << in("class Hello", "\tchar q = '\"'; char b = '{'; String s = \"\\\" }\";\n"
                             "\tString t = \"\"\"\n\t}\"\n\t\"\"\";")
        << "Hello" << false;
    // Only main methods of top-level classes count; nested and local classes do not.
    QTest::newRow("main of a nested class")
        << "public class Hello {\n\tstatic class Inner {\n\t\t" + main + "\n\t}\n}\n"
        << "" << false;
    QTest::newRow("main in a method's class")
        << "class Hello { void f() { class L { " + main + " } } }"
        << "" << false;
    QTest::newRow("two classes, main in the second")
        << "class Helper {}\n" + in("class Main") << "Main" << false;
    QTest::newRow("two with main, the file's own")
        << in("class First") + in("class Hello") << "Hello" << false;
    // With no class named like the file, the first class with a main wins.
    QTest::newRow("two with main, the first")
        << in("class First") + in("class Second") << "First" << false;
    QTest::newRow("a package line")
        << "package hello.world;\nimport java.util.*;\n" + in("class Hello") << "Hello" << true;
    QTest::newRow("an applet in a package") << "package p;\npublic class Hello extends Applet {}"
                                            << "" << true;
    QTest::newRow("package in a comment")
        << "// package p;\n" + in("class Hello") << "Hello" << false;
    // An interface method is implicitly public, so this main passes without the keyword, unlike
    // the "not public" row.
    QTest::newRow("an interface") << "interface Hello { static void main(String[] a) {} }"
                                  << "Hello" << false;
    QTest::newRow("an enum")
        << "enum Hello { A(1) { }, B(2); Hello(int x) {} public static void main(String[] a) {} }"
        << "Hello" << false;
    QTest::newRow("a record") << "record Hello<T>(T x) implements Runnable { " + main + " }"
                              << "Hello" << false;
    // Class names need not be ASCII; the Japanese name is taken as is.
    QTest::newRow("a Japanese class") << in("class こんにちは") << "こんにちは" << false;
    // Rows from here to "two parameters" each break one part of the required signature, so none is
    // a program.
    QTest::newRow("not public") << "class Hello { static void main(String[] a) {} }"
                                << "" << false;
    QTest::newRow("not static") << "class Hello { public void main(String[] a) {} }"
                                << "" << false;
    QTest::newRow("returns int") << "class Hello { public static int main(String[] a) {} }"
                                 << "" << false;
    QTest::newRow("no parameter") << "class Hello { public static void main() {} }"
                                  << "" << false;
    QTest::newRow("String[][]") << "class Hello { public static void main(String[][] a) {} }"
                                << "" << false;
    QTest::newRow("int[]") << "class Hello { public static void main(int[] a) {} }"
                           << "" << false;
    QTest::newRow("two parameters")
        << "class Hello { public static void main(String[] a, int b) {} }"
        << "" << false;
    QTest::newRow("a field named main") << "class Hello { static int main = f(new String[0]); }"
                                        << "" << false;
    // An unclosed comment swallows the rest of the text, main included.
    QTest::newRow("an unclosed comment") << "class Hello { /* " + main << "" << false;
    // A missing closing brace is tolerated: main is still found in Hello.
    QTest::newRow("an unclosed class") << "class Hello { " + main << "Hello" << false;
    // Empty source: no program, no main class, no package.
    QTest::newRow("nothing") << ""
                             << "" << false;
}

void TstCompileProgram::programKind()
{
    QFETCH(QString, source);
    QFETCH(QString, mainClass);
    QFETCH(bool, package);
    const ProgramKind kind = ruko::programKind(source, u"Hello");
    // program is expected to be true exactly when a main class was named.
    QCOMPARE(kind.program, !mainClass.isEmpty());
    QCOMPARE(kind.mainClass, mainClass);
    QCOMPARE(kind.package, package);
    // Line ends do not matter: CR LF as the editor writes.
    QCOMPARE(ruko::programKind(QString(source).replace("\n", "\r\n"), u"Hello"), kind);
}

void TstCompileProgram::programScript_data()
{
    // Each row gives the platform, the JDK's bin folder and the program kind. It also gives the
    // expected fifth compile line and the expected run script.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("jdir");
    QTest::addColumn<QString>("mainClass");
    QTest::addColumn<bool>("package");
    QTest::addColumn<QString>("line");    // the compile's line 5
    QTest::addColumn<QString>("runLine"); // the whole script of a run
    // The java path is quoted even without spaces, and the class name follows after one space.
    QTest::newRow("windows") << true << R"(C:\jdk\bin)"
                             << "Hello" << false << R"("C:\jdk\bin\java" Hello)"
                             << R"("C:\jdk\bin\java" Hello)";
    QTest::newRow("windows, spaces in jdir")
        << true << R"(C:\Program Files\jdk\bin)"
        << "Main" << false << R"("C:\Program Files\jdk\bin\java" Main)"
        << R"("C:\Program Files\jdk\bin\java" Main)";
    QTest::newRow("linux") << false << "/opt/my jdk/bin"
                           << "こんにちは" << false << "\"/opt/my jdk/bin/java\" こんにちは"
                           << "\"/opt/my jdk/bin/java\" こんにちは";
    // With a package line the program cannot be run, so the compile line and the run script are
    // both this echo message instead of a java command.
    const QString message = "echo package の行があるプログラムは実行できません。"
                            "package の行を消してから、もう一度コンパイルしてください。";
    QTest::newRow("windows, a package") << true << R"(C:\jdk\bin)"
                                        << "Hello" << true << message << message;
    QTest::newRow("linux, a package") << false << "/opt/jdk/bin"
                                      << "Hello" << true << message << message;
}

void TstCompileProgram::programScript()
{
    QFETCH(bool, windows);
    QFETCH(QString, jdir);
    QFETCH(QString, mainClass);
    QFETCH(bool, package);
    QFETCH(QString, line);
    QFETCH(QString, runLine);
    // The platform chooses the path separator and the quoting used throughout.
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;
    // Field order is program, mainClass, package.
    const ProgramKind kind{true, mainClass, package};
    const QString sdir = windows ? R"(D:\work)" : "/home/u/work";
    // Lines 1 to 4 as for an applet.
    const QStringList applet = compileScriptLines(sdir, "Hello.java", jdir, "/v", style);
    // This launcher is passed to both programScriptLines and programCommand, so the compile line
    // and the run script can be compared for the same java.
    const QString java = javaLauncher(QString(), jdir, style);
    QCOMPARE(programScriptLines(sdir, "Hello.java", jdir, java, kind, style),
             applet.first(4) + QStringList{line});
    QCOMPARE(programCommand(java, kind, style), runLine);
    // The command interpreter reads the message as text only.
    QVERIFY(!holdsInterpreterCharacters(line));
    // Parentheses are excluded as well, because the message is echoed by the command interpreter.
    QVERIFY(!line.contains('(') && !line.contains(')'));
}

// A program compiles with javac and runs with java; no page beside it is touched.
// After it, an applet compiles and runs as ever.
void TstCompileProgram::programCompileAndRun()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // A viewer folder is set so the applet compile later in the test has a viewer line to write.
    e.st().vdir = "/opt/viewer";
    QVERIFY(QDir().mkpath(dir.filePath("java")));
    const QString sdir = dir.filePath("java");
    const QString page = sdir + "/Hello.html";
    const QByteArray mine = "<!-- mine -->\r\n";
    writeBytes(page, mine);
    e.open(sdir + "/Hello.java",
           "import java.util.Scanner;\r\n\r\npublic class Hello {\r\n"
           "\tpublic static void main(String[] args) {\r\n"
           "\t\tSystem.out.println(new Scanner(System.in).nextLine());\r\n\t}\r\n}\r\n");

    // Compiling a file with a valid main takes the program path: javac, then java on the class.
    e.compile();
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    // The script starts with an empty line and uses CR LF line ends; its last line starts the
    // class on the chosen JDK's java.
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java",
                                          "\"/opt/jdk/bin/java\" Hello"}));
    QCOMPARE(readBytes(page), mine);
    // Only the two files exist: no page is written and no backup is made for a program.
    QCOMPARE(QDir(sdir).entryList(QDir::Files), QStringList({"Hello.html", "Hello.java"}));
    // cmpd is 1 after this compile.
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].folder, sdir);

    // Run starts the same class on the chosen JDK's java, in the source folder.
    e.runapplet();
    // The run script is only the java line; the folder comes from the starter call rather than a
    // cd line.
    QCOMPARE(readBytes(e.script()), crlf({"\"/opt/jdk/bin/java\" Hello"}));
    QCOMPARE(e.starter.calls.size(), 2);
    QCOMPARE(e.starter.calls[1].folder, sdir);

    // An applet after it: the page and the viewer line as ever, and so its run.
    e.open(sdir + "/Hello.java", "public class Hello extends java.applet.Applet {\r\n"
                                 "\tpublic static void main(String[] args) {}\r\n}\r\n");
    e.compile();
    // The applet's fifth line runs appletviewer from the viewer folder on the page.
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java",
                                          "/opt/viewer/appletviewer Hello.html"}));
    QCOMPARE(readBytes(page + ".bak"), mine);
    e.runapplet();
    QCOMPARE(readBytes(e.script()), crlf({"/opt/viewer/appletviewer Hello.html"}));
    // Two compiles and two runs make four starter calls in all.
    QCOMPARE(e.starter.calls.size(), 4);
    QCOMPARE(e.msg.shown.size(), 1); // where the user's page went
}

QTEST_MAIN(TstCompileProgram)
#include "tst_compile_program.moc"
