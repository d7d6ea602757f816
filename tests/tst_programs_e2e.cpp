// Programs on the machine's real JDKs, through the main window and the real console.
#include "app/form1.h"
#include "app/statusbar1.h"
#include "compile/javabuild.h"
#include "compile/jdkfolder.h"
#include "fakes/jdkeditor.h"
#include "platform/qttextbox.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

const QString kTemurin25 = QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
const QString kViewerDir = QStringLiteral(RUKO_BUILD_DIR);

bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString javaString(const QString &path)
{
    return QString(path).replace("\\", "\\\\").replace("\"", "\\\"");
}

} // namespace

class TstProgramsE2e : public QObject
{
    Q_OBJECT
private slots:
    void compactProgramOnTemurin25();
    void mainUsingPersonWithAClassPath();
    void javacFolderWithAnotherJdksJava();
    void errorInAnotherSourceLeadsThere();
};

// JDK 25's simplest program: no class, void main(), IO.println of Japanese.
void TstProgramsE2e::compactProgramOnTemurin25()
{
    if (!QFileInfo(kTemurin25 + "/bin/javac").isExecutable())
        QSKIP("Temurin 25 is not installed here.");
    QTemporaryDir dir;
    const QString src = dir.filePath("はじめて の Java");
    QVERIFY(QDir().mkpath(src));
    // What it printed, and on which JDK, goes to a file too: the console's window
    // cannot be read from here.
    const QString said = dir.filePath("said.txt");
    const QString source = QStringLiteral("void main() throws Exception {\r\n"
                                          "\tIO.println(\"こんにちは\");\r\n"
                                          "\tjava.nio.file.Files.writeString(java.nio.file.Path."
                                          "of(\"%1\"),\r\n"
                                          "\t\t\"こんにちは \" + System.out.charset() + \" \" + "
                                          "Runtime.version().feature());\r\n"
                                          "}\r\n")
                               .arg(javaString(said));
    writeBytes(src + "/Hello.java", source.toUtf8());
    JdkEditor editor(dir, kTemurin25 + "/bin", kViewerDir, "\"" + src + "/Hello.java\"");
    editor.window->action(QStringLiteral("comp"))->trigger();
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    // A program starts at once: it needs no answer about the Applet API.
    QCOMPARE(editor.starter.calls.size(), 1);
    QCOMPARE(editor.scriptLine(5), "\"" + kTemurin25.toUtf8() + "/bin/java\" Hello");
    QCOMPARE(editor.starter.calls[0].environment.value("RUKOJAVA_PROGRAM_LINE"), "5");
    QVERIFY(!QFile::exists(src + "/Hello.html"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(said) && !readBytes(said).isEmpty(), 120000);
    QCOMPARE(QString::fromUtf8(readBytes(said)), QStringLiteral("こんにちは UTF-8 25"));

    // Run starts it again on the same JDK.
    QVERIFY(QFile::remove(said));
    editor.window->action(QStringLiteral("ext"))->trigger();
    QCOMPARE(editor.starter.calls.size(), 2);
    QCOMPARE(editor.scriptLine(1), "\"" + kTemurin25.toUtf8() + "/bin/java\" Hello");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(said) && !readBytes(said).isEmpty(), 120000);
    QCOMPARE(QString::fromUtf8(readBytes(said)), QStringLiteral("こんにちは UTF-8 25"));
}

// A course's library on CLASSPATH (and an entry that is not there): the program
// still finds the class of its own folder, and the library.
void TstProgramsE2e::mainUsingPersonWithAClassPath()
{
    const QString home = jdkHome(findJdk().javacDir);
    if (home.isEmpty())
        QSKIP("No JDK on this machine.");
    QTemporaryDir dir;
    const QString lib = dir.filePath("lib");
    QVERIFY(QDir().mkpath(lib + "/course"));
    writeBytes(lib + "/course/Greeting.java",
               "package course;\npublic class Greeting {\n"
               "\tpublic static String of(String name) { return \"こんにちは、\" + name; }\n}\n");
    QVERIFY(run(home + "/bin/javac", {"-encoding", "UTF-8", "course/Greeting.java"}, lib));
    const QString jar = dir.filePath("course.jar");
    QVERIFY(run(home + "/bin/jar", {"cf", jar, "course/Greeting.class"}, lib));

    const QString src = dir.filePath("src");
    QVERIFY(QDir().mkpath(src));
    const QString said = dir.filePath("said.txt");
    writeBytes(src + "/Person.java", "public class Person {\r\n\tfinal String name;\r\n"
                                     "\tPerson(String name) { this.name = name; }\r\n}\r\n");
    writeBytes(src + "/Main.java",
               QStringLiteral("public class Main {\r\n"
                              "\tpublic static void main(String[] args) throws Exception {\r\n"
                              "\t\tPerson p = new Person(\"太郎\");\r\n"
                              "\t\tjava.nio.file.Files.writeString(java.nio.file.Path.of(\"%1\"),"
                              " course.Greeting.of(p.name));\r\n"
                              "\t}\r\n}\r\n")
                   .arg(javaString(said))
                   .toUtf8());
    JdkEditor editor(dir, home + "/bin", kViewerDir, "\"" + src + "/Main.java\"");
    const QString classPath = jar + ":" + dir.filePath("missing.jar");
    editor.starter.extra.insert("CLASSPATH", classPath);
    editor.window->action(QStringLiteral("comp"))->trigger();
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    QCOMPARE(editor.starter.calls.size(), 1);
    // The editor leaves the user's CLASSPATH alone: the console puts the folder first.
    QVERIFY(!editor.starter.calls[0].environment.contains("CLASSPATH"));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(src + "/Person.class"),
                              "javac did not find Person.java beside Main.java", 120000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(said) && !readBytes(said).isEmpty(), 120000);
    QCOMPARE(QString::fromUtf8(readBytes(said)), QStringLiteral("こんにちは、太郎"));
}

// A javac folder whose java belongs to another, older JDK: the class compiled by
// Temurin 25 runs on Temurin 25, not with UnsupportedClassVersionError on JDK 17.
void TstProgramsE2e::javacFolderWithAnotherJdksJava()
{
    const QString older = jdkHome(findJdk().javacDir);
    if (!QFileInfo(kTemurin25 + "/bin/javac").isExecutable() || older.isEmpty() ||
        jdkRelease(older) >= 25)
        QSKIP("Needs Temurin 25 and an older JDK.");
    QTemporaryDir dir;
    const QString mixed = dir.filePath("mixed/bin");
    QVERIFY(QDir().mkpath(mixed));
    QVERIFY(QFile::link(kTemurin25 + "/bin/javac", mixed + "/javac"));
    QVERIFY(QFile::link(older + "/bin/java", mixed + "/java"));
    const QString said = dir.filePath("said.txt");
    writeBytes(dir.filePath("Hello.java"),
               QStringLiteral("public class Hello {\r\n"
                              "\tpublic static void main(String[] args) throws Exception {\r\n"
                              "\t\tjava.nio.file.Files.writeString(java.nio.file.Path.of(\"%1\"),"
                              " \"java \" + Runtime.version().feature());\r\n"
                              "\t}\r\n}\r\n")
                   .arg(javaString(said))
                   .toUtf8());
    JdkEditor editor(dir, mixed, kViewerDir, "\"" + dir.filePath("Hello.java") + "\"");
    editor.window->action(QStringLiteral("comp"))->trigger();
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(said) && !readBytes(said).isEmpty(), 120000);
    QCOMPARE(readBytes(said), QByteArray("java 25"));
}

// Main.java is open; javac finds the error in Person.java, and its link opens that file.
void TstProgramsE2e::errorInAnotherSourceLeadsThere()
{
    const QString home = jdkHome(findJdk().javacDir);
    if (home.isEmpty())
        QSKIP("No JDK on this machine.");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xdotool and an X display to type into the console.");
    QTemporaryDir dir;
    const QString src = dir.filePath("two files");
    QVERIFY(QDir().mkpath(src));
    const QByteArray personSource = "public class Person {\r\n\tString name;\r\n"
                                    "\tint age = \"twenty\";\r\n}\r\n";
    writeBytes(src + "/Person.java", personSource);
    writeBytes(src + "/Main.java", "public class Main {\r\n"
                                   "\tpublic static void main(String[] args) {\r\n"
                                   "\t\tSystem.out.println(new Person().name);\r\n\t}\r\n}\r\n");
    JdkEditor editor(dir, home + "/bin", kViewerDir, "\"" + src + "/Main.java\"");
    editor.starter.extra.insert("QT_QPA_PLATFORM", "xcb");
    Form1 &form = *editor.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.action(QStringLiteral("comp"))->trigger();
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    QCOMPARE(editor.starter.calls.size(), 1);
    // F4 chooses the one diagnostic, Enter sends it to the editor. Its link comes once
    // the console has read javac's end, which no process shows: until the editor shows
    // the other source, choose and send again (a link sent twice leads to the same line).
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString person = src + "/Person.java";
    QTRY_VERIFY_WITH_TIMEOUT(form.state().fpath == person ||
                                 (typeInto(xdotool, "jav", {"F4", "Return"}), false),
                             120000);
    QCOMPARE(form.text1().text(), QString::fromUtf8(personSource));
    QVERIFY(form.statusBar1()->panel(3)->text().startsWith(QStringLiteral("3 行 ")));
}

QTEST_MAIN(TstProgramsE2e)
#include "tst_programs_e2e.moc"
