/*
 * Tests how the editor finds a JDK and fits javac to it. It covers finding the JDK home from a
 * chosen bin folder, reading the major version from the release file, asking a JDK whether it has
 * the Applet API, and building the javac options for the compile and for the text checked as it is
 * typed. FakeProbe answers that question without running java: it records each question and
 * answers it through a timer, never, or when the test calls a kept callback, so the tests can see
 * what waits for the answer. Most Editor tests build a JDK folder with makeJdk and a viewer folder
 * with makeViewerJars. They then run compile and check what the editor's RecordingStarter was
 * given.
 */
#include "app/liveerrors.h"
#include "fakes/compilesupport.h"

using namespace ruko;
using namespace ruko::test;

namespace {

// The answers of a probe as numbers: 1 has the Applet API, 0 has not, -1 cannot tell.
int apiNumber(AppletApi api)
{
    // Any value other than Present or Absent gives -1, so the int columns of the data tables can
    // be compared with a check's answer directly.
    return api == AppletApi::Present ? 1 : api == AppletApi::Absent ? 0 : -1;
}

// Answers the question about the Applet API as told, after a while, without java.
struct FakeProbe
{
    // A value below -1 makes the probe return before any timer is set, so done is not called by
    // the probe itself.
    static constexpr int kNever = -2;  // never answers
    // With kManual, done is kept in pending and nothing else happens; the test answers later by
    // calling the kept callback, as newestWaitingStartWins does.
    static constexpr int kManual = -3; // answers when the test calls `pending`
    int answer = 1;                    // 1 has it, 0 has not, -1 cannot tell
    // Delay of the answering timer, in milliseconds; even 0 answers only on a later turn of the
    // event loop, never inside the call that asked.
    int millis = 0;
    // Each question as "java jar", in the order asked; tests count its entries to see how often
    // the JDK was probed.
    QStringList asked;
    QList<AppletApiDone> pending;

    // The returned lambda captures this, so the FakeProbe must outlive the check or editor that
    // holds the probe.
    AppletApiProbe probe()
    {
        return
            [this](const QString &java, const QString &jar, QObject *context, AppletApiDone done) {
                asked << java + " " + jar;
                // kManual is kept here and then also ends at the next check, because it is below
                // -1.
                if (answer == kManual)
                    pending << done;
                if (answer < -1)
                    return;
                // Trace: answer -1 gives nullopt, 0 gives false, 1 gives true, the three answers
                // an AppletApiDone takes.
                const std::optional<bool> has =
                    answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
                // The timer is bound to context: if context is destroyed before it fires, Qt drops
                // the call and done never runs.
                QTimer::singleShot(millis, context, [done, has] { done(has); });
            };
    }
};

// The bundled viewer's jars, as far as the editor looks at them.
QString makeViewerJars(const QString &folder)
{
    // QVERIFY returns from the function it is in when it fails, so it sits in a void lambda; this
    // function itself returns a QString.
    [&] {
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + "/applet-api.jar", "PK");
        writeBytes(folder + "/rukoviewer.jar", "PK");
    }();
    // The folder is returned so callers can create it and pass its path in one expression.
    return folder;
}

} // namespace

// Each slot is a Qt Test case; a slot with a matching _data slot runs once per row of that table.
class TstCompileJdk : public QObject
{
    Q_OBJECT
private slots:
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
    void checkJavacOptions_data();
    void checkJavacOptions();
    void compilePassesTheJdk_data();
    void compilePassesTheJdk();
    void startWaitsForTheAnswer_data();
    void startWaitsForTheAnswer();
    void newestWaitingStartWins();
    void checksAgainOnceTheApiIsKnown();
    void realJdk17HasTheApi();
};

void TstCompileJdk::jdkHome_data()
{
    // Rows hold relative paths so they do not depend on where QTemporaryDir lands; jdkHome puts
    // the canonical root in front.
    QTest::addColumn<QString>("jdir");     // under the temporary folder
    QTest::addColumn<QString>("expected"); // under it too; empty: no JDK
    QTest::newRow("a JDK's bin") << "jdk/bin"
                                 << "jdk";
    QTest::newRow("closing slash") << "jdk/bin/"
                                   << "jdk";
    // usr/bin holds only a symbolic link to jdk/bin/javac, so this row expects the link to be
    // followed back to the jdk folder.
    QTest::newRow("javac linked into a JDK") << "usr/bin"
                                             << "jdk";
    QTest::newRow("not a bin folder") << "jdk/lib"
                                      << "";
    // jre/bin holds a javac script but nothing makes it a JDK, so no home is expected.
    QTest::newRow("bin without java") << "jre/bin"
                                      << "";
    QTest::newRow("no such folder") << "gone/bin"
                                    << "";
    // An empty row passes a null QString, not the bare root folder.
    QTest::newRow("nothing chosen") << ""
                                    << "";
}

void TstCompileJdk::jdkHome()
{
    QFETCH(QString, jdir);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // canonicalFilePath resolves links in the temporary path, so the expected home can be compared
    // with a result that follows links.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    makeJdk(root + "/jdk");
    writeProgram(root + "/jre/bin/javac", "#!/bin/sh\n");
    QVERIFY(QDir().mkpath(root + "/usr/bin"));
    // On Unix, QFile::link makes a symbolic link, the case the "javac linked into a JDK" row
    // needs.
    QVERIFY(QFile::link(root + "/jdk/bin/javac", root + "/usr/bin/javac"));
    QVERIFY(QDir().mkpath(root + "/jdk/lib"));
    QCOMPARE(ruko::jdkHome(jdir.isEmpty() ? QString() : root + "/" + jdir),
             expected.isEmpty() ? QString() : root + "/" + expected);
}

void TstCompileJdk::releaseMajor_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("major");
    QTest::newRow("JDK 17") << QByteArray("IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\n")
                            << 17;
    // The old 1.x form gives its second number: "1.8.0_392" reads as 8.
    QTest::newRow("JDK 8") << QByteArray("JAVA_VERSION=\"1.8.0_392\"\n") << 8;
    QTest::newRow("JDK 26") << QByteArray("JAVA_VERSION=\"26\"\nMODULES=\"java.base\"\n") << 26;
    // A suffix such as -ea after the number is ignored.
    QTest::newRow("early access") << QByteArray("JAVA_VERSION=\"27-ea\"") << 27;
    // Without quotes and with a CRLF line end, the value still reads.
    QTest::newRow("no quotes") << QByteArray("JAVA_VERSION=21.0.2\r\n") << 21;
    // JAVA_RUNTIME_VERSION also ends in "JAVA_VERSION=", so only the exact key may count; 25 from
    // the second line is expected, not 26.
    QTest::newRow("runtime version is not it")
        << QByteArray("JAVA_RUNTIME_VERSION=\"26+35\"\nJAVA_VERSION=\"25.0.3\"\n") << 25;
    // 0 stands for no version found, both for a file without the key and for no bytes at all.
    QTest::newRow("none") << QByteArray("OS_NAME=\"Linux\"\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TstCompileJdk::releaseMajor()
{
    QFETCH(QByteArray, release);
    QFETCH(int, major);
    QCOMPARE(ruko::releaseMajor(release), major);
}

void TstCompileJdk::appletApiDecision_data()
{
    QTest::addColumn<QByteArray>("release"); // empty: no release file
    QTest::addColumn<bool>("modules");
    QTest::addColumn<int>("answer"); // what the probe says: 1 has it, 0 has not, -1 cannot tell
    QTest::addColumn<int>("known");  // the answer then: the same, -1 for none
    QTest::addColumn<bool>("probed");
    // From version 26 the release file decides alone: the probe would answer 1, yet 0 is known and
    // no probe runs.
    QTest::newRow("JDK 26: the release file says")
        << QByteArray("JAVA_VERSION=\"26\"") << true << 1 << 0 << false;
    QTest::newRow("JDK 27") << QByteArray("JAVA_VERSION=\"27-ea\"") << true << 1 << 0 << false;
    // A JDK without the modules image, such as 8, is known to have the API without a probe.
    QTest::newRow("JDK 8: no modules")
        << QByteArray("JAVA_VERSION=\"1.8.0_392\"") << false << 0 << 1 << false;
    QTest::newRow("JDK 17 with its API")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << true << 1 << 1 << true;
    // Same release as the row before; only the probe's answer tells the two apart.
    QTest::newRow("image of JDK 17 without it")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << true << 0 << 0 << true;
    // Without a release file there is no version, so the decision falls to the probe.
    QTest::newRow("no release file") << QByteArray() << true << 0 << 0 << true;
    // A -1 answer is not kept, so known stays -1 after the probe ends.
    QTest::newRow("the probe cannot tell")
        << QByteArray("JAVA_VERSION=\"21\"") << true << -1 << -1 << true;
}

void TstCompileJdk::appletApiDecision()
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
    AppletApiCheck check(fake.probe());
    QSignalSpy ended(&check, &AppletApiCheck::probeEnded);
    check.ask(home, jar);
    // The question goes to the JDK's bin/java with the viewer jar, and it is sent inside ask,
    // before ask returns.
    QCOMPARE(fake.asked, probed ? QStringList{home + "/bin/java " + jar} : QStringList());
    // The answer comes later, on the event loop.
    QCOMPARE(check.asking(home), probed);
    // While the probe runs, known is -1, even for rows whose answer will then be kept.
    QCOMPARE(apiNumber(check.known(home)), probed ? -1 : known);
    // QTRY_COMPARE turns the event loop while it waits, which lets the fake's timer fire.
    QTRY_COMPARE(ended.size(), probed ? 1 : 0);
    QVERIFY(!check.asking(home));
    QCOMPARE(apiNumber(check.known(home)), known);

    // Only a definite answer is kept: asked again, only a JDK without one is probed.
    check.ask(home, jar);
    // Trace: a probed row with a kept answer still has 1 question in all; one with -1 has 2; a row
    // decided without a probe has 0.
    QCOMPARE(fake.asked.size(), !probed ? 0 : known < 0 ? 2 : 1);
    // Rows decided by the release file alone skip this part.
    if (probed && known >= 0) {
        // A JDK updated in place is asked again, without waiting for a question.
        fake.answer = 1 - known;
        // Writing lib/modules changes the image; the test expects known to drop to -1 at once and
        // a new probe to start before ask is called.
        writeBytes(home + "/lib/modules", "a larger jimage");
        QCOMPARE(apiNumber(check.known(home)), -1);
        // The second probeEnded comes from the probe started by the change, with no ask in
        // between.
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(apiNumber(check.known(home)), 1 - known);
    }
}

void TstCompileJdk::appletApiProbe_data()
{
    QTest::addColumn<int>("exitCode"); // -1: no java; -2: java that does not answer
    QTest::addColumn<int>("expected"); // 1 has it, 0 has not, -1 cannot tell
    QTest::newRow("has it") << 0 << 1;
    QTest::newRow("has none") << 3 << 0;
    // Only exit codes 0 and 3 give a definite answer in these rows; 4 and 1 both give -1.
    QTest::newRow("no java.desktop to patch") << 4 << -1;
    QTest::newRow("java failed") << 1 << -1;
    QTest::newRow("no java") << -1 << -1;
    QTest::newRow("nobody waits any more") << -2 << -1;
}

void TstCompileJdk::appletApiProbe()
{
    QFETCH(int, exitCode);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString java = dir.filePath("bin/java");
    const QString calls = dir.filePath("calls");
    const QString pid = dir.filePath("pid");
    // This java writes its arguments to calls and exits with the row's code.
    if (exitCode >= 0)
        writeProgram(java, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\nexit %2\n")
                               .arg(calls)
                               .arg(exitCode)
                               .toUtf8());
    // This java writes its pid to a temporary file and renames it, so the file never appears half
    // written, then becomes sleep 60 under that same pid through exec.
    if (exitCode == -2)
        writeProgram(java, QStringLiteral("#!/bin/sh\necho $$ > '%1.tmp'\nmv '%1.tmp' '%1'\n"
                                          "exec sleep 60\n")
                               .arg(pid)
                               .toUtf8());
    // context bounds the probe's life: destroying it is expected to end the process and drop the
    // callback.
    auto context = std::make_unique<QObject>();
    // The outer optional tells whether done was called; the inner one is the answer, with nullopt
    // for "cannot tell".
    std::optional<std::optional<bool>> result;
    startAppletApiProbe(java, "/opt/ruko/rukoviewer.jar", context.get(),
                        [&](std::optional<bool> has) { result = has; });
    if (exitCode == -2) {
        // The one who asked is gone: java is ended, and nobody is called.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pid), 30000);
        // On Linux, /proc/<pid> exists while that process is alive.
        const QString proc = "/proc/" + QString::fromLatin1(readBytes(pid).trimmed());
        QVERIFY(QFileInfo::exists(proc));
        context.reset();
        // This is checked right after reset, with no turn of the event loop, so the process has to
        // be ended during destruction itself.
        QVERIFY(!QFileInfo::exists(proc));
        // One turn of the event loop lets any queued call run; none may reach done.
        QCoreApplication::processEvents();
        QVERIFY(!result);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    // A nullopt answer maps to -1, the value the data table uses for "cannot tell".
    QCOMPARE(*result ? int(**result) : -1, expected);
    // The probe runs the viewer's main class from the jar with --has-applet-api, and nothing else
    // on the command line.
    if (exitCode >= 0)
        QCOMPARE(readBytes(calls),
                 "-cp /opt/ruko/rukoviewer.jar rukoviewer.Main --has-applet-api\n");
}

void TstCompileJdk::javacOptions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("jar"); // empty: the JDK has its own Applet API
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("expected");
    // Comes after each --patch-module; --add-exports makes java.applet in java.desktop visible to
    // code in the unnamed module.
    const QString ours = "--add-exports java.desktop/java.applet=ALL-UNNAMED";
    // Order of the result: the user's options, then --patch-module, then ours, then -encoding.
    QTest::newRow("no options of the user's")
        << ""
        << "/usr/share/rukojava/appletviewer/applet-api.jar"
        << "UTF-8"
        << "--patch-module java.desktop=/usr/share/rukojava/appletviewer/applet-api.jar " + ours +
               " -encoding UTF-8";
    // The user's -encoding wins: the editor's encoding is left out rather than added a second
    // time.
    QTest::newRow("after the user's own, who name the encoding")
        << "-Xlint:all -encoding UTF-8"
        << "/opt/applet-api.jar"
        << "windows-31j"
        << "-Xlint:all -encoding UTF-8 --patch-module java.desktop=/opt/applet-api.jar " + ours;
    // Blank user options add nothing, not even a space, and an empty encoding adds no -encoding.
    QTest::newRow("blank user options")
        << "  "
        << "/opt/applet-api.jar"
        << ""
        << "--patch-module java.desktop=/opt/applet-api.jar " + ours;
    // A space in the path puts the whole "java.desktop=..." word in double quotes.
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
    // A double quote inside the path closes the quoted part, goes in single quotes on its own, and
    // the double quotes open again.
    QTest::newRow("a double quote")
        << ""
        << "/home/a\"b/applet-api.jar"
        << ""
        << "--patch-module \"java.desktop=/home/a\"'\"'\"b/applet-api.jar\" " + ours;
    // An empty jar adds neither --patch-module nor our export, only the encoding.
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
    // Quotes around the words still count as the user naming -encoding.
    QTest::newRow("the user's own encoding, quoted") << "-g '-encoding' \"EUC-JP\""
                                                     << ""
                                                     << "windows-31j"
                                                     << "-g '-encoding' \"EUC-JP\"";
    // -Aencoding=x is not the -encoding option, so the editor's encoding is still added.
    QTest::newRow("another option that says encoding") << "-Aencoding=x"
                                                       << ""
                                                       << "UTF-8"
                                                       << "-Aencoding=x -encoding UTF-8";
    // Inside one quoted word, -encoding is not a word of its own and does not count.
    QTest::newRow("-encoding inside a quoted word") << "\"-Ax= -encoding\""
                                                    << ""
                                                    << "UTF-8"
                                                    << "\"-Ax= -encoding\" -encoding UTF-8";
}

void TstCompileJdk::javacOptions()
{
    QFETCH(QString, user);
    QFETCH(QString, jar);
    QFETCH(QString, encoding);
    QFETCH(QString, expected);
    QCOMPARE(ruko::javacOptions(user, jar, encoding), expected);
}

void TstCompileJdk::checkJavacOptions_data()
{
    QTest::addColumn<bool>("readsOptions"); // JDK 9 and later
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("classPath"); // the user's CLASSPATH
    QTest::addColumn<QStringList>("expected");
    // "-g" stands for the user's options and UTF-8 for the encoding; checkJavacOptions passes both
    // in every row.
    const QStringList encoding{"-g", "-encoding", "UTF-8"};
    // With a folder, the class path and the source path both start at it.
    QTest::newRow("no CLASSPATH: the folder, as . for javac")
        << true << "/w"
        << "" << encoding + QStringList{"-classpath", "/w", "-sourcepath", "/w"};
    QTest::newRow("a CLASSPATH, after the folder")
        << true << "/w"
        << "/lib/a.jar:/lib/b"
        << encoding + QStringList{"-classpath", "/w:/lib/a.jar:/lib/b", "-sourcepath", "/w"};
    // A leading . becomes the folder and is not listed twice.
    QTest::newRow("its . in front becomes the folder")
        << true << "/w"
        << ".:/lib/a.jar"
        << encoding + QStringList{"-classpath", "/w:/lib/a.jar", "-sourcepath", "/w"};
    // Trace: lib/c.jar becomes /w/lib/c.jar, the empty entry becomes /w, and .. becomes /.
    QTest::newRow("relative entries read from the folder")
        << true << "/w"
        << "/lib/a.jar:lib/c.jar::.."
        << encoding +
               QStringList{"-classpath", "/w:/lib/a.jar:/w/lib/c.jar:/w:/", "-sourcepath", "/w"};
    // For JDK 8 the user's -g is dropped; only the encoding from the javac line and the paths
    // remain.
    QTest::newRow("JDK 8: the javac line's encoding alone")
        << false << "/w"
        << "" << QStringList{"-encoding", "UTF-8", "-classpath", "/w", "-sourcepath", "/w"};
    // Without a folder, no paths are added.
    QTest::newRow("no folder, no CLASSPATH") << true << ""
                                             << "" << encoding;
    // Without a folder, the CLASSPATH is passed as written, . included, and no -sourcepath is
    // added.
    QTest::newRow("no folder, a CLASSPATH")
        << true << ""
        << ".:/lib/a.jar" << encoding + QStringList{"-classpath", ".:/lib/a.jar"};
}

void TstCompileJdk::checkJavacOptions()
{
    QFETCH(bool, readsOptions);
    QFETCH(QString, folder);
    QFETCH(QString, classPath);
    QFETCH(QStringList, expected);
    QCOMPARE(
        ruko::checkJavacOptions("-g", QString(), "UTF-8", readsOptions, folder, classPath, u':'),
        expected);
}

void TstCompileJdk::compilePassesTheJdk_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<bool>("jars");           // the viewer's folder holds its jars
    QTest::addColumn<QString>("userOptions"); // JDK_JAVAC_OPTIONS of the editor's own
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("javacOptions");
    // %1 is filled in with the viewer folder in the test, where the temporary path is known.
    const QString ours = "--patch-module java.desktop=%1/applet-api.jar --add-exports "
                         "java.desktop/java.applet=ALL-UNNAMED";
    const QByteArray plain = "class A extends Applet {}\r\n";
    // "あ" in Shift-JIS: no UTF-8, so the document is read as Shift-JIS.
    const QByteArray shiftJis = "class A extends Applet { String s = \"\x82\xa0\"; }\r\n";
    QTest::newRow("JDK 26") << QByteArray("JAVA_VERSION=\"26\"") << true << "" << plain
                            << ours + " -encoding UTF-8";
    QTest::newRow("JDK 26, the user's options first")
        << QByteArray("JAVA_VERSION=\"26\"") << true << "-g" << plain
        << "-g " + ours + " -encoding UTF-8";
    // Without the jars in the viewer folder, nothing is patched and only the encoding is given.
    QTest::newRow("JDK 26 without our jar")
        << QByteArray("JAVA_VERSION=\"26\"") << false << "" << plain << "-encoding UTF-8";
    // JDK 8 gets none of the Applet API options, only the user's options and the encoding.
    QTest::newRow("JDK 8 keeps its own")
        << QByteArray("JAVA_VERSION=\"1.8.0\"") << true << "-g" << plain << "-g -encoding UTF-8";
    // The Shift-JIS source gives -encoding windows-31j in place of UTF-8.
    QTest::newRow("Shift-JIS on JDK 26") << QByteArray("JAVA_VERSION=\"26\"") << true << ""
                                         << shiftJis << ours + " -encoding windows-31j";
    // The user's own -encoding wins over the one read from the source.
    QTest::newRow("Shift-JIS, the user's own encoding")
        << QByteArray("JAVA_VERSION=\"1.8.0\"") << true << "-encoding EUC-JP" << shiftJis
        << "-encoding EUC-JP";
}

void TstCompileJdk::compilePassesTheJdk()
{
    QFETCH(QByteArray, release);
    QFETCH(bool, jars);
    QFETCH(QString, userOptions);
    QFETCH(QByteArray, source);
    QFETCH(QString, javacOptions);
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    makeJdk(home, release, false);
    const QString viewer = dir.filePath("viewer");
    QVERIFY(QDir().mkpath(viewer));
    if (jars)
        makeViewerJars(viewer);
    // The variable is saved before the editor reads it and put back before any check, so a failing
    // check, which returns early, cannot leave it changed.
    const bool hadOptions = qEnvironmentVariableIsSet("JDK_JAVAC_OPTIONS");
    const QByteArray oldOptions = qgetenv("JDK_JAVAC_OPTIONS");
    qputenv("JDK_JAVAC_OPTIONS", userOptions.toUtf8());
    Editor e(dir.filePath("ruko"));
    e.st().jset = 1;
    e.st().jdir = home + "/bin";
    e.st().vset = 1;
    e.st().vdir = viewer;
    // The source is opened with the row's bytes, so the encoding comes from them.
    e.open(dir.filePath("A.java"), source);
    e.compile();
    // The text checked as it is typed gets what javac gets from the compile: the
    // environment's options, or for JDK 8 those on the script's javac line.
    const QString folder = QFileInfo(dir.filePath("A.java")).absolutePath();
    const QStringList checkOptions = e.form->javaBuild().checkOptions(folder);
    // The fourth script line is taken as the javac line and split at spaces.
    const QStringList javacLine = e.scriptLines().value(3).split(u' ');
    // runapplet makes the second start, the "Run" half of the loop below.
    e.runapplet();
    if (hadOptions)
        qputenv("JDK_JAVAC_OPTIONS", oldOptions);
    else
        qunsetenv("JDK_JAVAC_OPTIONS");
    // If a message was shown, QVERIFY2 prints the first one's text.
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    // Compile and Run alike: the viewer runs on the chosen JDK.
    QCOMPARE(e.starter.calls.size(), 2);
    for (const RecordingStarter::Call &call : e.starter.calls) {
        QCOMPARE(call.environment.value("JAVA_HOME"), home);
        QCOMPARE(call.environment.value("JDK_JAVAC_OPTIONS", "<none>"),
                 javacOptions.contains("%1") ? javacOptions.arg(viewer) : javacOptions);
        // The page is written in the system's code page, whatever the source's.
        QCOMPARE(call.environment.value("RUKOJAVA_PAGE_ENCODING"), QStringLiteral("UTF-8"));
    }
    // For JDK 8 the words between javac and the file name are taken; otherwise the options given
    // through the environment, split into words.
    const QStringList given =
        release.contains("1.8")
            ? javacLine.mid(1, javacLine.size() - 2) // between javac and the file
            : javacOptionWords(e.starter.calls.first().environment.value("JDK_JAVAC_OPTIONS"));
    // The typed-text check adds the source's folder as both class path and source path.
    const QStringList expected = given + QStringList{"-classpath", folder, "-sourcepath", folder};
    QCOMPARE(checkOptions, expected);
}

void TstCompileJdk::startWaitsForTheAnswer_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("answer"); // the probe's: 1 has it, 0 has not, -1 cannot tell, -2 none
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("ours");        // our Applet API options are given
    QTest::addColumn<bool>("probesAgain"); // the next compile asks again
    // JDK 26 is decided by its release file, so nothing is asked and the start is not delayed.
    QTest::newRow("JDK 26: no probe")
        << QByteArray("JAVA_VERSION=\"26\"") << 1 << false << true << false;
    QTest::newRow("JDK 17 without the API")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << 0 << true << true << false;
    QTest::newRow("JDK 17 with it")
        << QByteArray("JAVA_VERSION=\"17.0.15\"") << 1 << true << false << false;
    QTest::newRow("the probe cannot tell")
        << QByteArray("JAVA_VERSION=\"21\"") << -1 << true << false << true;
    // kNever: the probe never answers, and the start goes ahead only after the limit given to
    // setAppletApiProbe, with nothing kept.
    QTest::newRow("no answer in time")
        << QByteArray("JAVA_VERSION=\"21\"") << int(FakeProbe::kNever) << true << false << true;
}

void TstCompileJdk::startWaitsForTheAnswer()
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
    // Answers come after 200 ms, within the 1000 ms limit set next, so every waiting row but
    // kNever is answered in time.
    fake.millis = 200;
    e.form->javaBuild().setAppletApiProbe(fake.probe(), 1000);
    e.st().jset = 1;
    e.st().jdir = home + "/bin";
    e.st().vset = 1;
    e.st().vdir = viewer;
    e.open(dir.filePath("A.java"));
    // Removing the script shows that compile writes it again at once, even when the start waits.
    QFile::remove(e.script());
    // A 20 ms timer records whether the event loop turned while nothing had started yet, proof
    // that the editor did not block.
    bool tickedWhileWaiting = false;
    QTimer tick;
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
    // Only a JDK known to lack the API gets our patch; one that cannot tell or never answers
    // compiles without it.
    QCOMPARE(options.contains("--patch-module java.desktop=" + viewer + "/applet-api.jar"), ours);
    QVERIFY2(options.endsWith("-encoding UTF-8"), qPrintable(options));

    // The next compile: a kept answer starts at once; without one the JDK is asked again.
    e.compile();
    // Trace: "cannot tell" has 1 question, then 1 more; "JDK 17 with it" has 1, then none; JDK 26
    // has 0 and 0.
    QCOMPARE(fake.asked.size(), int(waits) + int(probesAgain));
    // When the JDK is asked again, the second start waits, so it is not there yet.
    QCOMPARE(e.starter.calls.size(), probesAgain ? 1 : 2);
    QTRY_COMPARE(e.starter.calls.size(), 2);
    // Only rows whose probed answer was kept test a change to the image.
    if (waits && !probesAgain) {
        // A JDK updated in place is asked again.
        writeBytes(home + "/lib/modules", "a larger jimage");
        e.compile();
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(e.starter.calls.size(), 2);
        QTRY_COMPARE(e.starter.calls.size(), 3);
    }
}

void TstCompileJdk::newestWaitingStartWins()
{
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    makeJdk(home, "JAVA_VERSION=\"17.0.15\"", true);
    Editor e(dir.filePath("ruko"));
    FakeProbe fake;
    fake.answer = FakeProbe::kManual;
    e.form->javaBuild().setAppletApiProbe(fake.probe());
    e.st().jset = e.st().vset = 1;
    e.st().jdir = home + "/bin";
    e.st().vdir = makeViewerJars(dir.filePath("viewer"));
    // Two compiles in different folders, the second while the first still waits for the manual
    // answer.
    for (const char *folder : {"first", "second"}) {
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
        e.open(dir.filePath(QString::fromLatin1(folder) + "/A.java"));
        e.compile();
    }
    QVERIFY(e.form->javaBuild().startWaiting());
    // The second compile joins the question already asked rather than asking again.
    QCOMPARE(fake.asked.size(), 1); // one question for the JDK
    QCOMPARE(e.starter.calls.size(), 0);
    // The kept callback answers false, "has not", and the waiting start runs at once, inside that
    // call.
    fake.pending.takeFirst()(false);
    QCOMPARE(e.starter.calls.size(), 1);
    // Only the newest folder is started; the first waiting start is dropped, not run late.
    QCOMPARE(e.starter.calls[0].folder, dir.filePath("second"));
    QVERIFY(!e.form->javaBuild().startWaiting());

    // A closing editor starts nothing that still waits.
    writeBytes(home + "/lib/modules", "a larger jimage");
    e.compile();
    QVERIFY(e.form->javaBuild().startWaiting());
    QVERIFY(e.form->close());
    // The answer after close starts nothing, so the count stays at 1.
    fake.pending.takeFirst()(false);
    QCOMPARE(e.starter.calls.size(), 1);
}

void TstCompileJdk::checksAgainOnceTheApiIsKnown()
{
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + "/jdk";
    makeJdk(home, "JAVA_VERSION=\"17.0.15\"", true);
    Editor e(dir.filePath("ruko"));
    FakeProbe fake;
    fake.answer = FakeProbe::kManual;
    e.form->javaBuild().setAppletApiProbe(fake.probe());
    QList<QStringList> checked;
    // The checker records the options and answers at once with no findings, so each check is
    // counted as it happens.
    e.form->liveErrors().setChecker([&checked](const CompileService::CheckRequest &request,
                                               CompileService::CheckAnswer answer) {
        checked.append(request.options);
        answer(QList<CompileService::Finding>{});
    });
    e.st().jset = e.st().vset = 1;
    e.st().jdir = home + "/bin";
    const QString viewer = makeViewerJars(dir.filePath("viewer"));
    e.st().vdir = viewer;
    e.open(dir.filePath("A.java"));
    // askAboutJdk sends the question with no compile, and kManual keeps it open.
    e.form->javaBuild().askAboutJdk();
    QCOMPARE(fake.asked.size(), 1);
    // Before the answer the text is checked as a JDK with the Applet API compiles it;
    // the answer that it has none checks it again with ours.
    e.form->liveErrors().checkNow();
    QVERIFY(!checked.isEmpty());
    QVERIFY(!checked.last().join(u' ').contains("--patch-module"));
    const qsizetype before = checked.size();
    // The answer false is expected to start exactly one new check, with our patch.
    fake.pending.takeFirst()(false);
    QCOMPARE(checked.size(), before + 1);
    QVERIFY2(checked.last().join(u' ').contains("--patch-module java.desktop=" + viewer +
                                                "/applet-api.jar"),
             qPrintable(checked.last().join(u' ')));
}

void TstCompileJdk::realJdk17HasTheApi()
{
    const QString home = "/usr/lib/jvm/java-17-openjdk-amd64";
    // RUKO_BUILD_DIR is the build folder, where rukoviewer.jar is expected.
    const QString jars = RUKO_BUILD_DIR;
    if (!QFileInfo(home + "/bin/java").isExecutable())
        QSKIP("JDK 17 is not at /usr/lib/jvm/java-17-openjdk-amd64");
    if (!QFileInfo(jars + "/rukoviewer.jar").isFile())
        QSKIP("rukoviewer.jar was not built");
    // With no probe given, the check runs the JDK's real java.
    AppletApiCheck check;
    QCOMPARE(check.known(home), AppletApi::Unknown);
    check.ask(home, jars + "/rukoviewer.jar");
    QVERIFY(check.asking(home));
    QTRY_VERIFY_WITH_TIMEOUT(!check.asking(home), 15000);
    // A JDK 17 with the usual modules image is expected to have the API.
    QCOMPARE(check.known(home), AppletApi::Present);

    // A compile with it: no options but the encoding.
    QTemporaryDir dir;
    // The editor keeps its own check, separate from the one above, so this start may wait for a
    // real probe of its own.
    Editor e(dir.filePath("ruko"));
    e.st().jset = e.st().vset = 1;
    e.st().jdir = home + "/bin";
    e.st().vdir = jars;
    e.open(dir.filePath("A.java"));
    e.compile();
    QTRY_COMPARE_WITH_TIMEOUT(e.starter.calls.size(), 1, 15000);
    QCOMPARE(e.starter.calls[0].environment.value("JAVA_HOME"), home);
    // The JDK has the API, so nothing is patched and only -encoding is given.
    QCOMPARE(e.starter.calls[0].environment.value("JDK_JAVAC_OPTIONS"),
             QStringLiteral("-encoding UTF-8"));
}

QTEST_MAIN(TstCompileJdk)
#include "tst_compile_jdk.moc"
