// How much of a program's output the console keeps, and how a program is stopped.
#include "consolelog.h"
#include "consoletest.h"

#include <QClipboard>
#include <QScrollBar>

using namespace rukoconsole;
using namespace rukoconsole::test;

namespace {

// Prints numbers without end, after a stack-trace line that will be dropped; on
// SIGINT one more such line, then it ends with the shell's 130.
const QByteArray kEndless = "#!/bin/sh\n"
                            "trap 'printf \"\\tat Hello.main(Hello.java:9)\\n\"; exit 130' INT\n"
                            "printf '\\tat Hello.main(Hello.java:3)\\n'\n"
                            "i=0\n"
                            "while :; do echo $i; i=$((i+1)); done\n";

// A fake javac: one error in Hello.java, and success.
const QByteArray kJavac = "#!/bin/sh\n"
                          "echo 'Hello.java:2: error: printed by javac'\n"
                          "echo '    int x = ;'\n"
                          "echo '            ^'\n"
                          "exit 0\n";

// Prints numbers without end; a shutdown hook marks that it ran, and with an
// argument it never lets the JVM end.
const char kEndlessJava[] = "public class Endless {\n"
                            "    public static void main(String[] args) throws Exception {\n"
                            "        boolean stubborn = args.length > 0;\n"
                            "        Runtime.getRuntime().addShutdownHook(new Thread(() -> {\n"
                            "            try {\n"
                            "                new java.io.File(\"hook\").createNewFile();\n"
                            "                if (stubborn)\n"
                            "                    Thread.sleep(600000);\n"
                            "            } catch (Exception e) {\n"
                            "            }\n"
                            "        }));\n"
                            "        for (long i = 0;; i++)\n"
                            "            System.out.println(i);\n"
                            "    }\n"
                            "}\n";

} // namespace

class TestConsoleOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void droppedLinesText_data();
    void droppedLinesText();
    void endlessOutputKeepsTheLastLines();
    void aLineWithoutEndIsBroken();
    void stopsAProgram_data();
    void stopsAProgram();
    void keysMoveInTheLog();

private:
    QTemporaryDir jdkFolder_;
    QString java_;
};

void TestConsoleOutput::initTestCase()
{
    // One compile of the Java program for every row that stops it.
    const QString javac = findJavac();
    if (javac.isEmpty())
        return;
    QVERIFY(jdkFolder_.isValid());
    QVERIFY(writeFile(jdkFolder_.filePath(QStringLiteral("Endless.java")), kEndlessJava));
    QProcess compile;
    compile.setWorkingDirectory(jdkFolder_.path());
    compile.start(javac, {QStringLiteral("Endless.java")});
    QVERIFY(compile.waitForFinished(120000));
    QCOMPARE(compile.exitCode(), 0);
    java_ = QFileInfo(javac).absolutePath() + QStringLiteral("/java");
}

void TestConsoleOutput::droppedLinesText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << qint64(1) << QStringLiteral("（古い出力 1 行を省きました）");
    QTest::newRow("three digits") << qint64(999)
                                  << QStringLiteral("（古い出力 999 行を省きました）");
    QTest::newRow("grouped") << qint64(12345)
                             << QStringLiteral("（古い出力 12,345 行を省きました）");
    QTest::newRow("two groups") << qint64(1234567)
                                << QStringLiteral("（古い出力 1,234,567 行を省きました）");
    QTest::newRow("round") << qint64(100000)
                           << QStringLiteral("（古い出力 100,000 行を省きました）");
}

void TestConsoleOutput::droppedLinesText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(ConsoleLog::droppedLinesText(count), text);
}

void TestConsoleOutput::endlessOutputKeepsTheLastLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Hello.java")), "class Hello {}\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), kJavac, true));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("endless")), kEndless, true));
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.runScript(interpretScript(QStringLiteral("./javac Hello.java\r\n./endless\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    ConsoleLog *log = window.consoleLog();
    QTRY_VERIFY_WITH_TIMEOUT(log->droppedLines() > 3 * ConsoleLog::kKeptLines, 120000);
    // The log never holds more than the kept lines and a few of its own.
    QTextDocument *document = window.log()->document();
    QVERIFY2(document->blockCount() <= ConsoleLog::kKeptLines + 10,
             qPrintable(QString::number(document->blockCount())));
    QVERIFY(window.stopButton()->isEnabled());
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QVERIFY(!window.stopButton()->isEnabled());

    // javac's lines first, whole; then the grey line; then the last lines, in order.
    const QStringList lines = window.log()->toPlainText().split(u'\n');
    QVERIFY(lines.at(0).endsWith(QStringLiteral("> ./javac Hello.java")));
    QCOMPARE(lines.at(1), QStringLiteral("Hello.java:2: error: printed by javac"));
    QCOMPARE(lines.at(4), QStringLiteral("終了コード 0"));
    QVERIFY(lines.at(5).endsWith(QStringLiteral("> ./endless")));
    const qint64 dropped = log->droppedLines();
    QCOMPARE(lines.at(6), ConsoleLog::droppedLinesText(dropped));
    const QTextBlock note = document->findBlockByNumber(6);
    QCOMPARE(colorOf(window.log(), note.position()),
             colorOf(window.log(), document->findBlockByNumber(4).position()));
    QVERIFY(colorOf(window.log(), note.position()) != QColor(Qt::black));
    // The lines after it: the numbers from where the dropped ones ended, the
    // trap's frame, the stop line, nothing else.
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("停止しました（終了コード 130）"));
    const QStringList kept = lines.mid(7, lines.size() - 9);
    QCOMPARE(kept.size(), ConsoleLog::kKeptLines);
    QCOMPARE(log->keptLines(), 0); // the stop line ended the output
    QCOMPARE(kept.last(), QStringLiteral("\tat Hello.main(Hello.java:9)"));
    // The first line printed was the dropped frame, then 0, 1, ...
    for (int i = 0; i < kept.size() - 1; ++i)
        QCOMPARE(kept.at(i), QString::number(dropped - 1 + i));

    // javac's link stays where its text is; the dropped frame is no link any more,
    // the kept one still leads to its line.
    QStringList places;
    for (const Diagnostic &d : window.links()->links()) {
        places << QStringLiteral("%1:%2").arg(QFileInfo(d.file).fileName()).arg(d.line);
        QVERIFY(textOf(window.log(), d)
                    .startsWith(d.kind == Diagnostic::Kind::StackFrame
                                    ? QStringLiteral("at Hello.main(Hello.java:9)")
                                    : QStringLiteral("Hello.java:2: error:")));
    }
    QCOMPARE(places, (QStringList{"Hello.java:2", "Hello.java:9"}));
}

void TestConsoleOutput::aLineWithoutEndIsBroken()
{
    // An endless line costs no more than endless lines.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("noeol")),
                      "#!/bin/sh\nwhile :; do printf 0123456789; done\n", true));
    ConsoleWindow window;
    window.runScript(interpretScript(QStringLiteral("./noeol\r\n")), dir.path(),
                     QProcessEnvironment::systemEnvironment());
    ConsoleLog *log = window.consoleLog();
    QTRY_VERIFY_WITH_TIMEOUT(log->droppedLines() > 100, 120000);
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QTextDocument *document = window.log()->document();
    QVERIFY(document->characterCount() <= ConsoleLog::kKeptLines * 200 + 1000);
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        QVERIFY(b.length() - 1 <= ConsoleLog::kLongestLine);
    // Broken where the line grew too long, not elsewhere.
    const QTextBlock full = document->findBlockByNumber(3);
    QCOMPARE(full.length() - 1, ConsoleLog::kLongestLine);
    QVERIFY(full.text().startsWith(QStringLiteral("0123456789")));
}

void TestConsoleOutput::stopsAProgram_data()
{
    // How the learner stops it: "button" (停止), "log" (Ctrl+C in the log), "input"
    // (Ctrl+C in the input line), "keys on a button" (Ctrl+C with the focus on
    // 閉じる), "close" (閉じる). The last two Ctrl+C keep an old selection in the log.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stubborn"); // its shutdown hook never ends
    QTest::addColumn<QString>("last");  // the log's last line; empty: the window closed
    QTest::addColumn<bool>("ignored");  // the console itself was started with SIGINT ignored

    QTest::newRow("停止") << "button" << false
                          << QStringLiteral("プログラムを停止しました（終了コード 130）") << false;
    QTest::newRow("Ctrl+C in the log")
        << "log" << false << QStringLiteral("プログラムを停止しました（終了コード 130）") << false;
    QTest::newRow("Ctrl+C in the input line")
        << "input" << false << QStringLiteral("プログラムを停止しました（終了コード 130）")
        << false;
    QTest::newRow("Ctrl+C with the focus on a button")
        << "keys on a button" << false
        << QStringLiteral("プログラムを停止しました（終了コード 130）") << false;
    QTest::newRow("started as a shell's background job")
        << "log" << false << QStringLiteral("プログラムを停止しました（終了コード 130）") << true;
    QTest::newRow("a hook that never ends: killed after the wait")
        << "log" << true << QStringLiteral("プログラムを強制終了しました（終了コード 137）")
        << false;
    QTest::newRow("閉じる ends it at once") << "close" << true << QString() << false;
}

void TestConsoleOutput::stopsAProgram()
{
    QFETCH(QString, how);
    QFETCH(bool, stubborn);
    QFETCH(QString, last);
    QFETCH(bool, ignored);
    if (java_.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(jdkFolder_.filePath(QStringLiteral("Endless.class")),
                        dir.filePath(QStringLiteral("Endless.class"))));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("1"));
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // As a program started with "&" inherits it; the JVM leaves an ignored SIGINT ignored.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    if (ignored)
        QCOMPARE(::sigaction(SIGINT, &ignore, &before), 0);
    // The line as the editor writes it: the JDK's own launcher, quoted.
    window.runScript(interpretScript(u'"' + java_ + QStringLiteral("\" Endless") +
                                     (stubborn ? QStringLiteral(" stubborn") : QString()) +
                                     QStringLiteral("\r\n./never\r\n")),
                     dir.path(), environment);
    if (ignored)
        QCOMPARE(::sigaction(SIGINT, &before, nullptr), 0);
    QVERIFY(window.closeButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.consoleLog()->droppedLines() > 0, 120000);
    QVERIFY(window.stopButton()->isEnabled());
    QPlainTextEdit *log = window.log();

    // With a selection in the log Ctrl+C copies, and the program runs on.
    log->setFocus();
    QTextCursor selection(log->document());
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    log->setTextCursor(selection);
    const QString selected = selection.selectedText();
    QVERIFY(selected.endsWith(QStringLiteral("Endless") +
                              (stubborn ? QStringLiteral(" stubborn") : QString())));
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    QVERIFY(window.isRunning());
    QTest::keyClick(log, Qt::Key_Insert, Qt::ControlModifier);
    QVERIFY(window.isRunning());
    const QTextCursor oldSelection = selection;
    selection.clearSelection();
    log->setTextCursor(selection);
    // A "c" from an input method is typing, never a stop.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("c"));
    QApplication::sendEvent(window.inputLine(), &commit);
    QCOMPARE(window.inputLine()->text(), QStringLiteral("c"));
    QVERIFY(window.isRunning());
    // The input line copies a selection of its own.
    window.inputLine()->setFocus();
    window.inputLine()->selectAll();
    QTest::keyClick(window.inputLine(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c"));
    QVERIFY(window.isRunning());
    window.inputLine()->deselect();

    if (how == QStringLiteral("button")) {
        QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    } else if (how == QStringLiteral("log")) {
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    } else if (how == QStringLiteral("input") || how == QStringLiteral("keys on a button")) {
        // A selection in the log, where the keys are not, is not copied: Ctrl+C stops.
        log->setTextCursor(oldSelection);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QWidget *keys = how == QStringLiteral("input") ? static_cast<QWidget *>(window.inputLine())
                                                       : window.closeButton();
        keys->setFocus();
        QVERIFY(keys->hasFocus());
        QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    } else {
        QTest::mouseClick(window.closeButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.isRunning());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("never"))));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    // The JVM ran its shutdown hooks; the script's next line did not run.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("hook"))));
    QVERIFY2(log->toPlainText().endsWith(last + u'\n'), qPrintable(log->toPlainText().right(200)));
    QVERIFY(!log->toPlainText().contains(QStringLiteral("> ./never")));
    QVERIFY(!window.stopButton()->isEnabled());
    QVERIFY(!window.inputLine()->isEnabled());
    // The keys stay in the log: one more Enter closes nothing.
    QTRY_VERIFY(log->hasFocus());
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QVERIFY(window.isVisible());
}

void TestConsoleOutput::keysMoveInTheLog()
{
    // 500 lines, then it waits while the learner reads them, the keyboard in the input line.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("many")),
                      "#!/bin/sh\ni=0\nwhile [ $i -lt 500 ]; do echo $i; i=$((i+1)); done\n"
                      "while [ ! -e go ]; do echo tick; done\n",
                      true));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("1"));
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.runScript(interpretScript(QStringLiteral("./many\r\n")), dir.path(), environment);
    QScrollBar *bar = window.log()->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(window.log()->toPlainText().contains(QStringLiteral("\ntick\n")),
                             60000);
    QTRY_VERIFY(window.inputLine()->hasFocus());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // it follows the output
    QTest::keyClick(window.inputLine(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->minimum());
    // The output goes on below; the view stays where the learner put it.
    const qint64 dropped = window.consoleLog()->droppedLines();
    QTRY_VERIFY_WITH_TIMEOUT(window.consoleLog()->droppedLines() > dropped + 20000, 60000);
    QCOMPARE(bar->value(), bar->minimum());
    QTest::keyClick(window.inputLine(), Qt::Key_PageDown);
    QVERIFY(bar->value() > bar->minimum());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("go")), {}));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);

    QTRY_VERIFY(window.log()->hasFocus());
    QTest::keyClick(window.log(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->minimum());
    // Moving keeps a selection, for Ctrl+C.
    QTextCursor selection(window.log()->document());
    selection.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    window.log()->setTextCursor(selection);
    QTest::keyClick(window.log(), Qt::Key_PageDown);
    QVERIFY(window.log()->textCursor().hasSelection());
    const int page = bar->value();
    QVERIFY(page > bar->minimum());
    QTest::keyClick(window.log(), Qt::Key_PageDown);
    QVERIFY(bar->value() > page);
    QTest::keyClick(window.log(), Qt::Key_PageUp);
    QCOMPARE(bar->value(), page);
    QTest::keyClick(window.log(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    // From the close button too.
    window.closeButton()->setFocus();
    QTest::keyClick(window.closeButton(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->minimum());
}

QTEST_MAIN(TestConsoleOutput)
#include "tst_console_output.moc"
