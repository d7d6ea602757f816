/*
 * Drives a ConsoleWindow through scripts that compile and run a small Java echo program, and feeds
 * it input by key clicks, input-method events, Ctrl+D and the end-input button. Each test writes
 * the Java source into a temporary directory, builds a script with interpretScript and hands it to
 * runScript together with that directory and an environment. The tests then check the log's text,
 * its order and its colours. The input line is checked to be disabled before a run and after the
 * program ends, and enabled while it runs. A program other than java gets no input at all, and
 * closing the console from a fake editor link must end a java process that is waiting for input.
 */
#include "consoletest.h"

using namespace rukoconsole;
using namespace rukoconsole::test;

namespace {

// Reads lines: "err:x" prints x on standard error, "exit:n" ends with status n,
// anything else comes back in brackets; at the end of its input it says EOF.
const char kEchoProgram[] =
    "import java.util.Scanner;\n"
    "\n"
    "public class Echo {\n"
    "    public static void main(String[] args) {\n"
    "        if (args.length > 0)\n"
    "            System.out.println(\"pid=\" + ProcessHandle.current().pid());\n"
    "        Scanner in = new Scanner(System.in);\n"
    "        System.out.print(\"name? \");\n"
    "        System.out.flush();\n"
    "        while (in.hasNextLine()) {\n"
    "            String line = in.nextLine();\n"
    "            if (line.startsWith(\"err:\"))\n"
    "                System.err.println(line.substring(4));\n"
    "            else if (line.startsWith(\"exit:\"))\n"
    "                System.exit(Integer.parseInt(line.substring(5)));\n"
    "            else\n"
    "                System.out.println(\"[\" + line + \"]\");\n"
    "        }\n"
    "        System.out.println(\"EOF\");\n"
    "    }\n"
    "}\n";

} // namespace

// Each slot builds its own window and temporary directory.
class TestConsoleInput : public QObject
{
    Q_OBJECT
private slots:
    void programReadsTheInputLine_data();
    void programReadsTheInputLine();
    void otherProgramsReadNothing();
    void closingEndsAProgramWaitingForInput();
};

// Each row gives the user's actions in turn, whether LANG names a locale the system lacks, the log
// pieces expected in order, the program's exit code and an optional JDK directory.
void TestConsoleInput::programReadsTheInputLine_data()
{
    // Actions: "type:x" types x and Enter, "keys:x" only x; "wait:x" waits for x in the
    // log; "ctrl-d";
    // "button" (入力終了); "preedit:x" and "commit:x" come from an input method.
    QTest::addColumn<QStringList>("actions");
    // When true, LC_ALL is removed and LANG is set to missingLocale(), so Java starts under a
    // locale that is not installed.
    QTest::addColumn<bool>("missingLocale");
    QTest::addColumn<QStringList>("inOrder"); // pieces of the log, in this order
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("jdk"); // empty: the JDK of JAVA_HOME or PATH

    // The typed "bye" gets no Enter, yet Ctrl+D still sends it as a last line, so "[bye]" comes
    // before EOF.
    QTest::newRow("a line in and back, Ctrl+D ends the input")
        << QStringList{"wait:name? ", "type:hello", "wait:[hello]", "keys:bye", "ctrl-d"} << false
        << QStringList{"name? hello\n", "[hello]\n", "bye\n", "[bye]\n", "EOF\n"} << 0 << QString();
    // The preedit text must not reach the program; only the committed text does, and the button
    // then closes the input.
    QTest::newRow("japanese through an input method, with a missing locale")
        << QStringList{"wait:name? ", "preedit:たろう", "commit:たろう", "button"} << true
        << QStringList{"name? たろう\n", "[たろう]\n", "EOF\n"} << 0 << QString();
    // "type:err:two" sends the line err:two, which the program writes back to standard error as
    // "two"; "exit:3" ends it with status 3, and the colour checks below depend on that status.
    QTest::newRow("output and errors in the order they come")
        << QStringList{"wait:name? ",  "type:one",   "wait:[one]",   "type:err:two",
                       "wait:\ntwo\n", "type:three", "wait:[three]", "type:exit:3"}
        << false << QStringList{"name? one\n", "[one]\n",   "err:two\n", "two\n",
                                "three\n",     "[three]\n", "exit:3\n"}
        << 3 << QString();
    // There are no waits, so both lines go in while javac still runs. They are echoed at once and
    // reach the program only after its prompt, hence "name? [first]".
    QTest::newRow("typed before the program started")
        << QStringList{"type:first", "type:日本", "button"} << false
        << QStringList{"first\n", "日本\n", "name? [first]\n", "[日本]\n", "EOF\n"} << 0
        << QString();
    // This row skips when that JDK directory has no executable javac.
    QTest::newRow("japanese on JDK 25, with a missing locale")
        << QStringList{"wait:name? ", "commit:たろう", "ctrl-d"} << true
        << QStringList{"name? たろう\n", "[たろう]\n", "EOF\n"} << 0
        << QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
}

void TestConsoleInput::programReadsTheInputLine()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, missingLocale);
    QFETCH(QStringList, inOrder);
    QFETCH(int, exitCode);
    QFETCH(QString, jdk);
    // An empty jdk column means findJavac(); otherwise javac comes from the row's JDK bin
    // directory.
    const QString javac = jdk.isEmpty() ? findJavac() : jdk + QStringLiteral("/bin/javac");
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    // A path that is set but not executable means this row's JDK is absent, so the row skips
    // instead of failing.
    if (!QFileInfo(javac).isExecutable())
        QSKIP(qPrintable(QStringLiteral("This JDK is not installed: ") + jdk));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Echo.java")), kEchoProgram));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("3"));
    if (missingLocale) {
        environment.remove(QStringLiteral("LC_ALL"));
        // The :: is needed because the bool missingLocale fetched above hides the free function of
        // the same name.
        environment.insert(QStringLiteral("LANG"), ::missingLocale());
    }
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit *input = window.inputLine();
    // Before any script runs, the input line takes no keys.
    QVERIFY(!input->isEnabled());
    // Script lines are separated by CRLF; the path line names the chosen javac's directory.
    window.runScript(interpretScript(QStringLiteral("path ") + QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Echo.java\r\njava Echo\r\n")),
                     dir.path(), environment);
    // Ready for the keyboard at once, while javac still runs.
    QVERIFY(input->isEnabled());
    // The end-input button is enabled together with the line.
    QVERIFY(window.endInputButton()->isEnabled());
    // Focus is polled because it may arrive only after runScript has returned.
    QTRY_VERIFY(input->hasFocus());
    QPlainTextEdit *log = window.log();

    for (const QString &action : actions) {
        // section from field 1 to the end keeps later colons, so "type:err:two" yields "err:two"
        // and "wait:\ntwo\n" yields "\ntwo\n".
        const QString argument = action.section(u':', 1);
        if (action.startsWith(QStringLiteral("wait:"))) {
            // The wait allows up to 60 s for javac and the JVM to start; on failure the whole log
            // is printed.
            QTRY_VERIFY2_WITH_TIMEOUT(log->toPlainText().contains(argument),
                                      qPrintable(log->toPlainText()), 60000);
        } else if (action.startsWith(QStringLiteral("type:"))) {
            // The two encodings agree only for ASCII text: a Latin-1 accented letter gains a byte
            // in UTF-8, and a character outside Latin-1 becomes '?' in toLatin1. Text such as 日本
            // therefore goes in as an input-method commit.
            if (argument.toLatin1() == argument.toUtf8()) {
                QTest::keyClicks(input, argument);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(argument);
                QApplication::sendEvent(input, &commit);
            }
            QTest::keyClick(input, Qt::Key_Return);
            // Enter must send the line and leave the input empty.
            QVERIFY(input->text().isEmpty());
        } else if (action.startsWith(QStringLiteral("keys:"))) {
            QTest::keyClicks(input, argument);
        } else if (action == QStringLiteral("ctrl-d")) {
            QTest::keyClick(input, Qt::Key_D, Qt::ControlModifier);
        } else if (action == QStringLiteral("button")) {
            QTest::mouseClick(window.endInputButton(), Qt::LeftButton);
        } else if (action.startsWith(QStringLiteral("preedit:"))) {
            // Still being composed: nothing is in the line, nothing is sent.
            const QString before = log->toPlainText();
            // A preedit event with no attributes carries text that is still being composed.
            QInputMethodEvent preedit(argument, {});
            QApplication::sendEvent(input, &preedit);
            QVERIFY(input->text().isEmpty());
            QCOMPARE(log->toPlainText(), before);
        } else if (action.startsWith(QStringLiteral("commit:"))) {
            QInputMethodEvent commit;
            commit.setCommitString(argument);
            QApplication::sendEvent(input, &commit);
            // The commit puts the text into the line; only the Enter after it sends the text.
            QCOMPARE(input->text(), argument);
            QTest::keyClick(input, Qt::Key_Return);
        }
    }

    // %1 takes the row's exit code, so the third row expects 3 in this line.
    const QString exitLine =
        QStringLiteral("プログラムが終了しました（終了コード %1）\n").arg(exitCode);
    // The program gets up to 60 s to end after its input is closed or after it exits by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QVERIFY(!input->isEnabled());
    QVERIFY(!window.endInputButton()->isEnabled());
    const QString text = log->toPlainText();
    qsizetype at = 0;
    // Each piece must start at or after the end of the previous match. For example, with "name?
    // hello\n" found at 0, the search for "[hello]\n" starts at 12; the exit line is matched last.
    for (const QString &piece : inOrder + QStringList{exitLine}) {
        const qsizetype found = text.indexOf(piece, at);
        QVERIFY2(
            found >= 0,
            qPrintable(QStringLiteral("「%1」 after %2 in:\n%3").arg(piece).arg(at).arg(text)));
        at = found + piece.size();
    }
    // Nothing may follow the exit line.
    QVERIFY(text.endsWith(exitLine));
    // Typed lines in their colour, errors in red, output in neither.
    const QColor typed = colorOf(log, text.indexOf(inOrder.first()) + inOrder.first().size() - 2);
    QVERIFY(typed != QColor(Qt::red));
    // The program's own output, here EOF, must not share the typed colour.
    QCOMPARE(colorOf(log, text.lastIndexOf(QStringLiteral("EOF"))) == typed, false);
    // Only the row ending with status 3 wrote to standard error.
    if (exitCode == 3) {
        // The +1 steps past the newline onto the 't' of the standard-error line "two", not the
        // echoed "err:two".
        const qsizetype err = text.indexOf(QStringLiteral("\ntwo\n")) + 1;
        QCOMPARE(colorOf(log, err), QColor(Qt::red));
        QVERIFY(colorOf(log, text.indexOf(QStringLiteral("[one]"))) != QColor(Qt::red));
        // The typed line "err:two" keeps the typed colour even though its text starts with err.
        QCOMPARE(colorOf(log, text.indexOf(QStringLiteral("err:two"))), typed);
    }
}

void TestConsoleInput::otherProgramsReadNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The shell script prints where its standard input points, read from /proc/$$/fd/0.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("appletviewer")),
                      "#!/bin/sh\nreadlink /proc/$$/fd/0\n", true));
    ConsoleWindow window;
    window.runScript(interpretScript(QStringLiteral("./appletviewer Hello.html\r\n")), dir.path(),
                     QProcessEnvironment::systemEnvironment());
    // The input line stays disabled for this program, both right after runScript and after it
    // ends.
    QVERIFY(!window.inputLine()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    // The script must report /dev/null as its standard input; the exit line here has a different
    // wording from the one checked for java.
    QVERIFY2(window.log()->toPlainText().contains(QStringLiteral("\n/dev/null\n終了コード 0\n")),
             qPrintable(window.log()->toPlainText()));
    QVERIFY(!window.inputLine()->isEnabled());
}

void TestConsoleInput::closingEndsAProgramWaitingForInput()
{
    const QString javac = findJavac();
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Echo.java")), kEchoProgram));
    // FakeEditor is the editor end of the link; the console connects with id 4, and next() takes
    // its first message.
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    window.editorLink()->connectTo(editor.server.fullServerName(), 4);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("3"));
    window.runScript(interpretScript(QStringLiteral("path ") + QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Echo.java\r\njava Echo pid\r\n")),
                     dir.path(), environment);
    const QRegularExpression pidLine(QStringLiteral("pid=(\\d+)\n"));
    // Poll for a "pid=<digits>" line; the capture is the JVM's process id.
    QTRY_VERIFY_WITH_TIMEOUT(pidLine.match(window.log()->toPlainText()).hasMatch(), 60000);
    const qint64 pid = pidLine.match(window.log()->toPlainText()).captured(1).toLongLong();
    QVERIFY(pid > 0);
    // The JVM must be alive and waiting for input before the close is sent.
    QVERIFY(!processGone(pid));
    // The next Compile or Run asks the console to close.
    editor.send(ruko::editorlink::closeLine());
    // The window hides within 30 s, and by then the JVM must be gone and the input line disabled.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QVERIFY(processGone(pid));
    QVERIFY(!window.inputLine()->isEnabled());
}

QTEST_MAIN(TestConsoleInput)
#include "tst_console_input.moc"
