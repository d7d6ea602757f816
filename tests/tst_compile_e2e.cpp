// Compile and Run on this machine's real JDK, driven through the main window.
#include "app/form1.h"
#include "app/statusbar1.h"
#include "compile/javabuild.h"
#include "fakes/recordingstarter.h"
#include "fakes/support.h"
#include "platform/programstarter.h"
#include "platform/qttextbox.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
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
    // Set on top of what the editor gives.
    QProcessEnvironment extra;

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
        merged.insert(extra);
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

    bool running(int index) const { return m_children.at(index)->state() != QProcess::NotRunning; }

    // Whether the program started as `index` has a child process now.
    bool hasChildren(int index) const
    {
        const QByteArray parent = QByteArray::number(m_children.at(index)->processId());
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so read after ')'.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == parent)
                return true;
        }
        return false;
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

// An applet with two compile errors and no warning: line 7, and line 8 at the string.
const QString kBrokenApplet = QStringLiteral("import java.applet.Applet;\r\n"
                                             "import java.awt.Graphics;\r\n"
                                             "\r\n"
                                             "@SuppressWarnings(\"removal\")\r\n"
                                             "public class Broken extends Applet {\r\n"
                                             "\tpublic void paint(Graphics g) {\r\n"
                                             "\t\tg.drawString(undefinedOne, 20, 20);\r\n"
                                             "\t\tint x = \"text\";\r\n"
                                             "\t}\r\n"
                                             "}\r\n");

// Types keys into the X window with the given title, as a user would.
bool typeInto(const QString &xdotool, const QString &title, const QStringList &keys)
{
    QProcess p;
    p.start(xdotool, QStringList{QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("^%1$").arg(title), QStringLiteral("windowfocus"),
                                 QStringLiteral("--sync"), QStringLiteral("key"),
                                 QStringLiteral("--delay"), QStringLiteral("100")} +
                         keys);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

class TstCompileE2e : public QObject
{
    Q_OBJECT
private slots:
    void compileAndRunAnApplet();
    void fromACompileErrorToItsLine();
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

void TstCompileE2e::fromACompileErrorToItsLine()
{
    const JdkLocation jdk = findJdk();
    if (jdk.javacDir.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xdotool and an X display to type into the console.");
    const QString console = QStringLiteral(RUKO_BUILD_DIR "/rukojava-console");
    QVERIFY2(QFileInfo(console).isExecutable(), qPrintable(console));

    QTemporaryDir dir;
    const QString src = dir.filePath("エラー の例");
    QVERIFY(QDir().mkpath(src));
    // A viewer that only leaves a mark: after a failed javac nothing may start it.
    const QString viewerDir = dir.filePath("viewer");
    const QString viewerMark = dir.filePath("viewer-started");
    QVERIFY(QDir().mkpath(viewerDir));
    writeBytes(viewerDir + "/appletviewer", "#!/bin/sh\ntouch '" + viewerMark.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(viewerDir + "/appletviewer",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeBytes(src + "/Broken.java", kBrokenApplet.toUtf8());

    ChildStarter starter;
    starter.log = dir.filePath("console.log");
    // The console shows itself on the X display, where keys can be typed into it.
    starter.extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.starter = &starter;
    options.settingsDir = dir.filePath("ruko");
    options.commandLine = QStringLiteral("\"%1\"").arg(src + "/Broken.java");
    Form1 form(options);
    form.javaBuild().setConsoleProgram(console);
    EditorState &st = form.state();
    st.jset = 1;
    st.jdir = jdk.javacDir;
    st.vset = 1;
    st.vdir = viewerDir;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.text1().selStart(), 0);

    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(starter.calls.size(), 1);

    // The links appear once javac has ended: wait for the console's child to come and go.
    bool seen = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        (seen = seen || starter.hasChildren(0), seen && !starter.hasChildren(0)), 120000);
    // F4 twice chooses the second diagnostic, Enter sends it to this editor.
    const qint64 second = kBrokenApplet.indexOf(QStringLiteral("\"text\""));
    QVERIFY(typeInto(xdotool, QStringLiteral("jav"),
                     {QStringLiteral("F4"), QStringLiteral("F4"), QStringLiteral("Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(form.text1().selStart(), second, 20000);
    QCOMPARE(form.text1().selLength(), 1);
    QCOMPARE(form.statusBar1()->panel(3)->text(), QStringLiteral("8 行 11 列"));
    QCOMPARE(form.state().dirty, kFalse);
    QVERIFY(!QFile::exists(viewerMark));
    QVERIFY(starter.running(0));

    // The next compile closes the first console before its own starts.
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(starter.calls.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!starter.running(0), 20000);
    QVERIFY(starter.running(1));
    QVERIFY(!QFile::exists(viewerMark));
}

QTEST_MAIN(TstCompileE2e)
#include "tst_compile_e2e.moc"
