/*
 * Drives the editor's Java compile and run path through Qt Test. It covers the pure helpers that
 * build script lines, applet pages and javac options, the page-keeping and program-kind scanners,
 * the Applet API probe and its cache, and the whole Form1 window. The Editor helper wires a Form1
 * to scripted dialogs, a scripted message box and a recording starter that are its own members. A
 * test queues answers, triggers actions such as IDLOAD, comp and ext, then reads back the files
 * written under a QTemporaryDir and the calls the starter recorded. Environment-dependent tests
 * set JAVA_HOME or JDK_JAVAC_OPTIONS before building the editor and restore them afterwards, and
 * probe answers arrive on the event loop, so those tests wait with QTRY macros.
 */
#include "app/form1.h"
#include "compile/form4.h"
#include "compile/fullwidthscan.h"
#include "compile/javabuild.h"
#include "compile/jdkenvironment.h"
#include "compile/pagekeeper.h"
#include "compile/programkind.h"
#include "compile/script.h"
#include "core/checkedfile.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "fakes/tinydisk.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// Console program fixed on every Editor, so the starter's recorded program can be compared against
// a known string. The starter only records, so nothing at this path is ever run.
const QString kConsole = QStringLiteral("/opt/ruko/rukojava-console");

// The main window with scripted dialogs and a starter that starts nothing.
struct Editor
{
    // Answers for file dialogs, taken in order from fileAnswers, where std::nullopt stands for
    // Cancel. It also records each dialog shown, with its kind, filter and cancelError flag.
    ScriptedDialogs dialogs;
    // Records every message box as text, title, icon and buttons. It replies from the answers
    // list, which fullWidthSpaceBeforeCompile fills.
    ScriptedMsgBox msg;
    // Records each start request as program, arguments, working folder and environment. Setting
    // failure makes the recorded start report that text as an error.
    RecordingStarter starter;
    // Settings folder given to the form. The compile and run script jav.bat is written here, as
    // script() shows.
    QString settings;
    // Declared last so it is destroyed first: the form holds the addresses of dialogs, msg and
    // starter, which must outlive it.
    std::unique_ptr<Form1> form;

    // The options carry addresses of this object's own members. An Editor must therefore stay
    // where it was built, which is why form4OutlivesTheMainWindow keeps one on the heap.
    explicit Editor(const QString &settingsDir) : settings(settingsDir)
    {
        Form1Options options;
        options.dialogs = &dialogs;
        options.msgBox = &msg;
        options.starter = &starter;
        options.settingsDir = settingsDir;
        form = std::make_unique<Form1>(options);
        // Pins the console path so starter calls show kConsole rather than whatever
        // findConsoleProgram would locate beside the test binary.
        form->javaBuild().setConsoleProgram(kConsole);
    }
    // Direct access to the editor's state fields (jset, jdir, vset, vdir, apw, aph, cmpd, sdir,
    // sname), which tests set before an action and read after it.
    EditorState &st() { return form->state(); }
    // The script both compile and run write. Tests compare its bytes with crlf() of the expected
    // lines.
    QString script() const { return settings + QStringLiteral("/jav.bat"); }
    // Marks both javac and the viewer as set to one folder. shortage shows that both flags are
    // required before a compile proceeds.
    void setTools(const QString &dir)
    {
        st().jset = 1;
        st().jdir = dir;
        st().vset = 1;
        st().vdir = dir;
    }
    // Opens a document through the Open dialog.
    void open(const QString &path, const QByteArray &text = "class A {}\r\n")
    {
        // The file must exist before IDLOAD so the load reads exactly these bytes. The default is
        // a single CRLF-terminated line.
        writeBytes(path, text);
        // One queued answer, consumed by the Open dialog that IDLOAD shows.
        dialogs.fileAnswers = {path};
        form->action(QStringLiteral("IDLOAD"))->trigger();
        // A failed QCOMPARE here returns from open() only. The failure is still recorded, but the
        // calling test goes on.
        QCOMPARE(st().fpath, path);
    }
    // Compile action. Toolbar button 5 and Ctrl+C in the text box reach the same path, as
    // compileWritesAndStarts checks.
    void compile() { form->action(QStringLiteral("comp"))->trigger(); }
    // Run action, which writes a one-line script for the last compile. Toolbar button 6 triggers
    // it too.
    void runapplet() { form->action(QStringLiteral("ext"))->trigger(); }
};

// Expected file bytes: each line as UTF-8 followed by CR LF, including the last, so {"", "cd /x"}
// gives "\r\ncd /x\r\n". An empty list gives an empty array.
QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

void writeProgram(const QString &path, const QByteArray &script)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    writeBytes(path, script);
    // Owner read, write and execute only, which is enough for QFileInfo::isExecutable and for the
    // shell to run it in appletApiProbe.
    QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A JDK folder as far as the editor looks at it: bin/java and bin/javac, and where
// given, a release file and lib/modules.
void makeJdk(const QString &home, const QByteArray &release = {}, bool modules = true,
             const QByteArray &java = "#!/bin/sh\n")
{
    // bin/java is what jdkHome looks for: the jre/bin row, which has only javac, yields no JDK.
    writeProgram(home + "/bin/java", java);
    writeProgram(home + "/bin/javac", "#!/bin/sh\n");
    // An empty release leaves the file absent, the case appletApiDecision labels "no release
    // file".
    if (!release.isEmpty())
        writeBytes(home + "/release", release);
    // The contents of lib/modules are only a marker. Later tests rewrite it with other bytes to
    // stand for a JDK updated in place.
    if (modules) {
        QVERIFY(QDir().mkpath(home + "/lib"));
        writeBytes(home + "/lib/modules", "jimage");
    }
}

// The answers of a probe as numbers: 1 has the Applet API, 0 has not, -1 cannot tell.
int apiNumber(AppletApi api)
{
    // Folds the enum into the row columns' numbers. Any other value, such as AppletApi::Unknown,
    // gives -1.
    return api == AppletApi::Present ? 1 : api == AppletApi::Absent ? 0 : -1;
}

// Answers the question about the Applet API as told, after a while, without java.
struct FakeProbe
{
    // Below -1, so the probe records the question and returns without ever calling done.
    static constexpr int kNever = -2;  // never answers
    // Also below -1: done is stored in pending and only the test's own call answers it.
    static constexpr int kManual = -3; // answers when the test calls `pending`
    // -1 becomes std::nullopt, 0 becomes false and 1 becomes true, the three answers an
    // AppletApiDone takes.
    int answer = 1;                    // 1 has it, 0 has not, -1 cannot tell
    // Delay before the answer. Even at 0 the answer goes through QTimer, so it never arrives
    // inside ask().
    int millis = 0;
    // One entry per question as "java jar". Its size is how tests count probes.
    QStringList asked;
    QList<AppletApiDone> pending;

    // The lambda captures this, so the FakeProbe must outlive every AppletApiCheck or JavaBuild
    // given it.
    AppletApiProbe probe()
    {
        return
            [this](const QString &java, const QString &jar, QObject *context, AppletApiDone done) {
                // Recorded before any branch, so kNever and kManual questions are counted too.
                asked << java + " " + jar;
                if (answer == kManual)
                    pending << done;
                // Both kNever and kManual end here. Only kManual has stored done for later.
                if (answer < -1)
                    return;
                const std::optional<bool> has =
                    answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
                // With context as the receiver, Qt drops the call if context is destroyed first.
                // The answer comes on the event loop, so asking() stays true until it is
                // processed.
                QTimer::singleShot(millis, context, [done, has] { done(has); });
            };
    }
};

// The bundled viewer's jars, as far as the editor looks at them.
QString makeViewerJars(const QString &folder)
{
    // QVERIFY expands to a bare return, which does not compile in a function returning QString.
    // The immediately called lambda gives it a void scope.
    [&] {
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + "/applet-api.jar", "PK");
        writeBytes(folder + "/rukoviewer.jar", "PK");
    }();
    return folder;
}

} // namespace

// Each private slot is one Qt Test function. A slot with a matching _data slot runs once per row,
// fetching columns by name.
class TstCompile : public QObject
{
    Q_OBJECT
private slots:
    void scriptAndPage_data();
    void scriptAndPage();
    void toolFolder_data();
    void toolFolder();
    void refusal_data();
    void refusal();
    void startCommand();
    void windowsCommandLine_data();
    void windowsCommandLine();
    void shortage_data();
    void shortage();
    void compileWritesAndStarts();
    void compileKeepsTheLineEnds_data();
    void compileKeepsTheLineEnds();
    void cmpdRules();
    void notJavaIsRefused_data();
    void notJavaIsRefused();
    void writeFailures_data();
    void writeFailures();
    void keepReplacedPage_data();
    void keepReplacedPage();
    void compileKeepsTheUsersPage();
    void pageKeepsParams_data();
    void pageKeepsParams();
    void compileKeepsParams();
    void programKind_data();
    void programKind();
    void programScript_data();
    void programScript();
    void programCompileAndRun();
    void pageThatCannotBeKeptStopsTheCompile();
    void failedSaveStopsTheCompile();
    void startFailureIsReported();
    void hostileNameStaysOneArgument();
    void toolDialogs_data();
    void toolDialogs();
    void form4Layout();
    void fsizeFillsAndRaises();
    void dandan_data();
    void dandan();
    void dandanTakesInputMethodText();
    void form4OutlivesTheMainWindow();
    void bundledViewer();
    void fullWidthSpaceBeforeCompile_data();
    void fullWidthSpaceBeforeCompile();
    void jdkHome_data();
    void jdkHome();
    void releaseMajor_data();
    void releaseMajor();
    void appletApiDecision_data();
    void appletApiDecision();
    void appletApiProbe_data();
    void appletApiProbe();
    void javacOptions_data();
    void javacOptions();
    void compilePassesTheJdk_data();
    void compilePassesTheJdk();
    void startWaitsForTheAnswer_data();
    void startWaitsForTheAnswer();
    void newestWaitingStartWins();
    void realJdk17HasTheApi();
    void editorPlaceForTheViewer();

private:
    QTemporaryDir m_dir;
};

void TstCompile::scriptAndPage_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("fpath");
    QTest::addColumn<QString>("tools");
    QTest::addColumn<int>("apw");
    QTest::addColumn<int>("aph");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pagePath");
    QTest::addColumn<QString>("page");

    // Compile's page line. A non-negative number takes a space where a minus would go: 300 gives "
    // 300", 0 gives " 0", while -20 gives "-20" with no space.
    const QString hello =
        QStringLiteral(R"(<applet code="Hello.class" width= 300 height= 200></applet>)");
    // Five script lines: the drive, cd to the folder without its drive, path to the tools, javac
    // on the bare name, and the viewer on the page.
    QTest::newRow("windows example")
        << true << R"(C:\java\Hello.java)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"C:", R"(cd \java)", R"(path C:\jdk1.2\bin)", "javac Hello.java",
                       R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
        << R"(C:\java\Hello.html)" << hello;
    // A file at the drive root splits to sdir "C:", so the cd line holds an empty folder: "cd ".
    QTest::newRow("windows root") << true << R"(C:\Hello.java)"
                                  << R"(C:\jdk1.2\bin)" << 300 << 200
                                  << QStringList{"C:", "cd ", R"(path C:\jdk1.2\bin)",
                                                 "javac Hello.java",
                                                 R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
                                  << R"(C:\Hello.html)" << hello;
    QTest::newRow("windows deeper")
        << true << R"(D:\work\applets\Hello.java)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"D:", R"(cd \work\applets)", R"(path C:\jdk1.2\bin)", "javac Hello.java",
                       R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
        << R"(D:\work\applets\Hello.html)" << hello;
    // Only the viewer's program path is quoted, and only because it holds a space. The javac line
    // and page name stay unquoted even with spaces.
    QTest::newRow("windows spaces, width -20")
        << true << R"(C:\My Java\Hello World.java)"
        << R"(C:\Program Files\jdk\bin)" << -20 << 200
        << QStringList{"C:", R"(cd \My Java)", R"(path C:\Program Files\jdk\bin)",
                       "javac Hello World.java",
                       R"("C:\Program Files\jdk\bin\appletviewer" Hello World.html)"}
        << R"(C:\My Java\Hello World.html)"
        << R"(<applet code="Hello World.class" width=-20 height= 200></applet>)";
    // The names are cut by fixed counts, not at the dot. The viewer takes sname minus its last 4
    // characters plus "html": "Hello.txt" gives "Hello" + "html". The page path drops the last 5:
    // "C:\java\Hello.txt" gives "C:\java\Hell" + ".html". For Hello.java both cuts give
    // Hello.html.
    QTest::newRow("windows .txt keeps the cuts")
        << true << R"(C:\java\Hello.txt)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"C:", R"(cd \java)", R"(path C:\jdk1.2\bin)", "javac Hello.txt",
                       R"(C:\jdk1.2\bin\appletviewer Hellohtml)"}
        << R"(C:\java\Hell.html)"
        << R"(<applet code="Helloclass" width= 300 height= 200></applet>)";
    // Unix paths have no drive, so the first line is empty, yet it is still written and counted
    // among the five.
    QTest::newRow("linux example")
        << false << "/home/user/java/Hello.java"
        << "/usr/lib/jvm/java-8/bin" << 300 << 200
        << QStringList{"", "cd /home/user/java", "path /usr/lib/jvm/java-8/bin", "javac Hello.java",
                       "/usr/lib/jvm/java-8/bin/appletviewer Hello.html"}
        << "/home/user/java/Hello.html" << hello;
    // A file at the root leaves sdir empty, giving "cd ". Sizes 0 and -1 show the space rule as "
    // 0" and "-1".
    QTest::newRow("linux root") << false << "/Hello.java"
                                << "/opt/jdk/bin" << 0 << -1
                                << QStringList{"", "cd ", "path /opt/jdk/bin", "javac Hello.java",
                                               "/opt/jdk/bin/appletviewer Hello.html"}
                                << "/Hello.html"
                                << R"(<applet code="Hello.class" width= 0 height=-1></applet>)";
    // The qint16 limits pass through unclipped: -32768 and " 32767".
    QTest::newRow("linux spaces, extremes")
        << false << "/home/u/My Java/Hello World.java"
        << "/opt/my jdk/bin" << -32768 << 32767
        << QStringList{"", "cd /home/u/My Java", "path /opt/my jdk/bin", "javac Hello World.java",
                       "/opt/my jdk/bin/appletviewer Hello World.html"}
        << "/home/u/My Java/Hello World.html"
        << R"(<applet code="Hello World.class" width=-32768 height= 32767></applet>)";
}

void TstCompile::scriptAndPage()
{
    QFETCH(bool, windows);
    QFETCH(QString, fpath);
    QFETCH(QString, tools);
    QFETCH(int, apw);
    QFETCH(int, aph);
    QFETCH(QStringList, lines);
    QFETCH(QString, pagePath);
    QFETCH(QString, page);
    // kWindowsPaths and kUnixPaths differ at least in their separator, which every helper below
    // receives through style.
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;

    // Splits at the last separator only. A nullopt here means no separator, a case these rows
    // never give.
    const std::optional<SplitPath> split = splitAtLastSeparator(fpath, style.separator);
    QVERIFY(split);
    // The split loses nothing: sdir, one separator and sname rebuild the original path.
    QCOMPARE(split->sdir + style.separator + split->sname, fpath);
    // The same tools folder goes in as both jdir and vdir. windowsCommandLine shows vdir alone
    // feeding the last line.
    QCOMPARE(compileScriptLines(split->sdir, split->sname, tools, tools, style), lines);
    QCOMPARE(viewerLine(tools, split->sname, style), lines.last());
    QCOMPARE(appletPagePath(fpath), pagePath);
    // The narrowing to qint16 mirrors the apw and aph fields, which hold these values in the
    // editor.
    QCOMPARE(appletPageLine(split->sname, qint16(apw), qint16(aph)), page);

    QByteArray bytes;
    // textFileBytes ends every line with CR LF, so a five-line script has exactly five, the first
    // of which may end an empty line.
    QVERIFY(textFileBytes(lines, &bytes));
    QCOMPARE(bytes, crlf(lines));
    QCOMPARE(bytes.count("\r\n"), 5);
}

void TstCompile::toolFolder_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("path");
    // folderOfFile returns nullopt for a path with no separator, and the slot turns that into this
    // "-".
    QTest::addColumn<QString>("folder"); // "-": none
    QTest::newRow("javac.exe") << true << R"(C:\jdk1.2\bin\javac.exe)"
                               << R"(C:\jdk1.2\bin)";
    QTest::newRow("appletviewer.exe") << true << R"(C:\jdk1.2\bin\appletviewer.exe)"
                                      << R"(C:\jdk1.2\bin)";
    QTest::newRow("other name") << true << R"(C:\jdk\bin\jv.exe)"
                                << R"(C:\jdk\bin)";
    // The folder of a file at a drive root keeps its backslash ("C:\"), unlike the compile split
    // in scriptAndPage, which gives "C:".
    QTest::newRow("drive root") << true << R"(C:\javac.exe)"
                                << R"(C:\)";
    QTest::newRow("linux javac") << false << "/usr/lib/jvm/bin/javac"
                                 << "/usr/lib/jvm/bin";
    QTest::newRow("linux longer name") << false << "/opt/jdk/bin/appletviewer-8"
                                       << "/opt/jdk/bin";
    // On Unix the root folder is "/" itself, not an empty string.
    QTest::newRow("linux root") << false << "/javac"
                                << "/";
    QTest::newRow("no separator") << false << "javac"
                                  << "-";
}

void TstCompile::toolFolder()
{
    QFETCH(bool, windows);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    const std::optional<QString> got = folderOfFile(path, windows ? kWindowsPaths : kUnixPaths);
    QCOMPARE(got.value_or(QStringLiteral("-")), folder);
}

void TstCompile::refusal_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("fpath");
    QTest::addColumn<QString>("jdir");
    QTest::addColumn<QString>("vdir");
    QTest::addColumn<QString>("script");
    // A Windows path holding &, |, %, ^, !, < or > in the file, jdir, vdir or script is refused.
    // On Unix only CR or LF refuse a path, and the source must end in a lowercase .java after a
    // non-empty base name.
    QTest::addColumn<QString>("named"); // the path the message names; empty: no refusal

    const QString jdk = R"(C:\jdk\bin)", bat = R"(C:\Editor\ruko\jav.bat)";
    QTest::newRow("windows fine") << true << R"(C:\java\Hello.java)" << jdk << jdk << bat << "";
    // Windows accepts any case of .java, while the Unix row "linux upper case" refuses .JAVA.
    QTest::newRow("windows upper case")
        << true << R"(C:\java\HELLO.JAVA)" << jdk << jdk << bat << "";
    QTest::newRow("windows .txt") << true << R"(C:\java\Hello.txt)" << jdk << jdk << bat
                                  << R"(C:\java\Hello.txt)";
    QTest::newRow("windows & in file")
        << true << R"(C:\java\a&b.java)" << jdk << jdk << bat << R"(C:\java\a&b.java)";
    QTest::newRow("windows | in folder")
        << true << R"(C:\x|y\Hello.java)" << jdk << jdk << bat << R"(C:\x|y\Hello.java)";
    QTest::newRow("windows % in jdir") << true << R"(C:\java\Hello.java)"
                                       << R"(C:\%x%\bin)" << jdk << bat << R"(C:\%x%\bin)";
    QTest::newRow("windows ^ in vdir")
        << true << R"(C:\java\Hello.java)" << jdk << R"(C:\a^b)" << bat << R"(C:\a^b)";
    QTest::newRow("windows ! in script")
        << true << R"(C:\java\Hello.java)" << jdk << jdk << R"(C:\Hi!\ruko\jav.bat)"
        << R"(C:\Hi!\ruko\jav.bat)";
    QTest::newRow("windows <> in file")
        << true << R"(C:\java\<a>.java)" << jdk << jdk << bat << R"(C:\java\<a>.java)";
    QTest::newRow("linux fine") << false << "/home/u/Hello.java"
                                << "/bin"
                                << "/bin"
                                << "/r/jav.bat"
                                << "";
    // On Unix these characters are plain name characters: the script is handed to the console as
    // an argument, as hostileNameStaysOneArgument checks.
    QTest::newRow("linux shell characters are only names")
        << false << "/home/u/a&b|c<d>e^f%g!h.java"
        << "/b&n"
        << "/b!n"
        << "/r%/jav.bat"
        << "";
    // A line break would start a line of its own in the script: a command.
    QTest::newRow("linux line break in folder") << false << "/home/u/x\nrm -r ..\n/Hello.java"
                                                << "/bin"
                                                << "/bin"
                                                << "/r/jav.bat"
                                                << "/home/u/x\nrm -r ..\n/Hello.java";
    // A lone CR is refused like LF, since it also ends a script line.
    QTest::newRow("linux CR in file") << false << "/home/u/a\rb.java"
                                      << "/bin"
                                      << "/bin"
                                      << "/r/jav.bat"
                                      << "/home/u/a\rb.java";
    QTest::newRow("linux line break in vdir") << false << "/home/u/Hello.java"
                                              << "/bin"
                                              << "/v\nrm x"
                                              << "/r/jav.bat"
                                              << "/v\nrm x";
    QTest::newRow("linux line break in jdir") << false << "/home/u/Hello.java"
                                              << "/j\nrm x"
                                              << "/bin"
                                              << "/r/jav.bat"
                                              << "/j\nrm x";
    QTest::newRow("linux upper case") << false << "/home/u/Hello.JAVA"
                                      << "/bin"
                                      << "/bin"
                                      << "/r/jav.bat"
                                      << "/home/u/Hello.JAVA";
    // ".java" alone has no base name: the check wants at least one character before the extension.
    QTest::newRow("linux no base name") << false << "/home/u/.java"
                                        << "/bin"
                                        << "/bin"
                                        << "/r/jav.bat"
                                        << "/home/u/.java";
    QTest::newRow("linux no extension") << false << "/home/u/Helloclass"
                                        << "/bin"
                                        << "/bin"
                                        << "/r/jav.bat"
                                        << "/home/u/Helloclass";
}

void TstCompile::refusal()
{
    QFETCH(bool, windows);
    QFETCH(QString, fpath);
    QFETCH(QString, jdir);
    QFETCH(QString, vdir);
    QFETCH(QString, script);
    QFETCH(QString, named);
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;
    // Refusal text is empty when the compile may go on.
    const QString refusal = compileRefusal(fpath, jdir, vdir, script, style);
    QCOMPARE(refusal.isEmpty(), named.isEmpty());
    if (!named.isEmpty())
        QVERIFY2(refusal.endsWith(QLatin1Char('\n') + named), qPrintable(refusal));
    // Run checks what its own script holds.
    const QString run = runRefusal(vdir, script, style);
    // runRefusal is given only vdir and script, so Run is refused exactly when the bad path is one
    // of those. In the "% in jdir" row, compile is refused but run is not.
    QCOMPARE(!run.isEmpty(), named == vdir || named == script);
}

void TstCompile::startCommand()
{
    // The Unix form runs the console with the script as its only argument. The interpreter path
    // given third is ignored.
    const ScriptCommand linux =
        scriptCommand("/home/u/.config/ruko/jav.bat", kConsole, "C:\\cmd.exe", kUnixPaths);
    QCOMPARE(linux.program, kConsole);
    QCOMPARE(linux.arguments, QStringList{"/home/u/.config/ruko/jav.bat"});
    // On Windows the interpreter path becomes the program and the script goes into its arguments.
    const ScriptCommand windows = scriptCommand("C:/Editor/ruko/jav.bat", kConsole,
                                                R"(C:\WINDOWS\system32\cmd.exe)", kWindowsPaths);
    QCOMPARE(windows.program, QStringLiteral(R"(C:\WINDOWS\system32\cmd.exe)"));
    // An empty interpreter path falls back to the bare name cmd.exe, left for the system to find.
    QCOMPARE(scriptCommand("C:/jav.bat", kConsole, QString(), kWindowsPaths).program,
             QStringLiteral("cmd.exe"));

    // The console: beside the program, else in libexec; the first place when neither holds it.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // Neither place holds an executable console yet, so the path beside the program comes back
    // anyway as the default.
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console");
    const QString libexec = prefix.filePath("libexec/rukojava/rukojava-console");
    QVERIFY(QDir().mkpath(prefix.filePath("libexec/rukojava")));
    writeBytes(libexec, "#!/bin/true\n");
    // The libexec file exists but is not executable, so it does not count.
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console"); // not executable yet
    QFile(libexec).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Once executable, the libexec copy is found and returned as an absolute path.
    QCOMPARE(findConsoleProgram(bin), QFileInfo(libexec).absoluteFilePath());
    writeBytes(bin + "/rukojava-console", "#!/bin/true\n");
    // Read and execute suffice. The copy beside the program now wins over the one in libexec.
    QFile(bin + "/rukojava-console").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console");
}

void TstCompile::windowsCommandLine_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("commandLine"); // after the interpreter's name
    QTest::addColumn<QString>("vdir");
    QTest::addColumn<QString>("viewer"); // line 5 for Hello.java
    QTest::newRow("plain") << "C:/Editor/ruko/jav.bat"
                           << R"(/s /k ""C:\Editor\ruko\jav.bat"")"
                           << R"(C:\jdk1.2\bin)"
                           << R"(C:\jdk1.2\bin\appletviewer Hello.html)";
    QTest::newRow("spaces") << R"(C:\My Editor\ruko\jav.bat)"
                            << R"(/s /k ""C:\My Editor\ruko\jav.bat"")"
                            << R"(C:\Program Files\Java\jdk\bin)"
                            << R"("C:\Program Files\Java\jdk\bin\appletviewer" Hello.html)";
    // Without /s the interpreter drops the quotes around a path holding ( ) @.
    QTest::newRow("parentheses") << R"(D:\Java (学習)\ruko\jav.bat)"
                                 << R"(/s /k ""D:\Java (学習)\ruko\jav.bat"")"
                                 << R"(C:\Program Files (x86)\jdk\bin)"
                                 << R"("C:\Program Files (x86)\jdk\bin\appletviewer" Hello.html)";
    // An @ in the script path is handled by /s like parentheses are. In vdir, parentheses without
    // a space leave the viewer path unquoted, since only a space triggers quoting.
    QTest::newRow("at sign") << R"(D:\@home\ruko\jav.bat)"
                             << R"(/s /k ""D:\@home\ruko\jav.bat"")"
                             << R"(D:\jdk(1)\bin)"
                             << R"(D:\jdk(1)\bin\appletviewer Hello.html)";
    // vdir "C:" gives "C:\appletviewer": one separator is added after the folder.
    QTest::newRow("root") << "C:/jav.bat"
                          << R"(/s /k ""C:\jav.bat"")"
                          << "C:"
                          << R"(C:\appletviewer Hello.html)";
}

// cmd.exe reads its command line itself: with /s it drops the outermost pair of
// quotes after /k and runs the rest, so the path must arrive quoted once more.
void TstCompile::windowsCommandLine()
{
    QFETCH(QString, script);
    QFETCH(QString, commandLine);
    QFETCH(QString, vdir);
    QFETCH(QString, viewer);
    // Compares the arguments joined by spaces, the form cmd.exe will see on its command line.
    const ScriptCommand command = scriptCommand(script, kConsole, "cmd.exe", kWindowsPaths);
    QCOMPARE(command.arguments.join(' '), commandLine);
    // Everything after "/k ", which /s will strip once.
    const QString rest = commandLine.mid(commandLine.indexOf("/k ") + 3);
    QVERIFY(rest.startsWith("\"\"") && rest.endsWith("\"\""));
    // Exactly four quotes: the doubled pair around the path, so stripping the outer pair leaves
    // the path quoted once.
    QCOMPARE(rest.count('"'), 4);
    QCOMPARE(viewerLine(vdir, "Hello.java", kWindowsPaths), viewer);
    // The script's last line depends on vdir only; jdir is passed as vdir here too.
    QCOMPARE(compileScriptLines(R"(C:\java)", "Hello.java", vdir, vdir, kWindowsPaths).last(),
             viewer);
}

void TstCompile::shortage_data()
{
    QTest::addColumn<bool>("jset");
    QTest::addColumn<bool>("vset");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("nameGiven");  // in the Save dialog, for a text without a file
    // Each message below ends in CR and they are joined in a fixed order: the javac one, then the
    // viewer one, then the save one.
    QTest::addColumn<QString>("message"); // empty: the compile goes on
    const QString j = QStringLiteral("javacを設定してください。\r");
    const QString v = QStringLiteral("appletviewerを設定してください。\r");
    const QString f = QStringLiteral("ファイルを保存してください。\r");
    // Every check is reported in one box rather than stopping at the first.
    QTest::newRow("nothing") << false << false << false << false << j + v + f;
    QTest::newRow("no javac, file") << false << true << true << false << j;
    QTest::newRow("no viewer, file") << true << false << true << false << v;
    QTest::newRow("no tools, file") << false << false << true << false << j + v;
    // The save message appears only when there is no file and the Save dialog was cancelled.
    QTest::newRow("no viewer, save cancelled") << true << false << false << false << v + f;
    QTest::newRow("tools, save cancelled") << true << true << false << false << f;
    QTest::newRow("no javac, named in the dialog") << false << true << false << true << j;
    QTest::newRow("tools, named in the dialog") << true << true << false << true << "";
}

void TstCompile::shortage()
{
    QFETCH(bool, jset);
    QFETCH(bool, vset);
    QFETCH(bool, hasFile);
    QFETCH(bool, nameGiven);
    QFETCH(QString, message);

    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    // setTools first fills both folders, and the next two lines then clear whichever flags the row
    // wants unset.
    e.setTools("/opt/jdk/bin");
    e.st().jset = jset;
    e.st().vset = vset;
    // An earlier compile is assumed, so the checks can show that a refused compile leaves cmpd as
    // it was.
    e.st().cmpd = 1; // an earlier compile
    const QString source = dir.filePath("Hello.java");
    if (hasFile)
        e.open(source, "old\r\n");
    // The text differs from what was loaded, so a save writes "new" with CR LF.
    e.form->text1().setText(QStringLiteral("new"));
    // For a document with no file, the Save dialog takes this answer. nullopt cancels it.
    e.dialogs.fileAnswers = {nameGiven ? std::optional(source) : std::nullopt};
    // Drops the Open dialog from e.open, so only the dialogs compile shows are counted.
    e.dialogs.shown.clear();

    e.compile();

    // The text is saved first, whatever the flags say.
    QCOMPARE(e.dialogs.shown.size(), hasFile ? 0 : 1);
    // "<missing>" is what the test expects back for a file that was never written.
    QCOMPARE(readBytes(source), QByteArray(hasFile || nameGiven ? "new\r\n" : "<missing>"));
    // Neither a refused compile nor a passing one here changes cmpd, since it was 1 already.
    QCOMPARE(e.st().cmpd, quint8(1));
    if (message.isEmpty()) {
        QVERIFY(e.msg.shown.isEmpty());
        QVERIFY(QFile::exists(e.script()));
        QCOMPARE(e.starter.calls.size(), 1);
        return;
    }
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].text, message);
    QCOMPARE(e.msg.shown[0].title, QStringLiteral("設定不足"));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(e.msg.shown[0].buttons, MsgButtons::Ok);
    // A refused compile writes neither the script nor the page and starts nothing.
    QVERIFY(!QFile::exists(e.script()));
    QVERIFY(!QFile::exists(dir.filePath("Hello.html")));
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::compileWritesAndStarts()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.st().aph = 200;
    e.st().apw = 300;
    QVERIFY(QDir().mkpath(dir.filePath("java")));
    const QString source = dir.filePath("java/Hello.java");
    e.open(source);
    // Ensures the script found afterwards was written by this compile.
    QFile::remove(e.script());

    e.compile();
    QVERIFY(e.msg.shown.isEmpty());
    const QString sdir = dir.filePath("java");
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java",
                                          "/opt/jdk/bin/appletviewer Hello.html"}));
    QCOMPARE(readBytes(dir.filePath("java/Hello.html")),
             QByteArray(R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                        "\r\n"));
    // The compile records the source folder and bare name. Run later builds its script from these,
    // not from the current document.
    QCOMPARE(e.st().sdir, sdir);
    QCOMPARE(e.st().sname, QStringLiteral("Hello.java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].program, kConsole);
    QCOMPARE(e.starter.calls[0].arguments, QStringList{e.script()});
    // The start runs in the source folder, so the script's relative javac and viewer names resolve
    // there.
    QCOMPARE(e.starter.calls[0].folder, sdir);

    // A second compile replaces both files whole.
    e.st().apw = -20;
    e.compile();
    QCOMPARE(readBytes(dir.filePath("java/Hello.html")),
             QByteArray(R"(<applet code="Hello.class" width=-20 height= 200></applet>)"
                        "\r\n"));
    // Still five lines: the second compile rewrites the script whole rather than appending.
    QCOMPARE(readBytes(e.script()).count("\r\n"), 5);

    // Toolbar button 5 and Ctrl+C in the editor run the same compile.
    QVERIFY(e.form->action(QStringLiteral("compa"))->isEnabled());
    QVERIFY(e.form->action(QStringLiteral("jikko"))->isEnabled());
    // Toolbar index 5 is compile; cmpdRules uses index 6 for run.
    e.form->Toolbar1_ButtonClick(5);
    // Two calls from the compiles above plus this one from the button.
    QCOMPARE(e.starter.calls.size(), 3);
    e.form->show();
    // Key events reach the text box only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    e.form->text1Box().widget()->setFocus();
    // Ctrl+C in the text box starts a compile instead of copying.
    QTest::keyClick(e.form->text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.starter.calls.size(), 4);
}

void TstCompile::compileKeepsTheLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lf") << QByteArray("class Hello {\n}\n");
    QTest::newRow("cr, no final line end") << QByteArray("class Hello {\r}");
    QTest::newRow("crlf, no final line end") << QByteArray("class Hello {\r\n}");
    QTest::newRow("empty") << QByteArray();
}

// Compile saves the document first; an unchanged text goes back as it was read.
void TstCompile::compileKeepsTheLineEnds()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    const QString source = dir.filePath("Hello.java");
    e.open(source, bytes);
    // Two rounds, because the second save reads back the first save's output and must still match,
    // even for the empty document.
    for (int round = 1; round <= 2; ++round) {
        e.compile();
        QCOMPARE(e.starter.calls.size(), round);
        QCOMPARE(readBytes(source), bytes);
    }
}

void TstCompile::cmpdRules()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");

    // Run before any compile: the message and nothing else.
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].text, QStringLiteral("コンパイルしてください"));
    QCOMPARE(e.msg.shown[0].title, QStringLiteral("未コンパイル"));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(e.msg.shown[0].buttons, MsgButtons::Ok);
    // Run without a compile writes no script and starts nothing; only the message shows.
    QVERIFY(!QFile::exists(e.script()));
    QVERIFY(e.starter.calls.isEmpty());
    e.msg.shown.clear();

    QVERIFY(QDir().mkpath(dir.filePath("first")));
    QVERIFY(QDir().mkpath(dir.filePath("second")));
    e.open(dir.filePath("first/Old.java"));
    e.compile();
    QCOMPARE(e.st().cmpd, quint8(1));
    // Kept so the run below can be shown to leave the page alone.
    const QByteArray page = readBytes(dir.filePath("first/Old.html"));

    // Another document, and a compile stopped at its checks: cmpd stays.
    e.open(dir.filePath("second/New.java"));
    // Clearing jset makes the next compile stop at its checks, after the document has changed.
    e.st().jset = 0;
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // cmpd, sdir and sname still describe Old, since a refused compile touches none of them.
    QCOMPARE(e.st().cmpd, quint8(1));
    QVERIFY(!QFile::exists(dir.filePath("second/New.html")));
    // fnew replaces the document. Run must still find Old through the state the compile left.
    e.form->action(QStringLiteral("fnew"))->trigger();

    // Run shows the last compiled applet, in the folder of that compile, with today's vdir.
    e.st().vdir = "/opt/other jdk/bin";
    e.starter.calls.clear();
    // Toolbar index 6 is run, the same path as the ext action.
    e.form->Toolbar1_ButtonClick(6);
    // Run's script is the single viewer line, built from sname and today's vdir.
    QCOMPARE(readBytes(e.script()), crlf({"/opt/other jdk/bin/appletviewer Old.html"}));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].arguments, QStringList{e.script()});
    QCOMPARE(e.starter.calls[0].folder, dir.filePath("first"));
    QCOMPARE(readBytes(dir.filePath("first/Old.html")), page); // run writes no page
    // Still only the refused compile's message; run added none.
    QCOMPARE(e.msg.shown.size(), 1);
    e.st().dirty = kFalse;
}

void TstCompile::notJavaIsRefused_data()
{
    QTest::addColumn<QString>("name");
    // Wrong extension.
    QTest::newRow("Hello.txt") << "Hello.txt";
    // No dot: the last characters are "class", not ".java".
    QTest::newRow("Helloclass") << "Helloclass";
    // Extension with an empty base name.
    QTest::newRow(".java alone") << ".java";
    // Shorter than the five characters ".java" needs.
    QTest::newRow("short") << "a";
}

void TstCompile::notJavaIsRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath(name));
    // Snapshot of file names, to show the refused compile adds or removes none.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // The message names the rule and ends with the full source path.
    QVERIFY(e.msg.shown[0].text.contains(".java"));
    QVERIFY(e.msg.shown[0].text.endsWith(dir.filePath(name)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(!QFile::exists(e.script()));
    // Nothing was ever compiled, so cmpd stays 0 and sname stays empty, and run would still be
    // refused.
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.st().sname.isEmpty());
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::writeFailures_data()
{
    QTest::addColumn<bool>("scriptFails");
    QTest::newRow("script") << true;
    QTest::newRow("page") << false;
}

void TstCompile::writeFailures()
{
    QFETCH(bool, scriptFails);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    QVERIFY(QDir().mkpath(dir.filePath("good")));
    e.open(dir.filePath("good/Good.java"));
    e.compile();
    QCOMPARE(e.st().cmpd, quint8(1));
    e.starter.calls.clear();

    // A folder where the file should go: neither root nor a full disk is needed.
    QVERIFY(QDir().mkpath(dir.filePath("bad")));
    e.open(dir.filePath("bad/Bad.java"));
    // The script path in one row and the page path in the other.
    const QString blocked = scriptFails ? e.script() : dir.filePath("bad/Bad.html");
    QFile::remove(blocked);
    // A folder sitting at the file's path makes the write fail without needing special rights.
    QVERIFY(QDir().mkpath(blocked));
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    QVERIFY2(e.msg.shown[0].text.contains(blocked), qPrintable(e.msg.shown[0].text));
    // Three parts separated by two line breaks: what failed, the path, and the reason.
    QCOMPARE(e.msg.shown[0].text.count('\n'), 2); // what, where and why
    QVERIFY(e.starter.calls.isEmpty());
    // The last good compile still stands.
    QCOMPARE(e.st().sname, QStringLiteral("Good.java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    // With the script path now a folder, run could not write its own script, so the run check is
    // made only when the page failed.
    if (!scriptFails) {
        e.runapplet();
        QCOMPARE(e.starter.calls.size(), 1);
        // Run goes back to the good compile's folder, not the document opened since.
        QCOMPARE(e.starter.calls[0].folder, dir.filePath("good"));
    }
}

void TstCompile::keepReplacedPage_data()
{
    // Files beside the page: "name=bytes", "name/" a folder, "name@target" a link.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("copy"); // where the page that was there is kept; empty: nowhere
    // The exact bytes compile writes for Hello at 300 by 200, CR LF included.
    const QString ours = "Hello.html=<applet code=\"Hello.class\" width= 300 height= 200>"
                         "</applet>\r\n";
    const QString mine = "Hello.html=<!-- mine -->\r\n<applet code=Hello.class width=400>";
    const QString bak = "Hello.html.bak";
    QTest::newRow("no page") << QStringList{} << "";
    QTest::newRow("the page compile wrote") << QStringList{ours} << "";
    // Compile's exact form at any size counts as its own page, so it is replaced without a copy.
    QTest::newRow("compile's page at another size")
        << QStringList{"Hello.html=<applet code=\"Hello.class\" width=-20 height= 32767>"
                       "</applet>\r\n"}
        << "";
    QTest::newRow("compile's page of another class")
        << QStringList{"Hello.html=<applet code=\"Other.class\" width= 300 height= 200>"
                       "</applet>\r\n"}
        << bak;
    // "0300" is not the spacing compile writes, so the page counts as someone else's and is kept.
    QTest::newRow("compile's form, written otherwise")
        << QStringList{"Hello.html=<applet code=\"Hello.class\" width= 0300 height= 200>"
                       "</applet>\r\n"}
        << bak;
    QTest::newRow("the user's page") << QStringList{mine} << bak;
    // An empty page is still kept, since it is not compile's form.
    QTest::newRow("an empty page") << QStringList{"Hello.html="} << bak;
    // Compile's line without its CR LF is not an exact match and is kept.
    QTest::newRow("ours without its line end") << QStringList{ours.chopped(2)} << bak;
    // A taken .bak holding other bytes moves the copy to .bak2, then .bak3 and so on.
    QTest::newRow(".bak taken") << QStringList{mine, bak + "=older"} << bak + "2";
    QTest::newRow(".bak, .bak2 taken")
        << QStringList{mine, bak + "=older", bak + "2=" + mine.mid(11) + "x"} << bak + "3";
    // A .bak already holding the same bytes is reused: it becomes the reported copy and no new
    // file is made.
    QTest::newRow(".bak holds it already") << QStringList{mine, bak + "=" + mine.mid(11)} << bak;
    QTest::newRow(".bak2 holds it already")
        << QStringList{mine, bak + "=older", bak + "2=" + mine.mid(11)} << bak + "2";
    // The search stops at the first free name. .bak2 is chosen even though .bak3 already holds the
    // same bytes.
    QTest::newRow("the first free name comes first")
        << QStringList{mine, bak + "=older", bak + "3=" + mine.mid(11)} << bak + "2";
    // A folder at .bak is skipped like a taken name.
    QTest::newRow(".bak a folder") << QStringList{mine, bak + "/"} << bak + "2";
    // A dangling link is skipped, and the slot checks that its target "gone" is never created.
    QTest::newRow(".bak a link to nowhere") << QStringList{mine, bak + "@gone/x"} << bak + "2";
    // A link is never a copy, even to the same bytes: the page is replaced through it.
    QTest::newRow(".bak a link to the page") << QStringList{mine, bak + "@Hello.html"} << bak + "2";
    QTest::newRow(".bak a link to a copy")
        << QStringList{mine, "copy=" + mine.mid(11), bak + "@copy"} << bak + "2";
    // The page reached through a link to .bak still gets a fresh copy at .bak2.
    QTest::newRow("the page a link to .bak")
        << QStringList{bak + "=" + mine.mid(11), "Hello.html@" + bak} << bak + "2";
    // chopped(11) removes "</applet>" plus CR LF. Params added to compile's own tag are carried
    // over by compile (see pageKeepsParams), so no copy is made.
    QTest::newRow("params added to compile's page")
        << QStringList{ours.chopped(11) + "\r\n<param name=a value=1>\r\n</applet>\r\n"} << "";
    // A folder where the page goes is not a page to keep: ok with no copy. Writing there is a
    // separate step.
    QTest::newRow("a folder where the page goes") << QStringList{"Hello.html/"} << "";
}

void TstCompile::keepReplacedPage()
{
    QFETCH(QStringList, files);
    QFETCH(QString, copy);
    QTemporaryDir dir;
    QHash<QString, QByteArray> before;
    for (const QString &file : files) {
        // The entry's name runs up to its first '=', '/' or '@'.
        const QString path = dir.filePath(file.section(QRegularExpression("[=/@]"), 0, 0));
        if (file.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
        } else if (!file.contains('=')) {
            QVERIFY(QFile::link(dir.filePath(file.section('@', 1)), path));
        } else {
            before[path] = file.section('=', 1).toUtf8();
            writeBytes(path, before[path]);
        }
    }
    // Hidden and System are included so links, even dangling ones, appear in the listing.
    const QStringList entries =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString page = dir.filePath("Hello.html");
    const QByteArray ours = R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                            "\r\n";
    // Read before the call, so a new copy can be checked against the page as it was.
    const QByteArray pageBefore = readBytes(page);

    const KeptPage kept = ruko::keepReplacedPage(page, ours, QStringLiteral("Hello.java"));
    // The failure text is printed if the call reports ok false.
    QVERIFY2(kept.ok, qPrintable(kept.error));
    // copy is the full path of the kept copy, or empty when none is needed.
    QCOMPARE(kept.copy, copy.isEmpty() ? QString() : dir.filePath(copy));
    // No earlier file changes; a new copy is the only new file, and holds the old page.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(readBytes(it.key()), it.value());
    QStringList now =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    // A new copy is the one name allowed to appear. A reused .bak was already listed.
    if (!copy.isEmpty() && !entries.contains(copy)) {
        QVERIFY(now.removeOne(copy));
        QCOMPARE(readBytes(kept.copy), pageBefore);
    }
    QCOMPARE(now, entries);
    QVERIFY(!QFile::exists(dir.filePath("gone")));
}

// A page of the user's own beside the source: kept, and the user told where.
void TstCompile::compileKeepsTheUsersPage()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("Hello.java"));
    const QString page = dir.filePath("Hello.html");
    const QByteArray mine = "<!-- mine -->\r\n<applet code=Hello.class width=400 height=300>\r\n"
                            "<param name=msg value=\"hi\"></applet>\r\n";
    writeBytes(page, mine);
    const QByteArray ours = R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                            "\r\n";

    e.compile();
    QCOMPARE(readBytes(page + ".bak"), mine);
    QCOMPARE(readBytes(page), ours);
    QCOMPARE(e.msg.shown.size(), 1);
    const ScriptedMsgBox::Shown told = e.msg.shown[0];
    QVERIFY2(told.text.contains(page + ".bak"), qPrintable(told.text));
    // The message is a single line, so the path is not split.
    QVERIFY(!told.text.contains('\n') && !told.text.contains('\r'));
    QCOMPARE(told.buttons, MsgButtons::Ok);
    QCOMPARE(told.title, QStringLiteral("Ruko Java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);

    // The page compile wrote is replaced silently.
    e.st().apw = 400;
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // The page compile wrote last time is its own, so no second copy appears.
    QVERIFY(!QFile::exists(page + ".bak2"));
    QCOMPARE(readBytes(page + ".bak"), mine);

    // Another page of the user's goes beside the first copy, never over it.
    writeBytes(page, "<!-- second -->\r\n");
    e.compile();
    // Each new user page is reported, with the next free copy name.
    QCOMPARE(e.msg.shown.size(), 2);
    QVERIFY(e.msg.shown[1].text.contains(page + ".bak2"));
    QCOMPARE(readBytes(page + ".bak2"), QByteArray("<!-- second -->\r\n"));
    QCOMPARE(readBytes(page + ".bak"), mine);

    // The first page back again: its copy is there already, and the user is told.
    writeBytes(page, mine);
    e.compile();
    QCOMPARE(e.msg.shown.size(), 3);
    QVERIFY(e.msg.shown[2].text.contains(page + ".bak"));
    // The existing .bak matched the bytes, so no third copy is made.
    QVERIFY(!QFile::exists(page + ".bak3"));
    // All four compiles started, the ones that made copies included.
    QCOMPARE(e.starter.calls.size(), 4);
}

void TstCompile::pageKeepsParams_data()
{
    // The page beside the source before a compile at 400 x 300 ("-": no file), the
    // lines compile writes, and whether the page before is kept as .bak.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("bak");
    // Compile's tag at the old size. Compile rewrites it at 400 by 300 and keeps what follows it.
    const QByteArray tag = R"(<applet code="Hello.class" width= 300 height= 200>)";
    const QString newTag = R"(<applet code="Hello.class" width= 400 height= 300>)";
    const QString ours = newTag + "</applet>";
    QTest::newRow("no page") << QByteArray("-") << QStringList{ours} << false;
    QTest::newRow("compile's line") << tag + "</applet>\r\n" << QStringList{ours} << false;
    QTest::newRow("one param, one a line")
        << tag + "\r\n<param name=\"a\" value=\"1\">\r\n</applet>\r\n"
        << QStringList{newTag, R"(<param name="a" value="1">)", "</applet>"} << false;
    // Params on one line are split one to a line and kept exactly as written, upper case and all.
    // The closing tag is always written as lowercase "</applet>".
    QTest::newRow("on one line, in their order, as written")
        << tag +
               "<PARAM NAME=b VALUE='x>y'> <param name=\"a\" value=\"\xe5\x80\xa4\"/></APPLET>\r\n"
        << QStringList{newTag, "<PARAM NAME=b VALUE='x>y'>",
                       QString::fromUtf8("<param name=\"a\" value=\"\xe5\x80\xa4\"/>"), "</applet>"}
        << false;
    // A page never closed gets the closing line added. LF line ends and leading tabs are not
    // carried over.
    QTest::newRow("not closed, LF lines")
        << tag + "\n<param name=a value=1>\n\t<param name=b value=it's>\r\n"
        << QStringList{newTag, "<param name=a value=1>", "<param name=b value=it's>", "</applet>"}
        << false;
    QTest::newRow("closed on a line of its own, no params") << tag + "\r\n</applet>\r\n"
                                                            << QStringList{ours} << false;
    // Compile's spacing for negative and zero sizes ("-20", " 0") still marks its own tag.
    QTest::newRow("negative size")
        << QByteArray(R"(<applet code="Hello.class" width=-20 height= 0>)") + "<param name=a>\r\n"
        << QStringList{newTag, "<param name=a>", "</applet>"} << false;
    // Another class's page is not carried over: the page goes back to compile's single line and
    // the old one is kept.
    QTest::newRow("another class")
        << QByteArray(R"(<applet code="Other.class" width= 300 height= 200>)") +
               "<param name=a>\r\n"
        << QStringList{ours} << true;
    QTest::newRow("a tag of another form")
        << QByteArray(R"(<applet code=Hello.class width=300 height=200>)") + "<param name=a>\r\n"
        << QStringList{ours} << true;
    // Anything between the tag and the close other than params and whitespace rules out carrying
    // over.
    QTest::newRow("text between") << tag + "\r\n<param name=a>\r\nhello\r\n</applet>\r\n"
                                  << QStringList{ours} << true;
    QTest::newRow("text after the close") << tag + "<param name=a></applet>\r\n<p>\r\n"
                                          << QStringList{ours} << true;
    // An unbalanced quote leaves the param unended, so the page is treated as the user's.
    QTest::newRow("a param never ends") << tag + "<param name=\"a>\r\n"
                                        << QStringList{ours} << true;
    // Only a tag named exactly param counts; "<params" does not.
    QTest::newRow("<params is no param") << tag + "<params name=a>\r\n"
                                         << QStringList{ours} << true;
    // Compile's pages end in CR LF, so one without a final line end is not taken as compile's.
    QTest::newRow("no line end at the end")
        << tag + "<param name=a></applet>" << QStringList{ours} << true;
    // Bytes the page reading rejects rule out carrying over: the page is kept as .bak.
    QTest::newRow("not the system's code page") << tag + "<param value=\"\x82\xa0\">\r\n"
                                                << QStringList{ours} << true;
}

void TstCompile::pageKeepsParams()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, after);
    QFETCH(bool, bak);
    QTemporaryDir dir;
    const QString page = dir.filePath("Hello.html");
    // "-" means no page file exists before the compile.
    if (before != "-")
        writeBytes(page, before);
    // The same page path, name and size that a compile at 400 by 300 would use.
    QCOMPARE(compilePageLines(page, QStringLiteral("Hello.java"), 400, 300), after);
    QByteArray bytes;
    QVERIFY(textFileBytes(after, &bytes));
    const KeptPage kept = ruko::keepReplacedPage(page, bytes, QStringLiteral("Hello.java"));
    QVERIFY(kept.ok);
    // A copy is made exactly when compile could not carry the params over, matching the page
    // computed above.
    QCOMPARE(kept.copy, bak ? page + ".bak" : QString());
}

// Compile keeps the params the user added, at the new size, and makes no copy.
void TstCompile::compileKeepsParams()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // The new size, so the kept tag visibly changes from 300 by 200.
    e.st().apw = 400;
    e.st().aph = 300;
    e.open(dir.filePath("Hello.java"));
    const QString page = dir.filePath("Hello.html");
    writeBytes(page, "<applet code=\"Hello.class\" width= 300 height= 200>\r\n"
                     "<param name=\"a\" value=\"1\">\r\n</applet>\r\n");
    const QByteArray expected = "<applet code=\"Hello.class\" width= 400 height= 300>\r\n"
                                "<param name=\"a\" value=\"1\">\r\n</applet>\r\n";
    e.compile();
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    QCOMPARE(readBytes(page), expected);
    QVERIFY(!QFile::exists(page + ".bak"));
    QCOMPARE(e.starter.calls.size(), 1);
    // A second compile reads back its own carried-over page and writes the same bytes, still
    // without a copy or message.
    e.compile();
    QCOMPARE(readBytes(page), expected);
    QVERIFY(e.msg.shown.isEmpty());
}

void TstCompile::programKind_data()
{
    QTest::addColumn<QString>("source");
    // Empty means an applet, so programKind reports program false.
    QTest::addColumn<QString>("mainClass"); // empty: an applet
    QTest::addColumn<bool>("package");
    // The only main signature the other rows vary against.
    const QString main = "public static void main(String[] args) { }";
    // Builds "head {", the body, main indented, then "}", so main is a member of the top-level
    // class.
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
    // Applet in a type bound is not "extends Applet", so this is a program.
    QTest::newRow("a type bound on Applet")
        << in("class Hello<T extends java.applet.Applet>") << "Hello" << false;
    QTest::newRow("an applet") << "public class Hello extends Applet { public void init() {} }"
                               << "" << false;
    // extends Applet wins over main: an applet with main still runs in the viewer.
    QTest::newRow("an applet with main") << in("public class Hello extends Applet") << "" << false;
    QTest::newRow("JApplet with its package")
        << in("public class Hello extends javax . swing /* x */ . JApplet") << "" << false;
    // Any class extending Applet makes the whole file an applet, even if it is not the first.
    QTest::newRow("java.applet.Applet in a second class")
        << in("class Hello") + "class View extends java.applet.Applet {}\n"
        << "" << false;
    // Comments and strings are skipped, so text inside them counts for nothing.
    QTest::newRow("extends Applet in a comment")
        << in("public class Hello /* extends Applet */") + "// class A extends Applet {}\n"
        << "Hello" << false;
    QTest::newRow("extends Applet in a string")
        << in("public class Hello", "\tString s = \"class A extends Applet {\";") << "Hello"
        << false;
    QTest::newRow("main in a comment") << "class Hello {\n// " + main + "\n/* " + main + " */\n}"
                                       << "" << false;
    QTest::newRow("main in a string") << "class Hello { String s = \"" + main + "\"; }"
                                      << "" << false;
    // A text block counts as a string too, across its lines.
    QTest::newRow("main in a text block")
        << "class Hello { String s = \"\"\"\n\t" + main + "\n\t\"\"\"; }"
        << "" << false;
    // Quoted braces and quotes must not upset brace depth, or main would be seen at the wrong
    // level.
    QTest::newRow("braces and quotes in literals")
        << in("class Hello", "\tchar q = '\"'; char b = '{'; String s = \"\\\" }\";\n"
                             "\tString t = \"\"\"\n\t}\"\n\t\"\"\";")
        << "Hello" << false;
    // Only a main of a top-level type counts. A nested class's main does not.
    QTest::newRow("main of a nested class")
        << "public class Hello {\n\tstatic class Inner {\n\t\t" + main + "\n\t}\n}\n"
        << "" << false;
    QTest::newRow("main in a method's class")
        << "class Hello { void f() { class L { " + main + " } } }"
        << "" << false;
    // The one top-level class with main is named, whatever the file is called.
    QTest::newRow("two classes, main in the second")
        << "class Helper {}\n" + in("class Main") << "Main" << false;
    // With several, the class named like the file wins ("Hello" is passed as the base name).
    QTest::newRow("two with main, the file's own")
        << in("class First") + in("class Hello") << "Hello" << false;
    // With several and none named like the file, the first one wins.
    QTest::newRow("two with main, the first")
        << in("class First") + in("class Second") << "First" << false;
    // package only sets the flag; a package line in a comment (row below) does not.
    QTest::newRow("a package line")
        << "package hello.world;\nimport java.util.*;\n" + in("class Hello") << "Hello" << true;
    QTest::newRow("an applet in a package") << "package p;\npublic class Hello extends Applet {}"
                                            << "" << true;
    QTest::newRow("package in a comment")
        << "// package p;\n" + in("class Hello") << "Hello" << false;
    // In an interface the method needs no public, since interface members are public.
    QTest::newRow("an interface") << "interface Hello { static void main(String[] a) {} }"
                                  << "Hello" << false;
    QTest::newRow("an enum")
        << "enum Hello { A(1) { }, B(2); Hello(int x) {} public static void main(String[] a) {} }"
        << "Hello" << false;
    QTest::newRow("a record") << "record Hello<T>(T x) implements Runnable { " + main + " }"
                              << "Hello" << false;
    QTest::newRow("a Japanese class") << in("class こんにちは") << "こんにちは" << false;
    // A class's main needs public, static, void and one String array parameter (String[],
    // String... or String a[]).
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
    // A field named main is not a method.
    QTest::newRow("a field named main") << "class Hello { static int main = f(new String[0]); }"
                                        << "" << false;
    // The unclosed comment swallows main.
    QTest::newRow("an unclosed comment") << "class Hello { /* " + main << "" << false;
    // A missing final brace still lets main count.
    QTest::newRow("an unclosed class") << "class Hello { " + main << "Hello" << false;
    QTest::newRow("nothing") << ""
                             << "" << false;
}

void TstCompile::programKind()
{
    QFETCH(QString, source);
    QFETCH(QString, mainClass);
    QFETCH(bool, package);
    // u"Hello" is the file's base name, used to choose between several classes with main.
    const ProgramKind kind = ruko::programKind(source, u"Hello");
    QCOMPARE(kind.program, !mainClass.isEmpty());
    QCOMPARE(kind.mainClass, mainClass);
    QCOMPARE(kind.package, package);
    // Line ends do not matter: CR LF as the editor writes.
    QCOMPARE(ruko::programKind(QString(source).replace("\n", "\r\n"), u"Hello"), kind);
}

void TstCompile::programScript_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("jdir");
    QTest::addColumn<QString>("mainClass");
    QTest::addColumn<bool>("package");
    // The message rows expect a package line to put the message here instead of a java line.
    QTest::addColumn<QString>("line");    // the compile's line 5
    QTest::addColumn<QString>("runLine"); // the whole script of a run
    QTest::newRow("windows") << true << R"(C:\jdk\bin)"
                             << "Hello" << false << "java Hello"
                             << R"(C:\jdk\bin\java Hello)";
    QTest::newRow("windows, spaces in jdir") << true << R"(C:\Program Files\jdk\bin)"
                                             << "Main" << false << "java Main"
                                             << R"("C:\Program Files\jdk\bin\java" Main)";
    QTest::newRow("linux") << false << "/opt/my jdk/bin"
                           << "こんにちは" << false << "java こんにちは"
                           << "/opt/my jdk/bin/java こんにちは";
    const QString message = "echo package の行があるプログラムは実行できません。"
                            "package の行を消してから、もう一度コンパイルしてください。";
    QTest::newRow("windows, a package") << true << R"(C:\jdk\bin)"
                                        << "Hello" << true << message << message;
    QTest::newRow("linux, a package") << false << "/opt/jdk/bin"
                                      << "Hello" << true << message << message;
}

void TstCompile::programScript()
{
    QFETCH(bool, windows);
    QFETCH(QString, jdir);
    QFETCH(QString, mainClass);
    QFETCH(bool, package);
    QFETCH(QString, line);
    QFETCH(QString, runLine);
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;
    // Fields in order: program, mainClass, package.
    const ProgramKind kind{true, mainClass, package};
    const QString sdir = windows ? R"(D:\work)" : "/home/u/work";
    // Lines 1 to 4 as for an applet.
    const QStringList applet = compileScriptLines(sdir, "Hello.java", jdir, "/v", style);
    // vdir "/v" plays no part in a program's script.
    QCOMPARE(programScriptLines(sdir, "Hello.java", jdir, kind, style),
             applet.first(4) + QStringList{line});
    // The run line is jdir plus java and the class. On Windows the program path is quoted only
    // when it holds a space.
    QCOMPARE(programRunLine(jdir, kind, style), runLine);
    // The command interpreter reads the message as text only.
    QVERIFY(!holdsInterpreterCharacters(line));
    // Parentheses are also kept out of the message.
    QVERIFY(!line.contains('(') && !line.contains(')'));
}

// A program compiles with javac and runs with java; no page beside it is touched.
// After it, an applet compiles and runs as ever.
void TstCompile::programCompileAndRun()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // A viewer folder apart from jdir, so the script shows which tool each line uses.
    e.st().vdir = "/opt/viewer";
    QVERIFY(QDir().mkpath(dir.filePath("java")));
    const QString sdir = dir.filePath("java");
    const QString page = sdir + "/Hello.html";
    const QByteArray mine = "<!-- mine -->\r\n";
    // The user's page exists beforehand, to show a program compile neither replaces nor copies it.
    writeBytes(page, mine);
    e.open(sdir + "/Hello.java",
           "import java.util.Scanner;\r\n\r\npublic class Hello {\r\n"
           "\tpublic static void main(String[] args) {\r\n"
           "\t\tSystem.out.println(new Scanner(System.in).nextLine());\r\n\t}\r\n}\r\n");

    e.compile();
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    QCOMPARE(readBytes(e.script()),
             crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java", "java Hello"}));
    QCOMPARE(readBytes(page), mine);
    // No page, .bak or other file was added beside the source.
    QCOMPARE(QDir(sdir).entryList(QDir::Files), QStringList({"Hello.html", "Hello.java"}));
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);
    // A program also starts in its source folder, where javac and java find the class.
    QCOMPARE(e.starter.calls[0].folder, sdir);

    // Run starts the same class on the chosen JDK's java, in the source folder.
    e.runapplet();
    QCOMPARE(readBytes(e.script()), crlf({"/opt/jdk/bin/java Hello"}));
    QCOMPARE(e.starter.calls.size(), 2);
    QCOMPARE(e.starter.calls[1].folder, sdir);

    // An applet after it: the page and the viewer line as ever, and so its run.
    e.open(sdir + "/Hello.java", "public class Hello extends java.applet.Applet {\r\n"
                                 "\tpublic static void main(String[] args) {}\r\n}\r\n");
    e.compile();
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java",
                                          "/opt/viewer/appletviewer Hello.html"}));
    // Now the applet compile moves the user's page to .bak, as for any applet.
    QCOMPARE(readBytes(page + ".bak"), mine);
    e.runapplet();
    QCOMPARE(readBytes(e.script()), crlf({"/opt/viewer/appletviewer Hello.html"}));
    // Two compiles and two runs, all started.
    QCOMPARE(e.starter.calls.size(), 4);
    // The only message is the .bak notice from the applet compile.
    QCOMPARE(e.msg.shown.size(), 1); // where the user's page went
}

void TstCompile::pageThatCannotBeKeptStopsTheCompile()
{
    // The copy cannot be made: no room for it on a full disk, or, without the root
    // that mounting one needs, a page that cannot be read.
    QTemporaryDir dir;
    TinyDisk disk(dir.path());
    const QString folder = disk.mounted() ? disk.path("java") : dir.filePath("java");
    QVERIFY(QDir().mkpath(folder));
    const QString page = folder + "/Hello.html";
    // About 40000 bytes, so the copy needs more room than the small disk has when it is mounted.
    const QByteArray mine = "<!-- mine -->\r\n" + QByteArray(40000, ' ') + "\r\n";
    writeBytes(page, mine);
    // Without the disk, a write-only page cannot be read for its copy.
    if (!disk.mounted())
        QVERIFY(QFile::setPermissions(page, QFileDevice::WriteOwner));
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(folder + "/Hello.java");
    QFile::remove(e.script());

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    // When the copy cannot be written the message names .bak; when the page cannot be read it
    // names the page.
    const QString named = disk.mounted() ? page + ".bak" : page;
    // The named path stands alone between two line breaks, the middle of the three-part message.
    QVERIFY2(e.msg.shown[0].text.contains('\n' + named + '\n'), qPrintable(e.msg.shown[0].text));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    // Read permission is restored so the page can be checked and the temporary folder removed.
    QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readBytes(page), mine);
    QVERIFY(!QFile::exists(page + ".bak"));
    QVERIFY(!QFile::exists(e.script()));
    // A failed keep stops before any state changes: no .bak, no script, cmpd still 0 and nothing
    // started.
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::failedSaveStopsTheCompile()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    QVERIFY(QDir().mkpath(dir.filePath("gone")));
    e.open(dir.filePath("gone/Gone.java"));
    // The folder is gone before the compile, so the save that compile begins with fails.
    QVERIFY(QDir(dir.filePath("gone")).removeRecursively());

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1); // the save's own message only
    QVERIFY(!QFile::exists(e.script()));
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.starter.calls.isEmpty());
    e.st().dirty = kFalse;
}

void TstCompile::startFailureIsReported()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("Hello.java"));
    // Every start the recorder receives now reports this failure text.
    e.starter.failure = QStringLiteral("No such file or directory");
    e.compile();
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.msg.shown.size(), 1);
    // The message names the console that failed and ends with the failure text.
    QVERIFY(e.msg.shown[0].text.contains(kConsole));
    QVERIFY(e.msg.shown[0].text.endsWith(e.starter.failure));
    QCOMPARE(e.st().cmpd, quint8(1)); // the files are written; Run may try again
    // Run is not refused: cmpd is 1. Its start fails the same way and is reported again.
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 2);
    QVERIFY(e.msg.shown[1].text.endsWith(e.starter.failure));
}

void TstCompile::hostileNameStaysOneArgument()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // The folder and file names hold shell characters: &, ;, $(), backquotes, quotes and a space.
    const QString folder = dir.filePath("d&e;$(y) `z`");
    QVERIFY(QDir().mkpath(folder));
    const QString name = QStringLiteral("a&b;$(x) 'q'.java");
    e.open(folder + "/" + name);
    e.st().apw = 300;
    e.st().aph = 200;

    e.compile();
    QVERIFY(e.msg.shown.isEmpty());
    QCOMPARE(e.starter.calls.size(), 1);
    const auto &call = e.starter.calls[0];
    QCOMPARE(call.program, kConsole); // no shell between the editor and the script
    QCOMPARE(call.arguments, QStringList{e.script()});
    QCOMPARE(call.folder, folder);
    // The names reach the script as they are, for the console to hand on as arguments.
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + folder, "path /opt/jdk/bin", "javac " + name,
                                          "/opt/jdk/bin/appletviewer a&b;$(x) 'q'.html"}));
    // The page's code attribute carries the name unescaped.
    QCOMPARE(readBytes(folder + "/a&b;$(x) 'q'.html"),
             QByteArray(R"(<applet code="a&b;$(x) 'q'.class" width= 300 height= 200></applet>)"
                        "\r\n"));
}

void TstCompile::toolDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("filter");
    QTest::newRow("javac") << "javac"
                           << "javac|javac";
    QTest::newRow("viewer") << "viewer"
                            << "appletviewer|appletviewer";
}

void TstCompile::toolDialogs()
{
    QFETCH(QString, entry);
    QFETCH(QString, filter);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    const bool javac = entry == "javac";
    // The two lambdas read whichever tool's folder and flag the row is about.
    auto folder = [&] { return javac ? e.st().jdir : e.st().vdir; };
    auto flag = [&] { return javac ? e.st().jset : e.st().vset; };
    e.st().jset = e.st().vset = 0;
    e.st().jdir = e.st().vdir = QString();
    // A marker to show a cancelled dialog leaves fname alone.
    e.st().fname = QStringLiteral("before");
    QAction *act = e.form->action(entry);
    QVERIFY(act->isEnabled());

    e.dialogs.fileAnswers = {std::nullopt};
    act->trigger();
    QCOMPARE(e.dialogs.shown.size(), 1);
    QCOMPARE(e.dialogs.shown[0].kind, QStringLiteral("open"));
    QCOMPARE(e.dialogs.shown[0].filter, filter);
    // The dialog is asked to report Cancel rather than return an empty name.
    QVERIFY(e.dialogs.shown[0].cancelError);
    QCOMPARE(flag(), quint8(0));
    QVERIFY(folder().isEmpty());
    QCOMPARE(e.st().fname, QStringLiteral("before"));

    // The folder of whatever file was chosen.
    const QString chosen =
        QStringLiteral("/opt/jdk-1.8.0/bin/") + (javac ? "javac" : "appletviewer");
    e.dialogs.fileAnswers = {chosen};
    act->trigger();
    QCOMPARE(folder(), QStringLiteral("/opt/jdk-1.8.0/bin"));
    QCOMPARE(flag(), quint8(1));
    // fname records the whole chosen path.
    QCOMPARE(e.st().fname, chosen);
    // Any file will do: only its folder is stored, here "/j".
    e.dialogs.fileAnswers = {QStringLiteral("/j/x")};
    act->trigger();
    QCOMPARE(folder(), QStringLiteral("/j"));
    QCOMPARE(e.msg.shown.size(), 0);
    QCOMPARE(e.st().jset + e.st().vset, 1); // the other tool is left alone
}

void TstCompile::form4Layout()
{
    Form4 f;
    QCOMPARE(f.windowTitle(), QStringLiteral("アプレットサイズの変更"));
    QVERIFY(!f.parentWidget());
    QVERIFY(f.isWindow());
    // A fixed size, given in twips and converted by twipsToPixels.
    QCOMPARE(f.minimumSize(), QSize(twipsToPixels(2364), twipsToPixels(1248)));
    QCOMPARE(f.maximumSize(), f.minimumSize());
    const Qt::WindowFlags flags = f.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // The window must carry an icon of its own.
    QVERIFY(!f.windowIcon().isNull());
    auto twipsRect = [](int l, int t, int w, int h) {
        return QRect(twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h));
    };
    QCOMPARE(f.Label1(0)->text(), QStringLiteral("Height"));
    QCOMPARE(f.Label1(0)->geometry(), twipsRect(120, 120, 732, 252));
    QCOMPARE(f.Text2()->geometry(), twipsRect(840, 120, 1452, 300));
    QCOMPARE(f.Label1(1)->text(), QStringLiteral("Width"));
    QCOMPARE(f.Label1(1)->geometry(), twipsRect(120, 480, 732, 252));
    QCOMPARE(f.Text3()->geometry(), twipsRect(840, 480, 1452, 300));
    // Two ideographic spaces (U+3000) stand in the middle of the button text.
    QCOMPARE(f.Command1()->text(), QStringLiteral("変\u3000\u3000更"));
    QCOMPARE(f.Command1()->geometry(), twipsRect(120, 840, 2172, 372));
    for (QWidget *w : std::initializer_list<QWidget *>{f.Label1(0), f.Text2(), f.Label1(1),
                                                       f.Text3(), f.Command1()}) {
        // The family name is compared as an exact string.
        QCOMPARE(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        // 10.2 point, compared as a floating value.
        QCOMPARE(w->font().pointSizeF(), 10.2);
    }
    // Not default and not auto-default, so Enter in a box cannot press the button.
    QVERIFY(!f.Command1()->isDefault());
    QVERIFY(!f.Command1()->autoDefault());

    // Enter and Esc in a box do not press the button.
    QSignalSpy clicked(f.Command1(), &QPushButton::clicked);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.Text2()->setFocus();
    QTest::keyClick(f.Text2(), Qt::Key_Return);
    QTest::keyClick(f.Text3(), Qt::Key_Enter);
    QTest::keyClick(f.Text2(), Qt::Key_Escape);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(f.isVisible());
}

void TstCompile::fsizeFillsAndRaises()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.st().aph = 200;
    e.st().apw = -20;
    // No Form4 exists until fsize is first triggered.
    QVERIFY(!e.form->javaBuild().form4());
    e.form->show();
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    // Non-modal, so the main window stays usable while it is open.
    QCOMPARE(f->windowModality(), Qt::NonModal);
    QVERIFY(!f->parentWidget()); // no owner
    // Text2 is filled from aph (height) and Text3 from apw (width).
    QCOMPARE(f->Text2()->text(), QStringLiteral("200"));
    QCOMPARE(f->Text3()->text(), QStringLiteral("-20"));
    // The cursor sits at the start of the height box.
    QCOMPARE(f->Text2()->cursorPosition(), 0);
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTRY_COMPARE(QApplication::focusWidget(), f->Text2());

    // The main window stays usable, and a second call refills the same window.
    e.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    // A typed value the refill below must overwrite.
    f->Text2()->setText(QStringLiteral("999"));
    f->Text3()->setFocus();
    e.st().apw = 42;
    e.form->action(QStringLiteral("fsize"))->trigger();
    // The same window is reused, not a second one.
    QCOMPARE(e.form->javaBuild().form4(), f.data());
    QCOMPARE(f->Text2()->text(), QStringLiteral("200"));
    // apw changed to 42 in between, and the refill shows it.
    QCOMPARE(f->Text3()->text(), QStringLiteral("42"));
    QTRY_VERIFY(f->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), f->Text2());

    // The close box changes nothing and unloads it.
    f->Text2()->setText(QStringLiteral("1"));
    f->close();
    // Closing deletes the window, so the QPointer turns null. aph is unchanged though 1 was typed.
    QTRY_VERIFY(f.isNull());
    QCOMPARE(e.st().aph, qint16(200));
    e.form->action(QStringLiteral("fsize"))->trigger();
    QVERIFY(e.form->javaBuild().form4());
    QCOMPARE(e.form->javaBuild().form4()->Text2()->text(), QStringLiteral("200"));
    // Deletes the window reopened above so it does not outlive the test.
    delete e.form->javaBuild().form4();
}

void TstCompile::dandan_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("aph"); // expected; unchanged on overflow
    QTest::addColumn<int>("apw");
    QTest::addColumn<QString>("overflow"); // the box the message names
    QTest::newRow("plain") << "200"
                           << "300" << 200 << 300 << "";
    // Halves round to even: 150.5 gives 150 and 151.5 gives 152.
    QTest::newRow("halves to even") << "150.5"
                                    << "151.5" << 150 << 152 << "";
    // The leading number is taken and the rest ignored; an empty box gives 0.
    QTest::newRow("12px, empty") << "12px"
                                 << "" << 12 << 0 << "";
    // Leading spaces are skipped; letters alone give 0.
    QTest::newRow("spaces, letters") << "  150"
                                     << "abc" << 150 << 0 << "";
    // An exponent counts: "1e3" gives 1000.
    QTest::newRow("negative, exponent") << "-20"
                                        << "1e3" << -20 << 1000 << "";
    // -32768.4 is in range, but 32767.5 rounds to even 32768 and overflows. Neither value is
    // stored, and Width is named.
    QTest::newRow("half rounds out of range") << "-32768.4"
                                              << "32767.5" << 0 << 0 << "Width";
    QTest::newRow("height too big") << "40000"
                                    << "300" << 0 << 0 << "Height";
    QTest::newRow("width too small") << "200"
                                     << "-32769" << 0 << 0 << "Width";
    QTest::newRow("limits") << "32767"
                            << "-32768" << 32767 << -32768 << "";
    // As an input method in Japanese mode types them.
    QTest::newRow("full-width digits") << "２００"
                                       << "２0０" << 200 << 200 << "";
    QTest::newRow("full-width signs") << "－２０"
                                      << "＋１５" << -20 << 15 << "";
    QTest::newRow("full-width spaces, point, halves") << "\u3000\u3000１５０．５"
                                                      << " \u3000１５１．５" << 150 << 152 << "";
    // A full-width E is not an exponent, so "１Ｅ３" stops at 1. Units after the digits are ignored.
    QTest::newRow("full-width exponent, units") << "１Ｅ３"
                                                << "２００ｐｘ" << 1 << 200 << "";
    // The prolonged sound mark is no minus: leading it gives 0, trailing it is ignored.
    QTest::newRow("prolonged mark is no minus") << "ー２０"
                                                << "２０ー" << 0 << 20 << "";
    QTest::newRow("full-width out of range") << "４００００"
                                             << "300" << 0 << 0 << "Height";
}

void TstCompile::dandan()
{
    QFETCH(QString, height);
    QFETCH(QString, width);
    QFETCH(int, aph);
    QFETCH(int, apw);
    QFETCH(QString, overflow);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    // Sentinel values: 11 and 7 still in place after the click mean nothing was stored.
    e.st().aph = 11;
    e.st().apw = 7;
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    f->Text2()->setText(height);
    f->Text3()->setText(width);

    QTest::mouseClick(f->Command1(), Qt::LeftButton);
    QCOMPARE(e.st().aph, qint16(overflow.isEmpty() ? aph : 11));
    QCOMPARE(e.st().apw, qint16(overflow.isEmpty() ? apw : 7));
    if (overflow.isEmpty()) {
        QVERIFY(e.msg.shown.isEmpty());
        QTRY_VERIFY(f.isNull()); // unloaded
        return;
    }
    QCOMPARE(e.msg.shown.size(), 1);
    // The message starts with the name of the box that overflowed, then a space.
    QVERIFY(e.msg.shown[0].text.startsWith(overflow + " "));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QVERIFY(f && f->isVisible()); // kept open to be mended
    // Mended, it stores both.
    (overflow == "Height" ? f->Text2() : f->Text3())->setText(QStringLiteral("5"));
    // dandan is called directly, the same step the button click ran.
    e.form->dandan();
    QCOMPARE(e.msg.shown.size(), 1);
    QTRY_VERIFY(f.isNull());
    // Both values are stored once the bad box is mended, the one that was fine as well.
    QVERIFY(e.st().aph != 11 && e.st().apw != 7);
}

void TstCompile::dandanTakesInputMethodText()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f));
    f->Text3()->setFocus();
    f->Text3()->clear();
    // A preedit with full-width digits, as an input method composes them.
    QInputMethodEvent preedit(QStringLiteral("４００"), {});
    QApplication::sendEvent(f->Text3(), &preedit);
    // Committing replaces the preedit with "400". That text alone stays in the box.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("400"));
    QApplication::sendEvent(f->Text3(), &commit);
    QCOMPARE(f->Text3()->text(), QStringLiteral("400"));
    // dandan reads the committed text, giving width 400.
    e.form->dandan();
    QCOMPARE(e.st().apw, qint16(400));
}

void TstCompile::form4OutlivesTheMainWindow()
{
    QTemporaryDir dir;
    auto e = std::make_unique<Editor>(dir.filePath("ruko"));
    e->form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e->form->javaBuild().form4();
    // Destroys the Editor and its main window. Form4 has no parent, so it stays open.
    e.reset();
    QVERIFY(f && f->isVisible());
    // With no main window left to take the size, the button closes it.
    QTest::mouseClick(f->Command1(), Qt::LeftButton);
    QTRY_VERIFY(f.isNull());
}

void TstCompile::bundledViewer()
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // Neither the build nor the installed place holds a viewer yet.
    QCOMPARE(bundledViewerFolder(bin), QString());
    // makeViewer makes the folder and an appletviewer file inside it. executable false leaves read
    // permission only.
    auto makeViewer = [](const QString &folder, bool executable) {
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + "/appletviewer", "#!/bin/sh\n");
        QFile(folder + "/appletviewer")
            .setPermissions(QFile::ReadOwner |
                            (executable ? QFile::ExeOwner : QFile::Permissions()));
    };
    // Installed: share/rukojava/appletviewer under the prefix; only a real program counts.
    const QString installed = prefix.filePath("share/rukojava/appletviewer");
    makeViewer(installed, false);
    QCOMPARE(bundledViewerFolder(bin), QString());
    makeViewer(installed, true);
    QCOMPARE(bundledViewerFolder(bin), QFileInfo(installed).canonicalFilePath());
    // In a build: beside the program, which comes first.
    makeViewer(bin, true);
    QCOMPARE(bundledViewerFolder(bin), QFileInfo(bin).canonicalFilePath());

    // A JDK without a viewer gets the bundled one; a JDK with one keeps its own.
    QTemporaryDir jdk;
    QVERIFY(QDir().mkpath(jdk.filePath("bin")));
    writeBytes(jdk.filePath("bin/javac"), "#!/bin/sh\n");
    QFile(jdk.filePath("bin/javac")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Kept so JAVA_HOME can be put back after findJdk has read it.
    const QByteArray oldHome = qgetenv("JAVA_HOME");
    qputenv("JAVA_HOME", QFile::encodeName(jdk.path()));
    // findJdk uses the JDK named by JAVA_HOME, and the bundled folder for the viewer when that JDK
    // has none.
    JdkLocation found = findJdk(bin);
    QCOMPARE(found.viewerDir, bundledViewerFolder(bin));
    // On first start both the viewer flag and folder come from what findJdk found.
    const SettingsValues first = firstStartSettings(found);
    QCOMPARE(first.vset, quint8(1));
    QCOMPARE(first.vdir, bundledViewerFolder(bin));
    makeViewer(jdk.filePath("bin"), true);
    found = findJdk(bin);
    // Once the JDK's bin holds an executable appletviewer, its own folder wins over the bundled
    // one.
    QCOMPARE(found.viewerDir, QFileInfo(jdk.filePath("bin")).canonicalFilePath());
    qputenv("JAVA_HOME", oldHome);

    // A stored viewer folder that holds no viewer any more is kept as the user left it.
    QTemporaryDir dir;
    SettingsValues stored = deliveredSettings();
    stored.vset = 1;
    stored.vdir = dir.filePath("gone");
    // The settings are written as text to st.dat, where a new window reads them.
    writeBytes(dir.filePath("st.dat"), writeSettingsText(stored).toUtf8());
    Window w(dir.path());
    QCOMPARE(w.form->state().vset, quint8(1));
    QCOMPARE(w.form->state().vdir, dir.filePath("gone"));
}

void TstCompile::fullWidthSpaceBeforeCompile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("compiles");
    // Yes takes the user to the full-width space, and nothing compiles.
    QTest::newRow("go to it") << int(MsgAnswer::Yes) << false;
    QTest::newRow("compile anyway") << int(MsgAnswer::No) << true;
}

void TstCompile::fullWidthSpaceBeforeCompile()
{
    QFETCH(int, answer);
    QFETCH(bool, compiles);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("A.java"), "class A {\r\n\tint\u3000a; // 全角\u3000\r\n}\r\n");
    e.form->show();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    e.form->text1Box().widget()->setFocus();
    // The search starts from the beginning of the text.
    e.form->text1().setSelStart(0);
    e.msg.answers = {MsgAnswer(answer)};
    // Ctrl+C in the editor, as a user compiles.
    QTest::keyClick(e.form->text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].title, fullWidthTitle());
    QVERIFY(e.msg.shown[0].text.contains(QStringLiteral("2 行目")));
    // The No answer lets the compile go on; Yes stops it with cmpd still 0.
    QCOMPARE(e.st().cmpd, quint8(compiles ? 1 : 0));
    QCOMPARE(e.starter.calls.size(), compiles ? 1 : 0);
    if (!compiles) {
        // The first U+3000 is selected. "class A {" plus CR LF is 11 characters and the tab and
        // "int" add 4, giving 15.
        QCOMPARE(e.form->text1().selStart(), qint64(15));
        QCOMPARE(e.form->text1().selText(), QString(QChar(0x3000)));
    }
}

void TstCompile::jdkHome_data()
{
    QTest::addColumn<QString>("jdir");     // under the temporary folder
    QTest::addColumn<QString>("expected"); // under it too; empty: no JDK
    QTest::newRow("a JDK's bin") << "jdk/bin"
                                 << "jdk";
    QTest::newRow("closing slash") << "jdk/bin/"
                                   << "jdk";
    // A javac linked from elsewhere is followed to the JDK it lives in.
    QTest::newRow("javac linked into a JDK") << "usr/bin"
                                             << "jdk";
    QTest::newRow("not a bin folder") << "jdk/lib"
                                      << "";
    // A bin with javac but no java is not a JDK.
    QTest::newRow("bin without java") << "jre/bin"
                                      << "";
    QTest::newRow("no such folder") << "gone/bin"
                                    << "";
    // An empty folder gives an empty result.
    QTest::newRow("nothing chosen") << ""
                                    << "";
}

void TstCompile::jdkHome()
{
    QFETCH(QString, jdir);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // Resolved, so the paths jdkHome returns after following links compare equal to the expected
    // ones.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    makeJdk(root + "/jdk");
    writeProgram(root + "/jre/bin/javac", "#!/bin/sh\n");
    QVERIFY(QDir().mkpath(root + "/usr/bin"));
    // usr/bin/javac is a link into jdk/bin, for the "javac linked into a JDK" row.
    QVERIFY(QFile::link(root + "/jdk/bin/javac", root + "/usr/bin/javac"));
    QVERIFY(QDir().mkpath(root + "/jdk/lib"));
    QCOMPARE(ruko::jdkHome(jdir.isEmpty() ? QString() : root + "/" + jdir),
             expected.isEmpty() ? QString() : root + "/" + expected);
}

void TstCompile::releaseMajor_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("major");
    QTest::newRow("JDK 17") << QByteArray("IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\n")
                            << 17;
    // The old "1.x" form maps to its second number, 8.
    QTest::newRow("JDK 8") << QByteArray("JAVA_VERSION=\"1.8.0_392\"\n") << 8;
    QTest::newRow("JDK 26") << QByteArray("JAVA_VERSION=\"26\"\nMODULES=\"java.base\"\n") << 26;
    // A suffix after the number is ignored.
    QTest::newRow("early access") << QByteArray("JAVA_VERSION=\"27-ea\"") << 27;
    // Unquoted values and CR LF line ends are read too.
    QTest::newRow("no quotes") << QByteArray("JAVA_VERSION=21.0.2\r\n") << 21;
    // Only the JAVA_VERSION key counts, even when another key ending in VERSION comes first.
    QTest::newRow("runtime version is not it")
        << QByteArray("JAVA_RUNTIME_VERSION=\"26+35\"\nJAVA_VERSION=\"25.0.3\"\n") << 25;
    // No JAVA_VERSION, or an empty file, gives 0.
    QTest::newRow("none") << QByteArray("OS_NAME=\"Linux\"\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TstCompile::releaseMajor()
{
    QFETCH(QByteArray, release);
    QFETCH(int, major);
    QCOMPARE(ruko::releaseMajor(release), major);
}

void TstCompile::appletApiDecision_data()
{
    QTest::addColumn<QByteArray>("release"); // empty: no release file
    QTest::addColumn<bool>("modules");
    QTest::addColumn<int>("answer"); // what the probe says: 1 has it, 0 has not, -1 cannot tell
    QTest::addColumn<int>("known");  // the answer then: the same, -1 for none
    QTest::addColumn<bool>("probed");
    // From 26 on, the release file alone decides "absent" and the probe's answer is never asked.
    QTest::newRow("JDK 26: the release file says")
        << QByteArray("JAVA_VERSION=\"26\"") << true << 1 << 0 << false;
    QTest::newRow("JDK 27") << QByteArray("JAVA_VERSION=\"27-ea\"") << true << 1 << 0 << false;
    // No lib/modules means "present" without a probe.
    QTest::newRow("JDK 8: no modules")
        << QByteArray("JAVA_VERSION=\"1.8.0_392\"") << false << 0 << 1 << false;
    QTest::newRow("JDK 17 with its API")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << true << 1 << 1 << true;
    // A release of 17 leaves the question to the probe, which answers for this image.
    QTest::newRow("image of JDK 17 without it")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << true << 0 << 0 << true;
    // No release file to read: the probe decides.
    QTest::newRow("no release file") << QByteArray() << true << 0 << 0 << true;
    QTest::newRow("the probe cannot tell")
        << QByteArray("JAVA_VERSION=\"21\"") << true << -1 << -1 << true;
}

void TstCompile::appletApiDecision()
{
    QFETCH(QByteArray, release);
    QFETCH(bool, modules);
    QFETCH(int, answer);
    QFETCH(int, known);
    QFETCH(bool, probed);
    QTemporaryDir dir;
    const QString home = dir.filePath("jdk");
    makeJdk(home, release, modules);
    const QString jar = "/opt/ruko/rukoviewer.jar";
    FakeProbe fake;
    fake.answer = answer;
    // AppletApiCheck runs the fake probe instead of java.
    AppletApiCheck check(fake.probe());
    QSignalSpy ended(&check, &AppletApiCheck::probeEnded);
    check.ask(home, jar);
    // Asked only when probing, with the JDK's bin/java and the jar.
    QCOMPARE(fake.asked, probed ? QStringList{home + "/bin/java " + jar} : QStringList());
    // The answer comes later, on the event loop.
    QCOMPARE(check.asking(home), probed);
    // Unknown while the probe runs; a decision from the release file is known at once.
    QCOMPARE(apiNumber(check.known(home)), probed ? -1 : known);
    // probeEnded fires once per probe and never when none was made.
    QTRY_COMPARE(ended.size(), probed ? 1 : 0);
    QVERIFY(!check.asking(home));
    QCOMPARE(apiNumber(check.known(home)), known);

    // Only a definite answer is kept: asked again, only a JDK without one is probed.
    check.ask(home, jar);
    // Not probed: still 0 questions. Cannot tell: asked again, 2. Definite answer: cached, still
    // 1.
    QCOMPARE(fake.asked.size(), !probed ? 0 : known < 0 ? 2 : 1);
    if (probed && known >= 0) {
        // A JDK updated in place is asked again, without waiting for a question.
        fake.answer = 1 - known;
        // Other bytes in lib/modules mark the JDK as changed.
        writeBytes(home + "/lib/modules", "a larger jimage");
        // known() drops the cached answer at once and starts the new probe itself, so probeEnded
        // reaches 2 without another ask.
        QCOMPARE(apiNumber(check.known(home)), -1);
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(apiNumber(check.known(home)), 1 - known);
    }
}

void TstCompile::appletApiProbe_data()
{
    QTest::addColumn<int>("exitCode"); // -1: no java; -2: java that does not answer
    QTest::addColumn<int>("expected"); // 1 has it, 0 has not, -1 cannot tell
    QTest::newRow("has it") << 0 << 1;
    // The probe's exit codes: 0 has the API, 3 has not, and 4 or 1 cannot tell.
    QTest::newRow("has none") << 3 << 0;
    QTest::newRow("no java.desktop to patch") << 4 << -1;
    QTest::newRow("java failed") << 1 << -1;
    QTest::newRow("no java") << -1 << -1;
    QTest::newRow("nobody waits any more") << -2 << -1;
}

void TstCompile::appletApiProbe()
{
    QFETCH(int, exitCode);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString java = dir.filePath("bin/java");
    const QString calls = dir.filePath("calls");
    const QString pid = dir.filePath("pid");
    if (exitCode >= 0)
        writeProgram(java, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\nexit %2\n")
                               .arg(calls)
                               .arg(exitCode)
                               .toUtf8());
    // Writes its process id through a temporary file and mv, so the test never reads a partial
    // file. exec keeps that id for the sleep.
    if (exitCode == -2)
        writeProgram(java, QStringLiteral("#!/bin/sh\necho $$ > '%1.tmp'\nmv '%1.tmp' '%1'\n"
                                          "exec sleep 60\n")
                               .arg(pid)
                               .toUtf8());
    auto context = std::make_unique<QObject>();
    // The outer optional is set once the callback runs; the inner nullopt means cannot tell.
    std::optional<std::optional<bool>> result;
    startAppletApiProbe(java, "/opt/ruko/rukoviewer.jar", context.get(),
                        [&](std::optional<bool> has) { result = has; });
    if (exitCode == -2) {
        // The one who asked is gone: java is ended, and nobody is called.
        QTRY_VERIFY(QFile::exists(pid));
        const QString proc = "/proc/" + QString::fromLatin1(readBytes(pid).trimmed());
        QVERIFY(QFileInfo::exists(proc));
        // Destroying the context ends the java process at once: its /proc entry is gone right
        // after reset.
        context.reset();
        QVERIFY(!QFileInfo::exists(proc));
        QCoreApplication::processEvents();
        // Pending events are processed first, to show the callback is not called afterwards
        // either.
        QVERIFY(!result);
        return;
    }
    QTRY_VERIFY(result.has_value());
    // A nullopt answer is shown as -1; true and false as 1 and 0.
    QCOMPARE(*result ? int(**result) : -1, expected);
    if (exitCode >= 0)
        QCOMPARE(readBytes(calls),
                 "-cp /opt/ruko/rukoviewer.jar rukoviewer.Main --has-applet-api\n");
}

void TstCompile::javacOptions_data()
{
    QTest::addColumn<QString>("user");
    // The order is the user's options, then --patch-module and ours, then -encoding, unless the
    // user gave -encoding as a word of their own.
    QTest::addColumn<QString>("jar"); // empty: the JDK has its own Applet API
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("expected");
    const QString ours = "--add-exports java.desktop/java.applet=ALL-UNNAMED";
    QTest::newRow("no options of the user's")
        << ""
        << "/usr/share/rukojava/appletviewer/applet-api.jar"
        << "UTF-8"
        << "--patch-module java.desktop=/usr/share/rukojava/appletviewer/applet-api.jar " + ours +
               " -encoding UTF-8";
    QTest::newRow("after the user's own, who name the encoding")
        << "-Xlint:all -encoding UTF-8"
        << "/opt/applet-api.jar"
        << "windows-31j"
        << "-Xlint:all -encoding UTF-8 --patch-module java.desktop=/opt/applet-api.jar " + ours;
    // Blank user options are dropped. An empty encoding adds no -encoding.
    QTest::newRow("blank user options")
        << "  "
        << "/opt/applet-api.jar"
        << ""
        << "--patch-module java.desktop=/opt/applet-api.jar " + ours;
    // A word holding a space or quote is wrapped in double quotes.
    QTest::newRow("a space in the folder")
        << ""
        << "/home/me/My Apps/applet-api.jar"
        << ""
        << "--patch-module \"java.desktop=/home/me/My Apps/applet-api.jar\" " + ours;
    QTest::newRow("a single quote")
        << ""
        << "/home/it's/applet-api.jar"
        << ""
        << "--patch-module \"java.desktop=/home/it's/applet-api.jar\" " + ours;
    // A double quote closes the quoting, adds '"' and reopens: a"b becomes "a"'"'"b".
    QTest::newRow("a double quote")
        << ""
        << "/home/a\"b/applet-api.jar"
        << ""
        << "--patch-module \"java.desktop=/home/a\"'\"'\"b/applet-api.jar\" " + ours;
    // No jar means the JDK has its own API: neither patch nor export, just the encoding.
    QTest::newRow("Shift-JIS, a JDK with its own API") << ""
                                                       << ""
                                                       << "windows-31j"
                                                       << "-encoding windows-31j";
    QTest::newRow("Shift-JIS after ours and the user's")
        << "-g"
        << "/opt/applet-api.jar"
        << "windows-31j"
        << "-g --patch-module java.desktop=/opt/applet-api.jar " + ours + " -encoding windows-31j";
    QTest::newRow("the user's own encoding") << "-encoding EUC-JP -g"
                                             << ""
                                             << "UTF-8"
                                             << "-encoding EUC-JP -g";
    // Quoted '-encoding' still counts as the user's own option.
    QTest::newRow("the user's own encoding, quoted") << "-g '-encoding' \"EUC-JP\""
                                                     << ""
                                                     << "windows-31j"
                                                     << "-g '-encoding' \"EUC-JP\"";
    // Only the exact word -encoding counts, not a longer option holding it.
    QTest::newRow("another option that says encoding") << "-Aencoding=x"
                                                       << ""
                                                       << "UTF-8"
                                                       << "-Aencoding=x -encoding UTF-8";
    // Inside a quoted word it is not a word of its own, so ours is added.
    QTest::newRow("-encoding inside a quoted word") << "\"-Ax= -encoding\""
                                                    << ""
                                                    << "UTF-8"
                                                    << "\"-Ax= -encoding\" -encoding UTF-8";
}

void TstCompile::javacOptions()
{
    QFETCH(QString, user);
    QFETCH(QString, jar);
    QFETCH(QString, encoding);
    QFETCH(QString, expected);
    QCOMPARE(ruko::javacOptions(user, jar, encoding), expected);
}

void TstCompile::compilePassesTheJdk_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<bool>("jars");           // the viewer's folder holds its jars
    QTest::addColumn<QString>("userOptions"); // JDK_JAVAC_OPTIONS of the editor's own
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("javacOptions");
    const QString ours = "--patch-module java.desktop=%1/applet-api.jar --add-exports "
                         "java.desktop/java.applet=ALL-UNNAMED";
    const QByteArray plain = "class A {}\r\n";
    // "あ" in Shift-JIS: no UTF-8, so the document is read as Shift-JIS.
    const QByteArray shiftJis = "class A { String s = \"\x82\xa0\"; }\r\n";
    QTest::newRow("JDK 26") << QByteArray("JAVA_VERSION=\"26\"") << true << "" << plain
                            << ours + " -encoding UTF-8";
    QTest::newRow("JDK 26, the user's options first")
        << QByteArray("JAVA_VERSION=\"26\"") << true << "-g" << plain
        << "-g " + ours + " -encoding UTF-8";
    // Without the jars in the viewer folder there is nothing to patch with.
    QTest::newRow("JDK 26 without our jar")
        << QByteArray("JAVA_VERSION=\"26\"") << false << "" << plain << "-encoding UTF-8";
    // JDK 8 has no modules and needs no patch; the user's -g still comes first.
    QTest::newRow("JDK 8 keeps its own")
        << QByteArray("JAVA_VERSION=\"1.8.0\"") << true << "-g" << plain << "-g -encoding UTF-8";
    QTest::newRow("Shift-JIS on JDK 26") << QByteArray("JAVA_VERSION=\"26\"") << true << ""
                                         << shiftJis << ours + " -encoding windows-31j";
    // The user's own -encoding wins over the detected Shift-JIS.
    QTest::newRow("Shift-JIS, the user's own encoding")
        << QByteArray("JAVA_VERSION=\"1.8.0\"") << true << "-encoding EUC-JP" << shiftJis
        << "-encoding EUC-JP";
}

void TstCompile::compilePassesTheJdk()
{
    QFETCH(QByteArray, release);
    QFETCH(bool, jars);
    QFETCH(QString, userOptions);
    QFETCH(QByteArray, source);
    QFETCH(QString, javacOptions);
    QTemporaryDir dir;
    // Canonical, to match the JAVA_HOME the editor passes on.
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    // No lib/modules. The release file alone decides, so no probe runs here.
    makeJdk(home, release, false);
    const QString viewer = dir.filePath("viewer");
    QVERIFY(QDir().mkpath(viewer));
    if (jars)
        makeViewerJars(viewer);
    const bool hadOptions = qEnvironmentVariableIsSet("JDK_JAVAC_OPTIONS");
    const QByteArray oldOptions = qgetenv("JDK_JAVAC_OPTIONS");
    // The user's options come in through the environment before the editor starts.
    qputenv("JDK_JAVAC_OPTIONS", userOptions.toUtf8());
    Editor e(dir.filePath("ruko"));
    e.st().jset = 1;
    e.st().jdir = home + "/bin";
    e.st().vset = 1;
    e.st().vdir = viewer;
    e.open(dir.filePath("A.java"), source);
    e.compile();
    e.runapplet();
    // Restored before any check, so a failing check cannot leave the variable changed.
    if (hadOptions)
        qputenv("JDK_JAVAC_OPTIONS", oldOptions);
    else
        qunsetenv("JDK_JAVAC_OPTIONS");
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    // Compile and Run alike: the viewer runs on the chosen JDK.
    QCOMPARE(e.starter.calls.size(), 2);
    for (const RecordingStarter::Call &call : e.starter.calls) {
        // Both compile and run get the chosen JDK's home.
        QCOMPARE(call.environment.value("JAVA_HOME"), home);
        QCOMPARE(call.environment.value("JDK_JAVAC_OPTIONS", "<none>"),
                 javacOptions.contains("%1") ? javacOptions.arg(viewer) : javacOptions);
        // The page is written in the system's code page, whatever the source's.
        QCOMPARE(call.environment.value("RUKOJAVA_PAGE_ENCODING"), QStringLiteral("UTF-8"));
    }
}

void TstCompile::startWaitsForTheAnswer_data()
{
    QTest::addColumn<QByteArray>("release");
    // -2 is FakeProbe::kNever, which never answers.
    QTest::addColumn<int>("answer"); // the probe's: 1 has it, 0 has not, -1 cannot tell, -2 none
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("ours");        // our Applet API options are given
    QTest::addColumn<bool>("probesAgain"); // the next compile asks again
    // JDK 26 decides without a probe, so the start is not delayed.
    QTest::newRow("JDK 26: no probe")
        << QByteArray("JAVA_VERSION=\"26\"") << 1 << false << true << false;
    QTest::newRow("JDK 17 without the API")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << 0 << true << true << false;
    QTest::newRow("JDK 17 with it")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << 1 << true << false << false;
    // "Cannot tell" is not cached, so the next compile asks again.
    QTest::newRow("the probe cannot tell")
        << QByteArray("JAVA_VERSION=\"21\"") << -1 << true << false << true;
    QTest::newRow("no answer in time")
        << QByteArray("JAVA_VERSION=\"21\"") << int(FakeProbe::kNever) << true << false << true;
}

void TstCompile::startWaitsForTheAnswer()
{
    QFETCH(QByteArray, release);
    QFETCH(int, answer);
    QFETCH(bool, waits);
    QFETCH(bool, ours);
    QFETCH(bool, probesAgain);
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    makeJdk(home, release, true);
    const QString viewer = makeViewerJars(dir.filePath("viewer"));
    Editor e(dir.filePath("ruko"));
    FakeProbe fake;
    fake.answer = answer;
    // Each answer arrives 200 ms after the question.
    fake.millis = 200;
    // 1000 is the longest the start waits. The never-answering row starts once it runs out.
    e.form->javaBuild().setAppletApiProbe(fake.probe(), 1000);
    e.st().jset = 1;
    e.st().jdir = home + "/bin";
    e.st().vset = 1;
    e.st().vdir = viewer;
    e.open(dir.filePath("A.java"));
    // Removed so the check below proves this compile wrote the script.
    QFile::remove(e.script());
    bool tickedWhileWaiting = false;
    QTimer tick;
    // Set true whenever the timer fires while no start has happened, proving the event loop keeps
    // running during the wait.
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { tickedWhileWaiting |= e.starter.calls.isEmpty(); });
    tick.start(20);

    e.compile();
    // The files are written at once; only the start waits, and the editor goes on.
    QVERIFY(QFile::exists(e.script()));
    QCOMPARE(e.starter.calls.size(), waits ? 0 : 1);
    QCOMPARE(fake.asked.size(), waits ? 1 : 0);
    QTRY_COMPARE(e.starter.calls.size(), 1);
    QCOMPARE(tickedWhileWaiting, waits);
    const QString options = e.starter.calls[0].environment.value("JDK_JAVAC_OPTIONS");
    // Our options only when the JDK lacks the API: the probe said 0, or JDK 26.
    QCOMPARE(options.contains("--patch-module java.desktop=" + viewer + "/applet-api.jar"), ours);
    // The encoding is added in every case.
    QVERIFY2(options.endsWith("-encoding UTF-8"), qPrintable(options));

    // The next compile: a kept answer starts at once; without one the JDK is asked again.
    e.compile();
    // The first question, if there was one, plus one more when no definite answer was kept.
    QCOMPARE(fake.asked.size(), int(waits) + int(probesAgain));
    // A kept answer starts at once; otherwise the start waits again.
    QCOMPARE(e.starter.calls.size(), probesAgain ? 1 : 2);
    QTRY_COMPARE(e.starter.calls.size(), 2);
    if (waits && !probesAgain) {
        // A JDK updated in place is asked again.
        writeBytes(home + "/lib/modules", "a larger jimage");
        e.compile();
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(e.starter.calls.size(), 2);
        QTRY_COMPARE(e.starter.calls.size(), 3);
    }
}

void TstCompile::newestWaitingStartWins()
{
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    makeJdk(home, "JAVA_VERSION=\"17.0.15\"", true);
    Editor e(dir.filePath("ruko"));
    FakeProbe fake;
    // Answers only when the test calls a stored done.
    fake.answer = FakeProbe::kManual;
    e.form->javaBuild().setAppletApiProbe(fake.probe());
    e.st().jset = e.st().vset = 1;
    e.st().jdir = home + "/bin";
    e.st().vdir = makeViewerJars(dir.filePath("viewer"));
    // Two compiles in different folders while the first still waits.
    for (const char *folder : {"first", "second"}) {
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
        e.open(dir.filePath(QString::fromLatin1(folder) + "/A.java"));
        e.compile();
    }
    QVERIFY(e.form->javaBuild().startWaiting());
    // One question for the JDK, though two compiles waited.
    QCOMPARE(fake.asked.size(), 1); // one question for the JDK
    QCOMPARE(e.starter.calls.size(), 0);
    // Answers "has not". Only the newer start runs, in the second folder.
    fake.pending.takeFirst()(false);
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].folder, dir.filePath("second"));
    QVERIFY(!e.form->javaBuild().startWaiting());

    // A closing editor starts nothing that still waits.
    writeBytes(home + "/lib/modules", "a larger jimage");
    e.compile();
    QVERIFY(e.form->javaBuild().startWaiting());
    QVERIFY(e.form->close());
    // Answered after the close: still only the one start from before.
    fake.pending.takeFirst()(false);
    QCOMPARE(e.starter.calls.size(), 1);
}

void TstCompile::realJdk17HasTheApi()
{
    const QString home = "/usr/lib/jvm/java-17-openjdk-amd64";
    // Build folder, given as a macro, where rukoviewer.jar is expected.
    const QString jars = RUKO_BUILD_DIR;
    if (!QFileInfo(home + "/bin/java").isExecutable())
        QSKIP("JDK 17 is not at /usr/lib/jvm/java-17-openjdk-amd64");
    if (!QFileInfo(jars + "/rukoviewer.jar").isFile())
        QSKIP("rukoviewer.jar was not built");
    // Constructed without a probe, it asks a real java.
    AppletApiCheck check;
    QCOMPARE(check.known(home), AppletApi::Unknown);
    check.ask(home, jars + "/rukoviewer.jar");
    QVERIFY(check.asking(home));
    // The real probe may be slow, so the wait is up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!check.asking(home), 15000);
    QCOMPARE(check.known(home), AppletApi::Present);

    // A compile with it: no options but the encoding.
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.st().jset = e.st().vset = 1;
    e.st().jdir = home + "/bin";
    e.st().vdir = jars;
    e.open(dir.filePath("A.java"));
    e.compile();
    QTRY_COMPARE_WITH_TIMEOUT(e.starter.calls.size(), 1, 15000);
    QCOMPARE(e.starter.calls[0].environment.value("JAVA_HOME"), home);
    // A JDK 17 with its own API gets only the encoding.
    QCOMPARE(e.starter.calls[0].environment.value("JDK_JAVAC_OPTIONS"),
             QStringLiteral("-encoding UTF-8"));
}

void TstCompile::editorPlaceForTheViewer()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("A.java"));
    e.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
    // A known place, to check the frame the start reports.
    e.form->move(140, 90);
    e.compile();
    QCOMPARE(e.starter.calls.size(), 1);
    const QProcessEnvironment &env = e.starter.calls[0].environment;
    // Reads "x,y,w,h" from the environment; anything else gives a null rect.
    auto rect = [&](const char *name) {
        const QStringList parts = env.value(name).split(',');
        return parts.size() == 4
                   ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                   : QRect();
    };
    const QRect frame = rect("RUKOJAVA_EDITOR_FRAME");
    const QRect text = rect("RUKOJAVA_EDITOR_TEXT");
    const QWidget *text1 = e.form->text1Box().widget();
    // The whole window frame, at the place moved to.
    QCOMPARE(frame, e.form->frameGeometry());
    QCOMPARE(frame.topLeft(), QPoint(140, 90));
    // The text area in global coordinates, at its own size.
    QCOMPARE(text, QRect(text1->mapToGlobal(QPoint(0, 0)), text1->size()));
    // The text area lies inside the frame, under the menu bar and the toolbar.
    QVERIFY(frame.contains(text));
    QVERIFY(text.top() >= frame.top() + e.form->menuBar()->height() + e.form->toolbar1()->height());
}

// Creates the QApplication that the widget tests need, then runs every slot in order.
QTEST_MAIN(TstCompile)
#include "tst_compile.moc"
