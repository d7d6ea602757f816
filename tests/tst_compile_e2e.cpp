// Compile and Run on this machine's real JDK, driven through the main window.
#include "app/consolelink.h"
#include "app/form1.h"
#include "app/statusbar1.h"
#include "compile/javabuild.h"
#include "compile/jdkenvironment.h"
#include "fakes/jdkeditor.h"
#include "fakes/jdkimage.h"
#include "platform/programstarter.h"
#include "platform/qttextbox.h"
#include "platform/spareconsole.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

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

// The main window for applets: the console's output kept in a file, and the
// applet's size set.
struct AppletEditor : JdkEditor
{
    AppletEditor(const QTemporaryDir &dir, const QString &jdir, const QString &vdir,
                 const QString &commandLine = QString())
        : JdkEditor(dir, jdir, vdir, commandLine)
    {
        starter.log = dir.filePath("console.log");
        window->state().aph = 200;
        window->state().apw = 300;
    }
};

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

// Types text there; "\n" is the Return key (xdotool would type it as Linefeed,
// which no line edit takes for Enter). xdotool's type takes the rest of its
// command line as text, so each piece is a call of its own.
bool typeTextInto(const QString &xdotool, const QString &title, const QString &text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].isEmpty() && !xdotoolOn(xdotool, title,
                                              {QStringLiteral("type"), QStringLiteral("--delay"),
                                               QStringLiteral("50"), lines[i]}))
            return false;
        if (i + 1 < lines.size() && !typeInto(xdotool, title, {QStringLiteral("Return")}))
            return false;
    }
    return true;
}

// A program that reads a name and two numbers and greets; what it printed is also
// written to %1, for the test to read.
const char *const kScannerProgram = R"(import java.util.Scanner;

public class Hello {
	public static void main(String[] args) throws Exception {
		Scanner in = new Scanner(System.in);
		System.out.println("名前は？");
		String name = in.nextLine();
		int a = in.nextInt();
		int b = in.nextInt();
		String said = "こんにちは、" + name + "さん\n" + a + " + " + b + " = " + (a + b);
		System.out.println(said);
		try (java.io.Writer w = new java.io.OutputStreamWriter(
				new java.io.FileOutputStream("%1"), "UTF-8")) {
			w.write(said);
		}
	}
}
)";

// Throws ArrayIndexOutOfBoundsException at line 7, once it has left a mark at %1.
const char *const kThrowingProgram = R"(public class Hello {
	public static void main(String[] args) throws Exception {
		new java.io.File("%1").createNewFile();
		int[] a = new int[3];
		int i = 0;
		while (i < a.length) i++;
		System.out.println(a[i]);
	}
}
)";

// Once painted, an applet writes what it ran on: where its Applet API came from, the
// java it runs on, and its class file version beside the viewer's.
const char *const kReport = R"(
	private boolean reported;
	void report(String what) {
		if (reported)
			return;
		reported = true;
		try {
			java.io.File tmp = new java.io.File("%1.tmp");
			try (java.io.FileWriter w = new java.io.FileWriter(tmp)) {
				w.write(what + "\njava=" + System.getProperty("java.home") + "\nclass=" +
						version(getClass()) + "\nviewer=" + version(Class.forName("rukoviewer.Main")) + "\n");
			}
			tmp.renameTo(new java.io.File("%1"));
		} catch (Exception e) {
			throw new RuntimeException(e);
		}
	}
	static int version(Class<?> c) throws java.io.IOException {
		try (java.io.InputStream in = c.getResourceAsStream(c.getSimpleName() + ".class")) {
			byte[] b = in.readNBytes(8);
			return (b[6] & 0xff) << 8 | (b[7] & 0xff);
		}
	}
}
)";

const char *const kPlainApplet = R"(import java.applet.Applet;
import java.awt.Graphics;

public class Hello extends Applet {
	public void paint(Graphics g) {
		g.drawString("こんにちは", 20, 20);
		report("api=" + Applet.class.getResource("Applet.class"));
	}
)";

// Children go to the content pane through the root pane.
const char *const kSwingApplet = R"(import java.awt.*;
import javax.swing.*;

public class Hello extends JApplet {
	public void init() {
		add(new JPanel() {
			protected void paintComponent(Graphics g) {
				super.paintComponent(g);
				g.drawString("こんにちは", 20, 20);
				report("api=" + JApplet.class.getResource("JApplet.class"));
			}
		});
		add(new JLabel("Swing"), BorderLayout.SOUTH);
	}
)";

const char *const kParamSoundApplet = R"(import java.applet.*;
import java.awt.Graphics;

public class Hello extends Applet {
	private String width;
	private AudioClip clip;
	public void init() {
		width = getParameter("width");
		clip = getAudioClip(getCodeBase(), "beep.wav");
		clip.play();
		clip.stop();
		showStatus("ready");
	}
	public void paint(Graphics g) {
		g.drawString("width " + width, 20, 20);
		report("width=" + width + "\nclip=" + (clip != null) + "\napi=" +
			   Applet.class.getResource("Applet.class"));
	}
)";

// A tenth of a second of a 440 Hz tone, 8-bit mono at 8000 Hz.
QByteArray beepWav()
{
    QByteArray samples;
    for (int i = 0; i < 800; ++i)
        samples += char(128 + (i % 18 < 9 ? 40 : -40));
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
        return out;
    };
    return "RIFF" + le(36 + samples.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(samples.size(), 4) +
           samples;
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

} // namespace

class TstCompileE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void compileAndRunAnApplet();
    void fromACompileErrorToItsLine();
    void appletOnEachJdk_data();
    void appletOnEachJdk();
    void japaneseAppletInEachEncoding_data();
    void japaneseAppletInEachEncoding();
    void programReadsTheConsoleInput();
    void fromAnExceptionToItsLine();
    void viewerBesideTheScaledEditor();
    void nextCompilesGoToTheSpares();

private:
    QString imageWithoutAppletApi(QString *whyNot);

    QTemporaryDir m_dir;
    JdkLocation m_jdk;
    QString m_home;   // the machine's JDK
    QString m_viewer; // the bundled viewer, in a folder with spaces and quotes
    QString m_image;  // made once: m_home without the Applet API
    QString m_imageProblem;
};

void TstCompileE2e::initTestCase()
{
    m_jdk = findJdk();
    m_home = jdkHome(m_jdk.javacDir);
    // The viewer and its jars as installed: a folder of their own, here one whose name
    // needs quoting wherever it is written.
    m_viewer = m_dir.filePath("viewer \"it's\" here");
    QVERIFY(QDir().mkpath(m_viewer));
    for (const char *file : {"appletviewer", "rukoviewer.jar", "applet-api.jar"}) {
        const QString from = QStringLiteral(RUKO_BUILD_DIR "/") + QLatin1String(file);
        if (QFileInfo::exists(from))
            QVERIFY(QFile::copy(from, m_viewer + "/" + QLatin1String(file)));
    }
}

QString TstCompileE2e::imageWithoutAppletApi(QString *whyNot)
{
    if (m_image.isEmpty() && m_imageProblem.isEmpty()) {
        const QString image = m_dir.filePath("jdk-without-applets");
        if (makeImageWithoutAppletApi(m_home, image, &m_imageProblem))
            m_image = image;
    }
    *whyNot = m_imageProblem;
    return m_image;
}

void TstCompileE2e::appletOnEachJdk_data()
{
    // The JDK chosen for javac: the machine's, the image of it without the Applet API, a
    // path, or "other:" one of those behind a folder of its own whose java and javac note
    // their use (and "other26:" one whose release file says JDK 26).
    QTest::addColumn<QString>("jdk");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("api"); // where the applet's Applet API comes from
    QTest::addColumn<QStringList>("lines");
    const QString jdkApplet = "jrt:/java.desktop/java/applet/Applet.class";
    const QString ourApplet = "/applet-api.jar!/java/applet/Applet.class";
    QTest::newRow("JDK 17: its own Applet API")
        << "machine" << kPlainApplet << jdkApplet << QStringList();
    QTest::newRow("no Applet API: Applet") << "image" << kPlainApplet << ourApplet << QStringList();
    QTest::newRow("no Applet API: JApplet")
        << "image" << kSwingApplet << "/applet-api.jar!/javax/swing/JApplet.class" << QStringList();
    QTest::newRow("no Applet API: parameters and sound")
        << "image" << kParamSoundApplet << ourApplet << QStringList{"width=300", "clip=true"};
    QTest::newRow("JDK 26 by its release file")
        << "other26:image" << kPlainApplet << ourApplet << QStringList();
    QTest::newRow("a JDK other than the viewer's")
        << "other:machine" << kPlainApplet << jdkApplet << QStringList();
    QTest::newRow("Temurin 25") << "/usr/lib/jvm/temurin-25-jdk-amd64" << kPlainApplet << jdkApplet
                                << QStringList{"class=69"};
}

void TstCompileE2e::appletOnEachJdk()
{
    QFETCH(QString, jdk);
    QFETCH(QString, source);
    QFETCH(QString, api);
    QFETCH(QStringList, lines);
    if (m_home.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const bool ours = !api.startsWith("jrt:");
    if (ours && !QFileInfo(m_viewer + "/applet-api.jar").isFile())
        QSKIP("applet-api.jar was not built: it needs a JDK 17 or later to build");
    QTemporaryDir dir;
    const QString calls = dir.filePath("calls.log");
    const QString other = jdk.section(':', 0, 0);
    QString base = jdk.section(':', -1); // the JDK that runs in the end
    if (base == "machine") {
        base = m_home;
    } else if (base == "image") {
        QString whyNot;
        base = imageWithoutAppletApi(&whyNot);
        if (base.isEmpty())
            QSKIP(qPrintable(whyNot));
    } else if (!QFileInfo(base + "/bin/javac").isExecutable()) {
        QSKIP(qPrintable(base +
                         " is not on this machine (scripts/install-deps does not install it)"));
    }
    QString home = base;
    if (other != jdk) {
        home = canonical(dir.path()) + "/other-jdk";
        QVERIFY(QDir().mkpath(home + "/bin"));
        for (const QString tool : {"java", "javac"}) {
            const QString path = home + "/bin/" + tool;
            writeBytes(
                path, QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\nexec '%3/bin/%1' \"$@\"\n")
                          .arg(tool, calls, base)
                          .toUtf8());
            QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        if (other == "other26")
            writeBytes(home + "/release", "JAVA_VERSION=\"26\"\n");
    }

    const QString src = dir.filePath("My Applets");
    QVERIFY(QDir().mkpath(src));
    writeBytes(src + "/beep.wav", beepWav());
    const QString marker = dir.filePath("marker.txt");
    AppletEditor editor(dir, home + "/bin", m_viewer);
    ChildStarter &starter = editor.starter;
    ScriptedDialogs &dialogs = editor.dialogs;
    ScriptedMsgBox &msg = editor.msg;
    Form1 &form = *editor.window;

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.text1().setText(source.replace("\n", "\r\n") +
                         QString::fromUtf8(kReport).arg(marker).replace("\n", "\r\n"));
    dialogs.fileAnswers = {src + "/Hello.java"};
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    // The console starts once the JDK has said whether it has the Applet API.
    QTRY_COMPARE_WITH_TIMEOUT(starter.calls.size(), 1, 60000);
    const QProcessEnvironment &env = starter.calls[0].environment;
    QCOMPARE(env.value("JAVA_HOME"), home);
    QCOMPARE(env.value("JDK_JAVAC_OPTIONS").contains("--patch-module"), ours);
    QVERIFY(env.value("JDK_JAVAC_OPTIONS").endsWith("-encoding UTF-8"));

    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), qPrintable(readBytes(starter.log)), 60000);
    const QStringList report = QString::fromUtf8(readBytes(marker)).split('\n');
    qInfo("%s", qPrintable(report.join(" | ")));
    const QString apiLine = report.filter(QRegularExpression("^api=")).value(0);
    QVERIFY2(ours ? apiLine.startsWith("api=jar:file:") && apiLine.endsWith(api)
                  : apiLine == "api=" + api,
             qPrintable(apiLine));
    // The chosen JDK runs the applet, compiled for a newer release than the viewer.
    QVERIFY2(report.contains("java=" + canonical(base)), qPrintable(report.join('\n')));
    const int classVersion = report.filter(QRegularExpression("^class=")).value(0).mid(6).toInt();
    const int viewerVersion = report.filter(QRegularExpression("^viewer=")).value(0).mid(7).toInt();
    QVERIFY2(classVersion > viewerVersion, qPrintable(report.join('\n')));
    for (const QString &line : lines)
        QVERIFY2(report.contains(line), qPrintable(line));
    const QByteArray used = readBytes(calls);
    if (other == "other")
        QVERIFY2(used.contains("rukoviewer.Main Hello.html"), used.constData());
    if (other == "other26") {
        // The release file told the editor and the launcher alike: nobody asked java.
        QVERIFY2(!used.contains("--has-applet-api"), used.constData());
        QVERIFY2(
            used.contains(("java --patch-module java.desktop=" + m_viewer +
                           "/applet-api.jar --add-exports java.desktop/java.applet=ALL-UNNAMED")
                              .toUtf8()),
            used.constData());
    }
}

// Japanese in a comment, a string and the class name: javac must read the source in its
// encoding, and the viewer the page, which names the class.
const char *const kJapaneseApplet = R"(import java.applet.Applet;
import java.awt.Graphics;

// 挨拶を表示するアプレット
public class 挨拶 extends Applet {
	public void paint(Graphics g) {
		String s = "こんにちは、世界";
		g.drawString(s, 20, 20);
		report("name=" + getClass().getName() + "\nstring=" + s);
	}
)";

void TstCompileE2e::japaneseAppletInEachEncoding_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("encoding"); // of the source file
    for (const QString &home : {QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64"),
                                QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64")}) {
        for (const char *encoding : {"Shift_JIS", "UTF-8"})
            QTest::addRow("%s, %s", qPrintable(QFileInfo(home).fileName()), encoding)
                << home << QString::fromLatin1(encoding);
    }
}

void TstCompileE2e::japaneseAppletInEachEncoding()
{
    QFETCH(QString, home);
    QFETCH(QString, encoding);
    if (!QFileInfo(home + "/bin/javac").isExecutable())
        QSKIP(qPrintable(home + " is not on this machine"));
    if (!QFileInfo(m_viewer + "/rukoviewer.jar").isFile())
        QSKIP("the bundled viewer was not built");
    QTemporaryDir dir;
    const QString src = dir.filePath("作品");
    QVERIFY(QDir().mkpath(src));
    const QString marker = dir.filePath("marker.txt");
    QString text = QString::fromUtf8(kJapaneseApplet) + QString::fromUtf8(kReport).arg(marker);
    text.replace("\n", "\r\n");
    QStringEncoder encoder(encoding == "UTF-8" ? "UTF-8" : "windows-31j");
    const QByteArray bytes = encoder.encode(text);
    QVERIFY(!encoder.hasError());
    const QString source = src + "/挨拶.java";
    writeBytes(source, bytes);

    AppletEditor editor(dir, home + "/bin", m_viewer, "\"" + source + "\"");
    Form1 &form = *editor.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.text1().text(), text);
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    // Saved back in the encoding it was read in.
    QVERIFY(readBytes(source).startsWith(bytes));
    QTRY_COMPARE_WITH_TIMEOUT(editor.starter.calls.size(), 1, 60000);
    QVERIFY(editor.starter.calls[0]
                .environment.value("JDK_JAVAC_OPTIONS")
                .endsWith(encoding == "UTF-8" ? "-encoding UTF-8" : "-encoding windows-31j"));

    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), qPrintable(readBytes(editor.starter.log)),
                              60000);
    const QStringList report = QString::fromUtf8(readBytes(marker)).split('\n');
    QVERIFY2(report.contains("name=挨拶"), qPrintable(report.join('\n')));
    QVERIFY2(report.contains("string=こんにちは、世界"), qPrintable(report.join('\n')));
    QVERIFY2(report.contains("java=" + canonical(home)), qPrintable(report.join('\n')));
}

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
    AppletEditor editor(dir, jdk.javacDir, viewerDir.isEmpty() ? jdk.javacDir : viewerDir);
    ChildStarter &starter = editor.starter;
    ScriptedDialogs &dialogs = editor.dialogs;
    ScriptedMsgBox &msg = editor.msg;
    Form1 &form = *editor.window;
    EditorState &st = form.state();

    // Write the applet, press Ctrl+C, and name the file in the Save dialog.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.text1().setText(appletSource(marker));
    dialogs.fileAnswers = {src + "/Hello.java"};
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(st.cmpd, quint8(1));
    // The console starts once the JDK has said whether it has the Applet API.
    QTRY_COMPARE_WITH_TIMEOUT(starter.calls.size(), 1, 60000);
    QCOMPARE(starter.calls[0].folder, src);
    const QString script = scriptFilePath(editor.settingsDir);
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
    // The machine's JDK behind one whose javac leaves a mark once it has ended: a
    // state that stays, however late the test looks. (The script's path line leaves
    // nothing else on PATH: the mark is the shell's own.)
    const QString javacEnded = dir.filePath("javac-ended");
    const QString home = dir.filePath("jdk");
    QVERIFY(QDir().mkpath(home + "/bin"));
    writeBytes(home + "/bin/java",
               QStringLiteral("#!/bin/sh\nexec '%1/java' \"$@\"\n").arg(jdk.javacDir).toUtf8());
    writeBytes(home + "/bin/javac", QStringLiteral("#!/bin/sh\n'%1/javac' \"$@\"\nstatus=$?\n"
                                                   ": > '%2'\nexit $status\n")
                                        .arg(jdk.javacDir, javacEnded)
                                        .toUtf8());
    for (const char *tool : {"java", "javac"})
        QVERIFY(QFile::setPermissions(home + "/bin/" + tool, QFile::ReadOwner | QFile::ExeOwner));

    AppletEditor editor(dir, home + "/bin", viewerDir,
                        QStringLiteral("\"%1\"").arg(src + "/Broken.java"));
    ChildStarter &starter = editor.starter;
    // The console shows itself on the X display, where keys can be typed into it.
    starter.extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ScriptedMsgBox &msg = editor.msg;
    Form1 &form = *editor.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.text1().selStart(), 0);

    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    // The console starts once the JDK has said whether it has the Applet API.
    QTRY_COMPARE_WITH_TIMEOUT(starter.calls.size(), 1, 60000);

    // The links appear once javac has ended and the console has taken its end: then
    // the console has no child left, as no line runs after a failed javac.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(javacEnded), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!starter.hasChildren(0), 30000);
    // F4 twice chooses the second diagnostic, Enter sends it to this editor.
    const qint64 second = kBrokenApplet.indexOf(QStringLiteral("\"text\""));
    QVERIFY(typeInto(xdotool, QStringLiteral("jav"),
                     {QStringLiteral("F4"), QStringLiteral("F4"), QStringLiteral("Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(form.text1().selStart(), second, 60000);
    QCOMPARE(form.text1().selLength(), 1);
    QCOMPARE(form.statusBar1()->panel(3)->text(), QStringLiteral("8 行 11 列"));
    QCOMPARE(form.state().dirty, kFalse);
    QVERIFY(!QFile::exists(viewerMark));
    QVERIFY(starter.running(0));

    // The next compile closes the first console once its own has started.
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(starter.calls.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!starter.running(0), 60000);
    QVERIFY(starter.running(1));
    QVERIFY(!QFile::exists(viewerMark));
}

// Needs the console's input line: without it a program's standard input is the null
// device, and the first nextLine() ends the program.
void TstCompileE2e::programReadsTheConsoleInput()
{
    const JdkLocation jdk = findJdk();
    if (jdk.javacDir.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xdotool and an X display to type into the console.");

    QTemporaryDir dir;
    const QString src = dir.filePath("My Programs");
    QVERIFY(QDir().mkpath(src));
    const QString said = dir.filePath("said.txt");
    AppletEditor editor(dir, jdk.javacDir, jdk.javacDir);
    editor.starter.extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Form1 &form = *editor.window;
    // Ctrl+C reaches the menu of the active window only.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.text1().setText(QString::fromUtf8(kScannerProgram).arg(said).replace("\n", "\r\n"));
    editor.dialogs.fileAnswers = {src + "/Hello.java"};
    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    QCOMPARE(readBytes(scriptFilePath(editor.settingsDir)).split('\n').value(4),
             "\"" + jdkHome(jdk.javacDir).toUtf8() + "/bin/java\" Hello\r");
    QVERIFY(!QFile::exists(src + "/Hello.html"));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(src + "/Hello.class"), 120000);
    QVERIFY(typeTextInto(xdotool, QStringLiteral("jav"), QStringLiteral("Taro\n3\n4\n")));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(said),
                              "the program got no input: has the console its input line?", 30000);
    QCOMPARE(QString::fromUtf8(readBytes(said)), QStringLiteral("こんにちは、Taroさん\n3 + 4 = 7"));
}

// Needs the console's links on stack-trace lines.
void TstCompileE2e::fromAnExceptionToItsLine()
{
    const JdkLocation jdk = findJdk();
    if (jdk.javacDir.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xdotool and an X display to type into the console.");

    QTemporaryDir dir;
    const QString mark = dir.filePath("started");
    const QString source = QString::fromUtf8(kThrowingProgram).arg(mark).replace("\n", "\r\n");
    writeBytes(dir.filePath("Hello.java"), source.toUtf8());
    AppletEditor editor(dir, jdk.javacDir, jdk.javacDir,
                        QStringLiteral("\"%1\"").arg(dir.filePath("Hello.java")));
    ChildStarter &starter = editor.starter;
    starter.extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Form1 &form = *editor.window;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.text1().selStart(), 0);

    QTest::keyClick(form.text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    // The program has started, and its trace is shown once it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!starter.hasChildren(0), 30000);
    // Without a link to choose, Enter closes the console, and xdotool fails on the
    // window that is gone: the caret tells.
    const bool typed =
        typeInto(xdotool, QStringLiteral("jav"), {QStringLiteral("F4"), QStringLiteral("Return")});
    const qint64 line7 = source.indexOf(QStringLiteral("\t\tSystem.out"));
    const qint64 line8 = source.indexOf(QStringLiteral("\t}"), line7);
    QTRY_VERIFY2_WITH_TIMEOUT(
        form.text1().selStart() >= line7 && form.text1().selStart() < line8,
        qPrintable(QStringLiteral("the caret is not on line 7 (F4 Enter typed: %1): has the "
                                  "console its links on stack-trace lines?")
                       .arg(typed)),
        20000);
    QVERIFY(form.statusBar1()->panel(3)->text().startsWith(QStringLiteral("7 行 ")));
}

// What xwininfo says of a window: "x,y wxh" at its absolute place, and its children.
QString xwindow(const QString &xwininfo, const QString &id, QString *tree = nullptr)
{
    QString info;
    if (!run(xwininfo, {QStringLiteral("-id"), id}, &info) ||
        (tree && !run(xwininfo, {QStringLiteral("-id"), id, QStringLiteral("-tree")}, tree)))
        return QString();
    auto value = [&](const char *name) {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)").arg(name),
                                    QRegularExpression::MultilineOption);
        return re.match(info).captured(1);
    };
    return QStringLiteral("%1,%2 %3x%4")
        .arg(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
             value("Height"));
}

// The viewer's window as the X server has it: "x,y" and the size of the applet's own X
// window; empty while there is none.
QString viewerOnX(const QString &xwininfo)
{
    QString roots;
    if (!run(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")}, &roots))
        return QString();
    const QString id =
        QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"Applet Viewer: Hello.class\""))
            .match(roots)
            .captured(1);
    QString tree;
    const QString window = id.isEmpty() ? QString() : xwindow(xwininfo, id, &tree);
    const QString applet =
        QRegularExpression(QStringLiteral("XPanelPeer\".*\\s(\\d+x\\d+)\\+0\\+0\\s"))
            .match(tree)
            .captured(1);
    return window.isEmpty() || applet.isEmpty() ? QString()
                                                : window.section(u' ', 0, 0) + " " + applet;
}

// The viewer at the editor's scale, right of its frame, as the X server shows them. Its own
// ctest entry runs it at QT_SCALE_FACTOR=2 on a 3200x2000 screen with the editor on X too.
void TstCompileE2e::viewerBesideTheScaledEditor()
{
    const JdkLocation jdk = findJdk();
    if (jdk.javacDir.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xwininfo.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xwininfo and an X display to see the viewer's window.");
    if (!QFileInfo(m_viewer + "/rukoviewer.jar").isFile())
        QSKIP("The viewer was not built.");

    QTemporaryDir dir;
    const QString marker = dir.filePath("marker.txt");
    AppletEditor editor(dir, jdk.javacDir, m_viewer);
    editor.dialogs.fileAnswers = {dir.filePath("Hello.java")};
    Form1 &form = *editor.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.move(100, 60);
    form.resize(700, 500);
    const qreal ratio = form.devicePixelRatioF();
    QRect frame(form.frameGeometry().topLeft() * ratio, form.frameGeometry().size() * ratio);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Where the X server has the editor: the physical rule is checked against it.
        const QString id = QString::number(form.winId());
        QTRY_COMPARE_WITH_TIMEOUT(xwindow(xwininfo, id),
                                  QStringLiteral("%1,%2 %3x%4")
                                      .arg(frame.x())
                                      .arg(frame.y())
                                      .arg(frame.width())
                                      .arg(frame.height()),
                                  10000);
    }
    form.text1().setText(appletSource(marker));
    form.action(QStringLiteral("comp"))->trigger();
    QVERIFY2(editor.msg.shown.isEmpty(), qPrintable(editor.msg.shown.value(0).text));
    QTRY_COMPARE_WITH_TIMEOUT(editor.starter.calls.size(), 1, 15000);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), readBytes(editor.starter.log).constData(),
                              120000);
    // Java scales by whole factors; 300x200 becomes 600x400 at 2.
    const int scale = qMax(1, qRound(ratio));
    QTRY_COMPARE_WITH_TIMEOUT(viewerOnX(xwininfo),
                              QStringLiteral("%1,%2 %3x%4")
                                  .arg(frame.right() + 1)
                                  .arg(frame.y())
                                  .arg(300 * scale)
                                  .arg(200 * scale),
                              30000);
}

namespace {

// Once painted, the applet notes the process that shows it and that process's parent.
QString pidApplet(const QString &marker, const QString &word)
{
    return QStringLiteral(
               "import java.applet.Applet;\r\n"
               "import java.awt.Graphics;\r\n"
               "\r\n"
               "public class Hello extends Applet {\r\n"
               "\tpublic void paint(Graphics g) {\r\n"
               "\t\tg.drawString(\"%2\", 20, 20);\r\n"
               "\t\tProcessHandle me = ProcessHandle.current();\r\n"
               "\t\ttry {\r\n"
               "\t\t\tjava.io.File tmp = new java.io.File(\"%1.tmp\");\r\n"
               "\t\t\tjava.nio.file.Files.writeString(tmp.toPath(), me.pid() + \" \" +\r\n"
               "\t\t\t\tme.parent().get().pid() + \" %2\");\r\n"
               "\t\t\ttmp.renameTo(new java.io.File(\"%1\"));\r\n"
               "\t\t} catch (Exception e) {\r\n"
               "\t\t}\r\n"
               "\t}\r\n"
               "}\r\n")
        .arg(marker, word);
}

// The children of a process, with their command lines.
QList<QPair<qint64, QStringList>> childrenOf(qint64 parent)
{
    QList<QPair<qint64, QStringList>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(entry));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != parent)
            continue;
        QStringList args;
        for (const QByteArray &arg :
             readBytes(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0'))
            if (!arg.isEmpty())
                args << QString::fromLocal8Bit(arg);
        children.append({entry.toLongLong(), args});
    }
    return children;
}

// The viewer waiting in the spare console `console`, once it is there: 0 before.
qint64 spareViewerOf(qint64 console)
{
    for (const auto &[pid, args] : childrenOf(console)) {
        if (args.contains(QStringLiteral("rukoviewer.Main")) &&
            args.endsWith(QStringLiteral("--spare")))
            return pid;
    }
    return 0;
}

bool gone(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

// After a run, a console and a viewer wait hidden for the next Compile, which they take:
// no console is started, and the applet is painted by the viewer that waited, in the same
// place. Another JDK finds them unfit: they are ended, and the run starts cold.
void TstCompileE2e::nextCompilesGoToTheSpares()
{
    if (m_home.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    if (!QFileInfo(m_viewer + "/rukoviewer.jar").isFile())
        QSKIP("The viewer was not built.");
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker.txt");
    AppletEditor editor(dir, m_jdk.javacDir, m_viewer);
    ChildStarter &starter = editor.starter;
    starter.spares = true;
    Form1 &form = *editor.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    editor.dialogs.fileAnswers = {dir.filePath("Hello.java")};
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));

    // compile: the words the applet draws; console: the spare console expected, or 0
    // for a cold start; returns "pid parent word" as the applet noted it.
    const auto compile = [&](const QString &word) {
        QFile::remove(marker);
        form.text1().setText(pidApplet(marker, word));
        form.action(QStringLiteral("comp"))->trigger();
        if (!QTest::qWaitFor([&] { return QFile::exists(marker); }, 120000))
            return QStringList();
        return QString::fromUtf8(readBytes(marker)).split(u' ');
    };
    const auto waitForSpare = [&](qint64 *console, qint64 *viewer) {
        SpareConsole &spare = form.consoleLink().spareConsole();
        return QTest::qWaitFor(
            [&] {
                *console = spare.processId();
                *viewer = *console ? spareViewerOf(*console) : 0;
                return *viewer > 0 && spare.waiting();
            },
            60000);
    };

    QStringList shown = compile("one");
    QCOMPARE(shown.value(2), "one");
    QCOMPARE(starter.calls.size(), 1);
    QString place;
    if (!xwininfo.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!(place = viewerOnX(xwininfo)).isEmpty(), 30000);

    qint64 console = 0;
    qint64 viewer = 0;
    for (const QString word : {"two", "three"}) {
        QVERIFY(waitForSpare(&console, &viewer));
        shown = compile(word);
        QCOMPARE(shown.value(2), word);
        QCOMPARE(starter.calls.size(), 1);
        QCOMPARE(shown.value(0).toLongLong(), viewer);
        QCOMPARE(shown.value(1).toLongLong(), console);
        if (!xwininfo.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(viewerOnX(xwininfo), place, 30000);
    }

    // Another JDK: the spare made for this one goes, and the console starts cold.
    QVERIFY(waitForSpare(&console, &viewer));
    const QString home = canonical(dir.path()) + "/other-jdk";
    QVERIFY(QDir().mkpath(home + "/bin"));
    for (const QString tool : {"java", "javac"}) {
        const QString path = home + "/bin/" + tool;
        writeBytes(
            path,
            QStringLiteral("#!/bin/sh\nexec '%1/bin/%2' \"$@\"\n").arg(m_home, tool).toUtf8());
        QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    form.state().jdir = home + "/bin";
    shown = compile("four");
    QCOMPARE(shown.value(2), "four");
    QCOMPARE(starter.calls.size(), 2);
    QVERIFY(shown.value(0).toLongLong() != viewer);
    QTRY_VERIFY_WITH_TIMEOUT(gone(console) && gone(viewer), 30000);
}

QTEST_MAIN(TstCompileE2e)
#include "tst_compile_e2e.moc"
