// The console's javac line compiled by the editor's warm compiler against javac run
// cold, on this machine's real JDKs: the same bytes, status and class files.
#include "app/compileservice.h"
#include "childlocale.h"
#include "compile/javacoptions.h"
#include "compile/jdkfolder.h"
#include "editorlinkclient.h"
#include "fakes/jdkimage.h"
#include "platform/editorlinkserver.h"
#include "scriptrunner.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace ruko;
using namespace ruko::test;
using rukoconsole::ScriptRunner;

namespace {

// A second JDK, used only if its javac is executable: it adds a second set of rows and the "other"
// fallback case.
const QString kTemurin25 = QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
const QString kJapanese = QStringLiteral("ja_JP.UTF-8");

using Files = QMap<QString, QByteArray>;

// What a console showed for a script with one javac line, and what javac wrote.
struct Outcome
{
    // javac's output joined as it arrives; every other runner message is framed as "\n[kind]
    // text\n".
    QString transcript;
    // Class files by file name, read and then deleted after each compile.
    QMap<QString, QByteArray> classes;
};

// Needs the Applet API, so it fails on the JDK image built without it.
const char *const kApplet = "import java.applet.Applet;\n"
                            "import java.awt.Graphics;\n"
                            "\n"
                            "public class Hello extends Applet {\n"
                            "\tpublic void paint(Graphics g) {\n"
                            "\t\tg.drawString(\"こんにちは\", 20, 20);\n"
                            "\t}\n"
                            "}\n";

const char *const kProgram = "public class Prog {\n"
                             "\tpublic static void main(String[] args) {\n"
                             "\t\tSystem.out.println(\"hello \" + args.length);\n"
                             "\t}\n"
                             "}\n";

// Assigns a string to an int, so javac reports incompatible types.
const char *const kError = "public class Bad {\n"
                           "\tint x = \"a\";\n"
                           "}\n";

// Uses raw List types, giving the unchecked note by default and rawtypes warnings under
// -Xlint:all.
const char *const kRaw = "import java.util.*;\n"
                         "public class Raw {\n"
                         "\tList names = new ArrayList();\n"
                         "\tvoid add() { names.add(\"x\"); }\n"
                         "}\n";

// Encodes a source with a Japanese comment and string as Shift_JIS. It holds a type error, so
// javac echoes the source line, and the row checks that line came out decoded.
Files withShiftJis()
{
    QStringEncoder cp932("Shift_JIS");
    const QByteArray bytes = cp932.encode(QStringLiteral("public class Sjis {\n"
                                                         "\t// 日本語のコメント\n"
                                                         "\tint x = \"こんにちは\";\n"
                                                         "}\n"));
    return {{"Sjis.java", bytes}};
}

} // namespace

class TstCompileWarm : public QObject
{
    Q_OBJECT
private slots:
    // Skips the whole class when no JDK is found. It then starts the compile service from the
    // built jar and connects a console client to the server before any row runs.
    void initTestCase();
    void warmAgainstCold_data();
    void warmAgainstCold();
    void fallsBackToJavac_data();
    void fallsBackToJavac();

private:
    // Runs a three-line cd, path and javac script in folder and returns the transcript and class
    // files. With throughEditor the javac line is offered to the editor over the link.
    Outcome compile(const QString &home, const QString &folder, const QString &file,
                    const QProcessEnvironment &environment, bool throughEditor);
    QString image(); // the machine's JDK without the Applet API, or empty (skipped)

    QTemporaryDir m_dir;
    QString m_home;
    EditorLinkServer m_server;
    std::unique_ptr<CompileService> m_service;
    std::unique_ptr<rukoconsole::EditorLinkClient> m_client;
    // The answers the editor gave: with a status (compiled warm) or without.
    int m_warm = 0;
    int m_cold = 0;
    bool m_killNext = false; // the service is killed right after it is asked
    // Built at most once. After a failure, the reason is kept in m_imageProblem and the build is
    // not tried again.
    QString m_image;
    QString m_imageProblem;
};

void TstCompileWarm::initTestCase()
{
    // Empty when findJdk gives no usable folder, which skips every test.
    m_home = jdkHome(findJdk().javacDir);
    if (m_home.isEmpty())
        QSKIP("no JDK on this machine");
    const QString jar = QStringLiteral(RUKO_BUILD_DIR "/rukocompile.jar");
    QVERIFY2(QFileInfo(jar).isFile(), qPrintable(jar));
    m_service = std::make_unique<CompileService>(jar);
    // Each compile request is handed to the service. Its answer is counted as warm when it carries
    // a status and as cold otherwise, then passed back.
    m_server.onCompile = [this](const editorlink::Compile &request,
                                EditorLinkServer::CompileAnswer answer) {
        m_service->compile(request, [this, answer](const editorlink::Compiled &compiled) {
            // The conditional picks which counter to increment.
            ++(compiled.status ? m_warm : m_cold);
            answer(compiled);
        });
        // The kill comes only after the request is handed over, so the service dies mid-compile.
        // Clearing the flag limits it to one kill, and a process id of zero or less means no
        // process to kill.
        if (m_killNext && m_service->processId() > 0) {
            m_killNext = false;
            ::kill(pid_t(m_service->processId()), SIGKILL);
        }
    };
    QString error;
    QVERIFY2(m_server.listen(&error), qPrintable(error));
    m_client = std::make_unique<rukoconsole::EditorLinkClient>();
    m_client->connectTo(m_server.serverName(), 1);
    // Waits up to 30 seconds for the client to connect.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isConnected(), 30000);
}

QString TstCompileWarm::image()
{
    if (m_image.isEmpty() && m_imageProblem.isEmpty()) {
        const QString image = m_dir.filePath("jdk-without-applets");
        if (makeImageWithoutAppletApi(m_home, image, &m_imageProblem))
            m_image = image;
    }
    return m_image;
}

Outcome TstCompileWarm::compile(const QString &home, const QString &folder, const QString &file,
                                const QProcessEnvironment &environment, bool throughEditor)
{
    // CR LF line ends, as in the scripts the editor writes.
    const QString script = "cd " + folder + "\r\npath " + home + "/bin\r\njavac " + file + "\r\n";
    ScriptRunner runner(rukoconsole::interpretScript(script), folder, environment);
    // Without the link, the runner runs javac itself, which gives the cold result.
    if (throughEditor)
        runner.setEditorLink(m_client.get());
    Outcome outcome;
    connect(&runner, &ScriptRunner::message, this,
            [&outcome](ScriptRunner::Kind kind, const QString &text) {
                // javac's output may come in pieces; every other line is one message.
                if (kind == ScriptRunner::Kind::CompilerOutput)
                    outcome.transcript += text;
                else
                    outcome.transcript += QStringLiteral("\n[%1] %2\n").arg(int(kind)).arg(text);
            });
    bool finished = false;
    connect(&runner, &ScriptRunner::finished, this, [&finished] { finished = true; });
    runner.start();
    // QTRY_VERIFY returns from its function on failure, which compiles only where the function
    // returns void, so it is wrapped in a lambda here.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 180000); }();
    QDir dir(folder);
    // Class files are removed after reading, so the next compile in the same folder starts without
    // them and its output is its own.
    for (const QString &name : dir.entryList({"*.class"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            outcome.classes.insert(name, f.readAll());
        f.close();
        f.remove();
    }
    return outcome;
}

void TstCompileWarm::warmAgainstCold_data()
{
    QTest::addColumn<QString>("jdk"); // a home, or "image": without the Applet API
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("javac");     // the file on javac's line
    QTest::addColumn<QString>("options");   // JDK_JAVAC_OPTIONS
    QTest::addColumn<QString>("classPath"); // CLASSPATH, or empty for none
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("sign"); // in javac's cold output: the row tests what it says

    // Always the found JDK, plus the second one when installed; each row name is prefixed with the
    // JDK folder's name.
    QStringList homes{jdkHome(findJdk().javacDir)};
    if (QFileInfo(kTemurin25 + "/bin/javac").isExecutable())
        homes << kTemurin25;
    const QString utf8 = QStringLiteral("-encoding UTF-8");
    for (const QString &home : homes) {
        const QString jdk = QFileInfo(home).fileName() + ": ";
        // Returns the new row so the columns can be chained onto it.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(jdk + name));
        };
        row("clean applet") << home << Files{{"Hello.java", kApplet}} << "Hello.java" << utf8 << ""
                            << "C.UTF-8"
                            << "終了コード 0";
        row("program") << home << Files{{"Prog.java", kProgram}} << "Prog.java" << utf8 << ""
                       << "C.UTF-8"
                       << "終了コード 0";
        row("an error") << home << Files{{"Bad.java", kError}} << "Bad.java" << utf8 << ""
                        << "C.UTF-8"
                        << "incompatible types";
        row("errors in two files")
            << home
            << Files{{"Main.java", "public class Main {\n\tOther o = new Other(1);\n"
                                   "\tvoid f() { o.missing(); }\n}\n"},
                     {"Other.java", "class Other {\n\tString s = 1;\n\tvoid g() { h(); }\n}\n"}}
            << "Main.java" << utf8 << ""
            << "C.UTF-8"
            << "Other.java:2: error";
        row("unchecked note") << home << Files{{"Raw.java", kRaw}} << "Raw.java" << utf8 << ""
                              << "C.UTF-8"
                              << "uses unchecked or unsafe operations";
        row("-Xlint warnings") << home << Files{{"Raw.java", kRaw}} << "Raw.java"
                               << "-Xlint:all " + utf8 << ""
                               << "C.UTF-8"
                               << "warning: [rawtypes]";
        // CLASSPATH points to a folder that does not exist, yet Helper in the source folder must
        // still be found for exit code 0.
        row("the folder before CLASSPATH")
            << home
            << Files{{"User.java", "public class User { Helper h = new Helper(); }\n"},
                     {"Helper.java", "class Helper {}\n"}}
            << "User.java" << utf8 << m_dir.filePath("elsewhere") << "C.UTF-8"
            << "終了コード 0";
        // The options column holds only the bad option, so javac fails on it before compiling.
        row("a bad option") << home << Files{{"Prog.java", kProgram}} << "Prog.java"
                            << "-nosuchoption"
                            << ""
                            << "C.UTF-8"
                            << "-nosuchoption";
        // Compiled as windows-31j; the sign is the echoed source line in readable Japanese.
        row("Shift-JIS source") << home << withShiftJis() << "Sjis.java"
                                << "-encoding windows-31j"
                                << ""
                                << "C.UTF-8"
                                << "int x = \"こんにちは\";";
        row("Japanese messages") << home << Files{{"Bad.java", kError}} << "Bad.java" << utf8 << ""
                                 << kJapanese << "エラー";
    }
    // On the image without the Applet API, the cold output names java.applet.
    QTest::newRow("no Applet API") << "image" << Files{{"Hello.java", kApplet}} << "Hello.java"
                                   << "-encoding UTF-8"
                                   << ""
                                   << "C.UTF-8"
                                   << "java.applet";
    const QString jar = QStringLiteral(RUKO_BUILD_DIR "/applet-api.jar");
    // The options javacOptions builds for the project's own applet-api.jar make the same applet
    // compile cleanly on that image.
    QTest::newRow("our Applet API") << "image" << Files{{"Hello.java", kApplet}} << "Hello.java"
                                    << javacOptions(QString(), jar, "UTF-8") << ""
                                    << "C.UTF-8"
                                    << "終了コード 0";
}

void TstCompileWarm::warmAgainstCold()
{
    QFETCH(QString, jdk);
    QFETCH(Files, files);
    QFETCH(QString, javac);
    QFETCH(QString, options);
    QFETCH(QString, classPath);
    QFETCH(QString, locale);
    QFETCH(QString, sign);
    // The image is made lazily on first use; if it cannot be made, the row is skipped with the
    // reason.
    if (jdk == "image") {
        jdk = image();
        if (jdk.isEmpty())
            QSKIP(qPrintable(m_imageProblem));
    }
    // Rows whose locale is not installed are skipped.
    if (!rukoconsole::installedCodeset(locale))
        QSKIP(qPrintable(locale + " is not installed (scripts/install-deps makes it)"));

    // A folder per JDK: the service works in one folder and is started again for another.
    const QString folder = QDir::cleanPath(m_dir.filePath(QFileInfo(jdk).fileName()));
    QVERIFY(QDir().mkpath(folder));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(folder + "/" + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(it.value());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both are removed because the JVM announces them on stderr, and that notice would enter the
    // transcripts.
    environment.remove("JAVA_TOOL_OPTIONS");
    environment.remove("_JAVA_OPTIONS");
    // LC_ALL sets the language of javac's messages.
    environment.insert("LC_ALL", locale);
    environment.insert("JDK_JAVAC_OPTIONS", options);
    if (classPath.isEmpty())
        environment.remove("CLASSPATH");
    else
        environment.insert("CLASSPATH", classPath);

    // The cold run comes first, and its sign checks that the row produces what it claims before
    // warm is compared with it.
    const Outcome cold = compile(jdk, folder, javac, environment, false);
    QVERIFY2(cold.transcript.contains(sign), qPrintable(cold.transcript));
    // Asks the service to get ready for this JDK and folder.
    m_service->want(jdk, folder);
    // The first line in a new folder or locale may find the service starting: it is
    // compiled by javac then, and the next one warm.
    int warmBefore = m_warm;
    Outcome warm;
    // Up to three tries. warmBefore is reset before each, so the loop stops on the first warm
    // answer.
    for (int attempt = 0; attempt < 3 && m_warm == warmBefore; ++attempt) {
        QTRY_VERIFY_WITH_TIMEOUT(m_service->isReady(), 120000);
        warmBefore = m_warm;
        warm = compile(jdk, folder, javac, environment, true);
    }
    // The last try was the one compiled warm.
    QCOMPARE(m_warm, warmBefore + 1);
    // Warm output must match cold exactly, both in the text shown and in every class file's bytes.
    QCOMPARE(warm.transcript, cold.transcript);
    QCOMPARE(warm.classes, cold.classes);
    for (auto it = files.begin(); it != files.end(); ++it)
        QFile::remove(folder + "/" + it.key());
}

void TstCompileWarm::fallsBackToJavac_data()
{
    QTest::addColumn<QString>("service"); // what the editor has
    QTest::newRow("killed mid-compile") << "killed";
    QTest::newRow("none") << "none";
    QTest::newRow("for another JDK") << "other";
}

void TstCompileWarm::fallsBackToJavac()
{
    QFETCH(QString, service);
    // A folder of its own, apart from the per-JDK folders.
    const QString folder = QDir::cleanPath(m_dir.filePath("fallback"));
    QVERIFY(QDir().mkpath(folder));
    QFile source(folder + "/Bad.java");
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(kError);
    source.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("JDK_JAVAC_OPTIONS", "-encoding UTF-8");
    environment.remove("CLASSPATH");
    const Outcome cold = compile(m_home, folder, "Bad.java", environment, false);

    if (service == "none") {
        // An empty home leaves the editor with no usable service.
        m_service->want(QString(), folder);
    } else if (service == "other") {
        if (!QFileInfo(kTemurin25 + "/bin/java").isExecutable())
            QSKIP("a second JDK is not installed");
        // The service is ready, but for a JDK other than the one on the script's path line.
        m_service->want(kTemurin25, folder);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->isReady(), 120000);
    } else {
        m_service->want(m_home, folder);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->isReady(), 120000);
        // The next request reaches the service, which is then killed.
        m_killNext = true;
    }
    const int warmBefore = m_warm;
    const int coldBefore = m_cold;
    const Outcome through = compile(m_home, folder, "Bad.java", environment, true);
    // None of the three cases may produce a warm answer.
    QCOMPARE(m_warm, warmBefore);
    // Exactly one answer without status, after which the console compiled with javac itself.
    QCOMPARE(m_cold, coldBefore + 1);
    // The flag is cleared only when a kill was made, so in the killed case the service really died
    // mid-compile.
    QVERIFY(!m_killNext);
    // The fallback output is the same as a plain cold compile.
    QCOMPARE(through.transcript, cold.transcript);
}

QTEST_GUILESS_MAIN(TstCompileWarm)
#include "tst_compile_warm.moc"
