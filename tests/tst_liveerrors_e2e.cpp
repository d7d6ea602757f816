// javac's errors as the text is typed, end to end: the real main window offscreen
// with the real warm compiler on JDK 17. Built beside rukocompile.jar, which the
// editor finds beside itself.
#include "app/application.h"
#include "app/compileservice.h"
#include "app/consolelink.h"
#include "app/form1.h"
#include "app/liveerrors.h"
#include "app/statusbar1.h"
#include "fakes/support.h"
#include "platform/codemarks.h"
#include "platform/qttextbox.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

const QString kJdk17 = QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64");

const QByteArray kApplet = "import java.applet.Applet;\r\n"
                           "import java.awt.Graphics;\r\n"
                           "\r\n"
                           "public class Hello extends Applet {\r\n"
                           "\tpublic void paint(Graphics g) {\r\n"
                           "\t\tg.drawString(\"Hello\", 20, 20);\r\n"
                           "\t}\r\n"
                           "}\r\n";

// What the real javac says of the text: the words of its first error's first line.
QString javacMessage(const QString &folder, const QString &text)
{
    QDir().mkpath(folder + "/classes");
    QFile f(folder + "/Hello.java");
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    f.close();
    QProcess javac;
    javac.setWorkingDirectory(folder);
    javac.setProcessChannelMode(QProcess::MergedChannels);
    javac.start(kJdk17 + "/bin/javac",
                {"-encoding", "UTF-8", "-d", folder + "/classes", "Hello.java"});
    javac.waitForFinished(120000);
    // Warnings come first where they are placed first (the removal of Applet).
    for (const QString &line : QString::fromUtf8(javac.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Hello.java:")) &&
            line.contains(QStringLiteral(": error: ")))
            return line.section(QStringLiteral(": error: "), 1);
    }
    return QString();
}

void sendInputMethod(QWidget *box, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QApplication::sendEvent(box, &e);
}

} // namespace

class TstLiveErrorsE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void typedMistakeIsUnderlinedWithJavacsWords();
};

void TstLiveErrorsE2e::typedMistakeIsUnderlinedWithJavacsWords()
{
    if (!QFileInfo(kJdk17 + "/bin/javac").isExecutable())
        QSKIP("JDK 17 is not at /usr/lib/jvm/java-17-openjdk-amd64");
    QVERIFY2(!CompileService::findJar(QCoreApplication::applicationDirPath()).isEmpty(),
             "rukocompile.jar is not beside the test");
    QTemporaryDir dir;
    const QString folder = dir.filePath("work");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/Hello.java";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kApplet);
        f.flush();
        // An hour old: a write now would show.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
    }
    const QDateTime mtime = QFileInfo(file).lastModified();

    Window w(dir.filePath("ruko"), QStringLiteral("\"%1\"").arg(file));
    Form1 &form = *w.form;
    QCOMPARE(form.state().fpath, file);
    form.state().jset = 1;
    form.state().jdir = kJdk17 + "/bin";
    form.consoleLink().keepCompileService(form.state().jdir);
    CodeMarks &marks = *form.text1Box().codeMarks();
    QLabel *panel = form.statusBar1()->panel(4);
    form.resize(700, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY_WITH_TIMEOUT(form.consoleLink().compileService().isReady(), 60000);
    // The file as opened compiles: no wave.
    QTRY_VERIFY_WITH_TIMEOUT(!form.liveErrors().pausePending(), 30000);
    QVERIFY(marks.outsideMarks().isEmpty());

    // Typed into the applet's body, on a new line after paint's closing brace.
    QPlainTextEdit *editor = form.text1Box().widget();
    form.text1().setSelStart(kApplet.indexOf("\t}\r\n") + 3);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("int x = \"a\";"));
    QTRY_COMPARE_WITH_TIMEOUT(marks.outsideMarks().size(), 1, 30000);
    const CodeMarks::Span wave = marks.outsideMarks().first();
    QTextCursor covered(editor->document());
    covered.setPosition(wave.start);
    covered.setPosition(wave.end, QTextCursor::KeepAnchor);
    QCOMPARE(covered.selectedText(), QStringLiteral("\"a\""));
    const QString javac = javacMessage(dir.filePath("cold"), form.text1().text());
    QVERIFY(!javac.isEmpty());
    QCOMPARE(wave.tip, javac);
    QRect drawn;
    for (const CodeMarks::Shown &s : marks.shownMarks())
        if (s.tip == javac)
            drawn = s.rect;
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(marks.tipAt(drawn.center()), javac);
    QCOMPARE(panel->text(), QStringLiteral("エラー 1 件"));

    // Fixed: the wave and the count go.
    editor->setTextCursor(covered);
    QTest::keyClick(editor, Qt::Key_1);
    QTRY_VERIFY_WITH_TIMEOUT(marks.outsideMarks().isEmpty() && panel->text().isEmpty(), 30000);

    // A composition is no change; its commit is typing, and is checked.
    QTextCursor one = editor->textCursor();
    one.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    editor->setTextCursor(one);
    sendInputMethod(editor, QStringLiteral("あ"));
    QVERIFY(!form.liveErrors().pausePending());
    sendInputMethod(editor, QString(), QStringLiteral("\"あ\""));
    QVERIFY(form.liveErrors().pausePending());
    QTRY_COMPARE_WITH_TIMEOUT(marks.outsideMarks().size(), 1, 30000);
    covered.setPosition(marks.outsideMarks().first().start);
    covered.setPosition(marks.outsideMarks().first().end, QTextCursor::KeepAnchor);
    QCOMPARE(covered.selectedText(), QStringLiteral("\"あ\""));
    QCOMPARE(panel->text(), QStringLiteral("エラー 1 件"));

    // Nothing of it reached the user's file or folder.
    QCOMPARE(readBytes(file), kApplet);
    QCOMPARE(QFileInfo(file).lastModified(), mtime);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Hello.java"});
    w.msg.answers = {MsgAnswer::No};
    QVERIFY(form.close());
}

QTEST_MAIN(TstLiveErrorsE2e)
#include "tst_liveerrors_e2e.moc"
