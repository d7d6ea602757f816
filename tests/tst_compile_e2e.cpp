// Compile and Run on this machine's real JDK, driven through the main window.
#include "app/form1.h"
#include "compile/javabuild.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "platform/programstarter.h"
#include "platform/qttextbox.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include <csignal>
#include <unistd.h>

using namespace ruko;
using namespace ruko::test;

namespace {

// Starts programs as children of the test, each in a process group of its own,
// so that the console and the viewer it starts can be ended afterwards.
class ChildStarter : public RecordingStarter
{
public:
    QString log;

    ~ChildStarter() override
    {
        for (auto &child : m_children) {
            const qint64 pid = child->processId();
            if (pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            child->waitForFinished(5000);
        }
    }

    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error) override
    {
        if (!RecordingStarter::start(program, arguments, workingFolder, environment, error))
            return false;
        auto child = std::make_unique<QProcess>();
        child->setProgram(program);
        child->setArguments(arguments);
        child->setWorkingDirectory(workingFolder);
        QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
        merged.insert(environment);
        child->setProcessEnvironment(merged);
        child->setStandardInputFile(QProcess::nullDevice());
        child->setStandardOutputFile(log, QIODevice::Append);
        child->setStandardErrorFile(log, QIODevice::Append);
        child->setChildProcessModifier([] { ::setpgid(0, 0); });
        child->start();
        if (!child->waitForStarted()) {
            *error = child->errorString();
            return false;
        }
        m_children.push_back(std::move(child));
        return true;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_children;
};

QString appletSource(const QString &marker)
{
    return QStringLiteral("import java.applet.Applet;\r\n"
                          "import java.awt.Graphics;\r\n"
                          "import java.io.FileWriter;\r\n"
                          "\r\n"
                          "public class Hello extends Applet {\r\n"
                          "\tpublic void init() {\r\n"
                          "\t\ttry (FileWriter w = new FileWriter(\"%1\")) {\r\n"
                          "\t\t\tw.write(\"init \" + getWidth() + \"x\" + getHeight());\r\n"
                          "\t\t} catch (Exception e) {\r\n"
                          "\t\t\tthrow new RuntimeException(e);\r\n"
                          "\t\t}\r\n"
                          "\t}\r\n"
                          "\tpublic void paint(Graphics g) {\r\n"
                          "\t\tg.drawString(\"こんにちは\", 20, 20);\r\n"
                          "\t}\r\n"
                          "}")
        .arg(marker);
}

} // namespace

class TstCompileE2e : public QObject
{
    Q_OBJECT
private slots:
    void compileAndRunAnApplet();
};

void TstCompileE2e::compileAndRunAnApplet()
{
    const JdkLocation jdk = findJdk();
    if (jdk.javacDir.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const QString console = QStringLiteral(RUKO_BUILD_DIR "/rukojava-console");
    const QString viewerDir = !jdk.viewerDir.isEmpty()
                                  ? jdk.viewerDir
                                  : bundledViewerFolder(QStringLiteral(RUKO_BUILD_DIR));
    // Both are built with the editor wherever a JDK is found.
    QVERIFY2(QFileInfo(console).isExecutable(), qPrintable(console));
    QVERIFY(!viewerDir.isEmpty());

    QTemporaryDir dir;
    const QString src = dir.filePath("My Applets");
    QVERIFY(QDir().mkpath(src));
    const QString marker = dir.filePath("marker.txt");
    ChildStarter starter;
    starter.log = dir.filePath("console.log");
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.starter = &starter;
    options.settingsDir = dir.filePath("ruko");
    Form1 form(options);
    form.javaBuild().setConsoleProgram(console);
    EditorState &st = form.state();
    st.jset = 1;
    st.jdir = jdk.javacDir;
    st.vset = 1;
    st.vdir = viewerDir.isEmpty() ? jdk.javacDir : viewerDir;
    st.aph = 200;
    st.apw = 300;

    // Write the applet, press Ctrl+C, and name the file in the Save dialog.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.text1().setText(appletSource(marker));
    dialogs.fileAnswers = {src + "/Hello.java"};
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(st.cmpd, quint8(1));
    QCOMPARE(starter.calls.size(), 1);
    QCOMPARE(starter.calls[0].folder, src);
    const QString script = scriptFilePath(options.settingsDir);
    QCOMPARE(starter.calls[0].arguments, QStringList{script});
    QCOMPARE(readBytes(src + "/Hello.html"),
             QByteArray(R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                        "\r\n"));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(src + "/Hello.class"), 120000);
    // The console goes on to the viewer, which starts the applet.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 120000);
    qInfo("%s", readBytes(marker).constData());

    // Run, with another document open, shows the same applet again.
    QVERIFY(QFile::remove(marker));
    dialogs.fileAnswers = {dir.filePath("Other.java")};
    form.action(QStringLiteral("fnew"))->trigger();
    form.action(QStringLiteral("IDSAVE"))->trigger();
    form.action(QStringLiteral("ext"))->trigger();
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(starter.calls.size(), 2);
    QCOMPARE(starter.calls[1].folder, src);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 120000);
}

QTEST_MAIN(TstCompileE2e)
#include "tst_compile_e2e.moc"
