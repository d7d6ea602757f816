// The spare viewer and the spare console: what they take, what they refuse, and
// that a line run through them shows what a cold start shows.
#include "consoletest.h"
#include "core/consolevariables.h"
#include "spareviewer.h"

using namespace rukoconsole;
using namespace rukoconsole::test;
namespace el = ruko::editorlink;

namespace {

// A viewer launcher as ours: rukoviewer.jar beside it. With --spare it notes its
// id and reads its hand-over first; then it prints what it shows, as a cold one.
const QByteArray kFakeViewer = R"(#!/bin/sh
if [ "$1" = --spare ]; then
    echo $$ > spare.pid
    set --
    while IFS= read -r l && [ -n "$l" ]; do
        case $l in
        "arg "*) set -- "$@" "${l#arg }" ;;
        "env RUKOJAVA_EDITOR_FRAME="*) RUKOJAVA_EDITOR_FRAME=${l#env RUKOJAVA_EDITOR_FRAME=} ;;
        "unset RUKOJAVA_EDITOR_FRAME") unset RUKOJAVA_EDITOR_FRAME ;;
        esac
    done
fi
echo "viewer $* frame=${RUKOJAVA_EDITOR_FRAME-none} scale=${RUKOJAVA_EDITOR_SCALE-none}"
printf '%s\n%s\n' "viewer $* frame=${RUKOJAVA_EDITOR_FRAME-none}" $$ > viewer.txt
)";

// One temporary tree per test: a source folder whose name holds a space, a second folder, a viewer
// folder with the fake launcher and an empty rukoviewer.jar beside it, and a javac at the root
// that only exits 0. Call make before script, which reads the paths make sets.
struct Folders
{
    // Removed with everything in it when the Folders object goes out of scope, which also ends
    // each test's files.
    QTemporaryDir dir;
    QString src;
    QString other;
    QString viewer;
    bool make()
    {
        src = dir.filePath(QStringLiteral("My Applets"));
        other = dir.filePath(QStringLiteral("other"));
        viewer = dir.filePath(QStringLiteral("viewer"));
        // The && chain stops at the first failure, so false means the tree is incomplete and the
        // test cannot go on.
        return QDir().mkpath(src) && QDir().mkpath(other) && QDir().mkpath(viewer) &&
               writeFile(viewer + QStringLiteral("/appletviewer"), kFakeViewer, true) &&
               writeFile(viewer + QStringLiteral("/rukoviewer.jar"), "") &&
               writeFile(dir.filePath(QStringLiteral("javac")), "#!/bin/sh\nexit 0\n", true);
    }
    // The script as the editor writes it for an applet.
    QString script(const QString &folder, const QString &viewerOption = QString()) const
    {
        // CRLF line ends and a leading blank line, as the editor writes them. %2 is the root, so
        // the path line reaches the do-nothing javac. viewerOption sits just before Hello.html and
        // carries its own trailing space: "-J-Xmx64m " gives "appletviewer -J-Xmx64m Hello.html".
        return QStringLiteral("\r\ncd %1\r\npath %2\r\njavac Hello.java\r\n%3/appletviewer %4"
                              "Hello.html\r\n")
            .arg(folder, dir.path(), viewer, viewerOption);
    }
};

// Starts from this process's environment and sets only scale and frame, so the console and viewers
// inherit everything else unchanged.
QProcessEnvironment environmentWith(const QString &scale, const QString &frame)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ruko::consolevariables::kEditorScale), scale);
    environment.insert(QString::fromLatin1(ruko::consolevariables::kEditorFrame), frame);
    return environment;
}

// A missing or unreadable file reads as empty, so a later split yields empty lines and the
// comparisons fail instead of crashing.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits up to 30 s for the fake viewer to write its shell pid. A return of 0 means nothing was
// written in time or the first line was not a number, which is why callers check > 0.
qint64 readPid(const QString &file)
{
    if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, 30000))
        return 0;
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toLongLong() : 0;
}

} // namespace

class TestConsoleSpare : public QObject
{
    Q_OBJECT
private slots:
    void theAppletLineGoesToTheSpareOnlyWhenItFits_data();
    void theAppletLineGoesToTheSpareOnlyWhenItFits();
    void noSpareForAViewerNotOurs();
    void spareConsoleWaitsHiddenUntilItsStart();
    void spareConsoleGoesWithItsEditor();
};

// The spare is always made with scale 1, the source folder and no option. Only the first row
// repeats all three. Each other row changes exactly one, so that run must start a viewer of its
// own.
void TestConsoleSpare::theAppletLineGoesToTheSpareOnlyWhenItFits_data()
{
    QTest::addColumn<QString>("runScale");
    QTest::addColumn<bool>("otherFolder");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the same line") << "1" << false << "" << true;
    QTest::newRow("another scale") << "2" << false << "" << false;
    QTest::newRow("another folder") << "1" << true << "" << false;
    QTest::newRow("an option for java") << "1" << false << "-J-Xmx64m " << false;
}

void TestConsoleSpare::theAppletLineGoesToTheSpareOnlyWhenItFits()
{
    QFETCH(QString, runScale);
    QFETCH(bool, otherFolder);
    QFETCH(QString, option);
    QFETCH(bool, taken);
    Folders f;
    QVERIFY(f.make());
    const QString runFolder = otherFolder ? f.other : f.src;
    // The spare is made for the last compile's script, at the editor's old place.
    SpareViewer spare;
    // The spare's frame is 1,1,10,10 and the run's is 5,6,700,800, yet the first row still expects
    // the spare to be taken. A different frame alone does not refuse it, and the hand-over must
    // carry the run's frame.
    QVERIFY(spare.start(f.script(f.src), f.dir.path(), environmentWith("1", "1,1,10,10")));
    const qint64 sparePid = readPid(f.src + QStringLiteral("/spare.pid"));
    QVERIFY(sparePid > 0);
    QCOMPARE(spare.processId(), sparePid);

    // The run, then the same run cold: the same lines, whoever shows the applet.
    const QProcessEnvironment run = environmentWith(runScale, "5,6,700,800");
    const QString script = f.script(runFolder, option);
    Transcript warm;
    {
        // The runner lives only in this block, so it is gone before viewer.txt is read and the
        // cold run starts.
        ScriptRunner runner(interpretScript(script), f.dir.path(), run);
        runner.setSpareViewer(&spare);
        record(runner, &warm);
        QSignalSpy done(&runner, &ScriptRunner::finished);
        runner.start();
        // The count check covers the case where finished was emitted before wait began.
        QVERIFY(done.wait(30000) || done.count() == 1);
    }
    const QString viewerFile = runFolder + QStringLiteral("/viewer.txt");
    const QByteArray shown = readBytes(viewerFile);
    // Removing the file also proves the warm run wrote it, and the cold run must write it again.
    QVERIFY(QFile::remove(viewerFile));
    const Transcript cold = runToEnd(script, f.dir.path(), run);
    QCOMPARE(warm.messages, cold.messages);
    const QString said =
        QStringLiteral("viewer ") + option + QStringLiteral("Hello.html frame=5,6,700,800");
    // Scale appears only in the console output, not in viewer.txt. For row two this must read
    // scale=2, which only a viewer started for this run prints.
    QVERIFY2(warm.output.contains(said + QStringLiteral(" scale=") + runScale),
             qPrintable(warm.output));

    const QList<QByteArray> lines = shown.split('\n');
    QCOMPARE(QString::fromUtf8(lines.value(0)), said);
    // The second line is the pid of the shell that printed. It equals sparePid only if the spare
    // showed the applet: true only in the first row.
    QCOMPARE(lines.value(1).toLongLong() == sparePid, taken);
    // Used or not, the spare is done with: one applet per viewer.
    QVERIFY(processGone(sparePid));
    // After any run, taken or not, the spare reports no process.
    QCOMPARE(spare.processId(), 0);
}

// Two refusals, one per reason. Without rukoviewer.jar the launcher is not ours. A script that
// ends by running a program has no applet line.
void TestConsoleSpare::noSpareForAViewerNotOurs()
{
    Folders f;
    QVERIFY(f.make());
    QVERIFY(QFile::remove(f.viewer + QStringLiteral("/rukoviewer.jar")));
    SpareViewer spare;
    QVERIFY(!spare.start(f.script(f.src), f.dir.path(), environmentWith("1", "1,1,1,1")));
    // A program's script has no applet line to wait for.
    QVERIFY(
        !spare.start(QStringLiteral("cd %1\r\npath %2\r\njavac Hello.java\r\n%2/javac Hello\r\n")
                         .arg(f.src, f.dir.path()),
                     f.dir.path(), environmentWith("1", "1,1,1,1")));
    // A refused start leaves nothing running.
    QCOMPARE(spare.processId(), 0);
}

void TestConsoleSpare::spareConsoleWaitsHiddenUntilItsStart()
{
    Folders f;
    QVERIFY(f.make());
    // The file the Start message names. The spare already had the same text from kSpareScript when
    // it launched its viewer.
    const QString scriptFile = f.dir.filePath(QStringLiteral("jav.bat"));
    QVERIFY(writeFile(scriptFile, f.script(f.src).toUtf8()));
    FakeEditor editor;
    QVERIFY(editor.listen());

    QProcess console;
    QProcessEnvironment environment = environmentWith("1", "1,1,10,10");
    environment.insert(QString::fromLatin1(el::kServerVariable), editor.server.fullServerName());
    // The spare's number, 5 here, is what the console reports first as Spare{5}.
    environment.insert(QString::fromLatin1(ruko::consolevariables::kSpare), QStringLiteral("5"));
    environment.insert(QString::fromLatin1(ruko::consolevariables::kSpareScript), f.script(f.src));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(environment);
    console.setWorkingDirectory(f.dir.path());
    console.start(QStringLiteral(RUKO_CONSOLE_PROGRAM), {QStringLiteral("--spare")});
    QVERIFY(console.waitForStarted());
    QVERIFY(editor.accept());
    // The viewer starts before any Start arrives: its pid is read while the console is known only
    // by its spare number.
    QCOMPARE(editor.next(), el::ConsoleMessage(el::Spare{5}));
    const qint64 sparePid = readPid(f.src + QStringLiteral("/spare.pid"));
    QVERIFY(sparePid > 0);

    // Handed its start, it greets as that console and runs the script with the
    // variables the editor sets now.
    el::Start start{9,
                    {scriptFile},
                    f.dir.path(),
                    {{QStringLiteral("RUKOJAVA_EDITOR_SCALE"), QStringLiteral("1")},
                     {QStringLiteral("RUKOJAVA_EDITOR_FRAME"), QStringLiteral("3,4,50,60")},
                     {QStringLiteral("RUKOJAVA_CONSOLE_ID"), QStringLiteral("9")}}};
    // Start carries a new id, 9, and a new frame. The reply Hello{9} shows the console has taken
    // that id.
    editor.send(el::startLine(start));
    QCOMPARE(editor.next(), el::ConsoleMessage(el::Hello{9}));
    const QString viewerFile = f.src + QStringLiteral("/viewer.txt");
    // The fake writes both lines in one printf, so two newlines mean the file is complete.
    QVERIFY(QTest::qWaitFor([&] { return readBytes(viewerFile).count('\n') == 2; }, 30000));
    const QList<QByteArray> lines = readBytes(viewerFile).split('\n');
    QCOMPARE(lines.value(0), "viewer Hello.html frame=3,4,50,60");
    // The same process that was waiting as the spare showed the applet, with the frame from Start,
    // not the spare's 1,1,10,10.
    QCOMPARE(lines.value(1).toLongLong(), sparePid);

    // Now a console like any other: it closes when the editor asks.
    editor.send(el::closeLine());
    QVERIFY(console.waitForFinished(30000));
}

void TestConsoleSpare::spareConsoleGoesWithItsEditor()
{
    Folders f;
    QVERIFY(f.make());
    FakeEditor editor;
    QVERIFY(editor.listen());
    QProcess console;
    QProcessEnvironment environment = environmentWith("1", "1,1,10,10");
    environment.insert(QString::fromLatin1(el::kServerVariable), editor.server.fullServerName());
    // A different spare number from the previous test, so Spare{2} proves the value is read from
    // the environment.
    environment.insert(QString::fromLatin1(ruko::consolevariables::kSpare), QStringLiteral("2"));
    environment.insert(QString::fromLatin1(ruko::consolevariables::kSpareScript), f.script(f.src));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(environment);
    console.setWorkingDirectory(f.dir.path());
    console.start(QStringLiteral(RUKO_CONSOLE_PROGRAM), {QStringLiteral("--spare")});
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), el::ConsoleMessage(el::Spare{2}));
    const qint64 sparePid = readPid(f.src + QStringLiteral("/spare.pid"));
    QVERIFY(sparePid > 0);
    // The editor goes: the spare, never shown, ends, and its viewer with it.
    editor.peer->abort();
    QVERIFY(console.waitForFinished(30000));
    // A normal exit: the console ends on its own, not by crashing or being killed.
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(sparePid), 30000);
    // No viewer.txt means the waiting viewer never got as far as printing what it shows.
    QVERIFY(!QFileInfo::exists(f.src + QStringLiteral("/viewer.txt")));
}

QTEST_MAIN(TestConsoleSpare)
#include "tst_console_spare.moc"
