/*
 * Checks that diagnostics and stack-trace lines in the console log become links that talk to an
 * editor over the editor link, and that the console ends its program when it is asked to close.
 * Most tests write fake javac, applet or launcher shell scripts into a temporary directory and run
 * them through ConsoleWindow::runScript with a FakeEditor listening. They then inspect the log's
 * character formats, the DiagnosticLinks list and the messages the editor receives. Helpers read a
 * program's pid from a file and its signal masks and run state from /proc. One test starts the
 * console as a separate process and ends it through the link or by signals, then checks both its
 * exit status and its launched program.
 */
#include "consoletest.h"

#include <csignal>

using namespace rukoconsole;
using namespace rukoconsole::test;

namespace {

bool isLinkAt(QPlainTextEdit *log, qsizetype position)
{
    QTextCursor cursor(log->document());
    // charFormat() reports the format of the character before the cursor, so the cursor goes one
    // past position to read the character at position itself.
    cursor.setPosition(int(position) + 1); // the format of the character before
    // Counts as a link only when the character is both an anchor and underlined.
    return cursor.charFormat().isAnchor() && cursor.charFormat().fontUnderline();
}

// The middle of a link's first characters, in the log's viewport.
QPoint pointOn(QPlainTextEdit *log, const Diagnostic &d)
{
    QTextCursor cursor(log->document());
    // The cursor sits just before the link's fourth character, so the point falls inside the link
    // and not on its left edge.
    cursor.setPosition(int(d.start + 3));
    return log->cursorRect(cursor).center();
}

bool isHighlighted(QPlainTextEdit *log, const Diagnostic &d)
{
    // True only when there is exactly one extra selection, it spans the link exactly and it sets a
    // background.
    const QList<QTextEdit::ExtraSelection> selections = log->extraSelections();
    return selections.size() == 1 && selections.first().cursor.selectionStart() == d.start &&
           selections.first().cursor.selectionEnd() == d.start + d.length &&
           selections.first().format.hasProperty(QTextFormat::BackgroundBrush);
}

qint64 waitForPid(const QString &file)
{
    // Waits up to 20 s for the launcher to write the file. A result of 0 means no pid, which
    // callers reject with pid > 0.
    if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, 20000))
        return 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The file holds the pid and a newline, which trimmed() removes.
    return f.readAll().trimmed().toLongLong();
}

// Writes its pid and becomes the long-running program, as the viewer's launcher
// becomes java.
const QByteArray kLauncher = "#!/bin/sh\necho $$ > pid\nexec sleep 60\n";
// The same, deaf to every signal that asks a program to end.
const QByteArray kStubbornLauncher =
    "#!/bin/sh\ntrap '' TERM INT HUP\necho $$ > pid\nexec sleep 600\n";

// A line of /proc/<pid>/status, such as SigIgn, as a number.
quint64 statusMask(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The match needs "name:" at the start of a line, and the rest of that line is read as
        // hexadecimal. The result is 0 if the file cannot be opened or has no such line.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool hasSignal(quint64 mask, int signal)
{
    // Signal n is bit n-1. For example SIGTERM, 15, is bit 14, mask 0x4000.
    return mask & (quint64(1) << (signal - 1));
}

char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fields = stat.readAll();
    // A stat line reads "pid (name) state ...". The name can itself contain ')', so the last one
    // is used, and +2 skips ") " to reach the state letter, such as 'T' for stopped.
    const qsizetype at = fields.lastIndexOf(')') + 2;
    // With no ')' at all, at is 1; with nothing after it, at reaches the end. Both cases return 0.
    return at > 1 && at < fields.size() ? fields.at(at) : 0;
}

} // namespace

class TestConsoleLink : public QObject
{
    Q_OBJECT
private slots:
    void diagnosticsAreLinksToTheEditor();
    void withoutAnEditorALinkSaysSo();
    void closeFromTheEditorEndsTheRunningProgram();
    void consoleProgramGreetsAndClosesOnRequest_data();
    void consoleProgramGreetsAndClosesOnRequest();
    void realJavacDiagnosticsAreLinks();
    void stackTraceLinesLeadToTheirLines();
};

void TestConsoleLink::diagnosticsAreLinksToTheEditor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // failingJavac() is written as javac in the directory that the script's path line adds.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    // The applet's own output is no diagnostic, whatever it looks like.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("applet")),
                      "#!/bin/sh\necho 'Broken.java:1: error: printed by the applet'\n", true));
    FakeEditor editor;
    QVERIFY(editor.listen());

    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 42);
    QVERIFY(editor.accept());
    // The console speaks first, with Hello and its id.
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{42}));

    // The applet runs once before the path line and once after javac; only javac's output may
    // become links.
    window.runScript(interpretScript(QStringLiteral("./applet\r\npath ") + dir.path() +
                                     QStringLiteral("\r\njavac Broken.java\r\n./applet\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    QPlainTextEdit *log = window.log();
    // The run must end with kRefusal as the last line of the log.
    QVERIFY(log->toPlainText().endsWith(kRefusal + u'\n'));
    // The javac line was offered to the editor, which had no warm compiler: javac ran.
    QCOMPARE(editor.compiles, 1);

    // javac's text as it printed it; errors first, then the warning.
    QVERIFY(log->toPlainText().contains(QString::fromUtf8(kEnglishErrors)));
    const QList<Diagnostic> links = window.links()->links();
    const QString file = dir.filePath(QStringLiteral("Broken.java"));
    // javac yields three diagnostics: two errors, then one warning.
    QCOMPARE(links.size(), 3);
    QCOMPARE(textOf(log, links.at(0)),
             QStringLiteral("Broken.java:8: error: incompatible types: String cannot be converted "
                            "to int"));
    QCOMPARE(links.at(1).line, 11);
    QCOMPARE(links.at(2).line, 5);
    for (const Diagnostic &d : links)
        QVERIFY(isLinkAt(log, d.start));
    // The second block of the log holds the first applet's output.
    const QTextBlock applet = log->document()->findBlockByLineNumber(1);
    QCOMPARE(applet.text(), QStringLiteral("Broken.java:1: error: printed by the applet"));
    // The applet's text reads like a diagnostic but must carry no link format.
    QVERIFY(!isLinkAt(log, applet.position()));

    // The warning and the notes are quieter than the errors.
    const auto colorAt = [log](qsizetype position) {
        QTextCursor cursor(log->document());
        cursor.setPosition(int(position) + 1);
        return cursor.charFormat().foreground().color();
    };
    const QColor errorColor = colorAt(links.at(0).start);
    QCOMPARE(colorAt(links.at(1).start), errorColor);
    // The warning, the third link, is drawn in quietColor while the errors are not.
    QCOMPARE(colorAt(links.at(2).start), DiagnosticLinks::quietColor());
    QVERIFY(errorColor != DiagnosticLinks::quietColor());
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(QStringLiteral("Note: ")))
            QCOMPARE(colorAt(b.position() + b.length() - 3), DiagnosticLinks::quietColor());
    // An error's "  symbol:" continuation line is not quieted.
    QVERIFY(colorAt(log->toPlainText().indexOf(QStringLiteral("  symbol:"))) !=
            DiagnosticLinks::quietColor());

    // A click sends the place; the editor's "not mine" is one line in the log.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOn(log, links.at(2)));
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 5, 29}));
    QVERIFY(isHighlighted(log, links.at(2)));
    // shownLine(false) is the editor's answer that the file is not open there; the console then
    // writes notOpen to the log.
    editor.send(ruko::editorlink::shownLine(false));
    const QString notOpen =
        QStringLiteral("このエラーのファイルは、エディタで開いているファイルではありません: ") +
        file;
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().endsWith(notOpen + u'\n'), 30000);

    // From the keyboard, while the log has the focus: after the last, the first.
    QVERIFY(window.log()->hasFocus());
    // From the clicked warning, which is the last link, F4 wraps to the first, index 0.
    QTest::keyClick(window.focusWidget(), Qt::Key_F4);
    QCOMPARE(window.links()->chosen(), 0);
    QTest::keyClick(window.focusWidget(), Qt::Key_F8);
    QTest::keyClick(window.focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
    // The net result is index 2: stepping back from the first link wraps to the last.
    QTest::keyClick(window.focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(window.links()->chosen(), 2);
    QVERIFY(isHighlighted(log, links.at(2)));
    QTest::keyClick(window.focusWidget(), Qt::Key_F4);
    QCOMPARE(window.links()->chosen(), 0);
    // Return sends the chosen link, the error at 8:29, and the window stays open.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 8, 29}));
    QVERIFY(window.isVisible());
    // A true answer adds nothing to the log.
    editor.send(ruko::editorlink::shownLine(true));
    QTest::keyClick(window.focusWidget(), Qt::Key_F8);
    // Keypad Enter acts like Return.
    QTest::keyClick(window.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 11, 23}));
    // Only the "not mine" answer said anything.
    QCOMPARE(log->toPlainText().count(notOpen), 1);
    QVERIFY(log->toPlainText().endsWith(notOpen + u'\n'));
}

void TestConsoleLink::withoutAnEditorALinkSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("javac")), failingJavac(), true));
    ConsoleWindow window;
    // Only the two link variables are set, so the connection is made from them alone.
    QProcessEnvironment environment;
    // The server name is a path inside the temporary directory where nothing listens, so the
    // connection fails.
    environment.insert(QString::fromLatin1(ruko::editorlink::kServerVariable),
                       dir.filePath(QStringLiteral("no-editor-here")));
    environment.insert(QString::fromLatin1(ruko::editorlink::kConsoleIdVariable), "3");
    window.editorLink()->connectFromEnvironment(environment);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.runScript(interpretScript(QStringLiteral("path ") + dir.path() +
                                     QStringLiteral("\r\njavac Broken.java\r\n")),
                     dir.path(), QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 20000);
    // Links are made even without an editor.
    QCOMPARE(window.links()->links().size(), 3);
    QVERIFY(!window.editorLink()->isConnected());

    // Nothing chosen: Enter in the log closes nothing.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QVERIFY(window.isVisible());

    // The window is shown again and activated before the click.
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.log()->viewport(), Qt::LeftButton, {},
                      pointOn(window.log(), window.links()->links().at(2)));
    const QString alone =
        QStringLiteral("エディタにつながっていないため、エラーの行を表示できません。");
    // Without a connection, a click writes this message to the log.
    QVERIFY(window.log()->toPlainText().endsWith(alone + u'\n'));
    // A click beside the link, past its line's end, is no click on it.
    const Diagnostic &last = window.links()->links().at(2);
    QTextCursor end(window.log()->document());
    end.setPosition(int(last.start + last.length));
    // The point is 40 pixels to the right of where the last link's text ends.
    const QPoint beyond = window.log()->cursorRect(end).center() + QPoint(40, 0);
    // linkAt maps a viewport point to a link index, or -1 when no link is there.
    QCOMPARE(window.links()->linkAt(beyond), -1);
    QCOMPARE(window.links()->linkAt(pointOn(window.log(), last)), 2);
}

void TestConsoleLink::closeFromTheEditorEndsTheRunningProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("launcher")), kLauncher, true));
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    window.editorLink()->connectTo(editor.server.fullServerName(), 5);
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{5}));
    // The launcher is listed twice; the close during the first run must stop the whole script.
    window.runScript(interpretScript(QStringLiteral("./launcher\r\n./launcher\r\n")), dir.path(),
                     QProcessEnvironment::systemEnvironment());
    const qint64 pid = waitForPid(dir.filePath(QStringLiteral("pid")));
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));

    // closeLine from the editor asks the console to close.
    editor.send(ruko::editorlink::closeLine());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QVERIFY(!window.isRunning());
    QVERIFY(processGone(pid));
    // The second line never started.
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("> ./launcher")), 1);
}

void TestConsoleLink::consoleProgramGreetsAndClosesOnRequest_data()
{
    // How the console is asked to end: by the editor over the link, or by a signal
    // (the editor ending a console that never connected, a logout, a closed terminal);
    // or how it ends against its will. Whatever way, its program goes with it.
    QTest::addColumn<QList<int>>("sent");    // signals in turn; none: the editor's close
    QTest::addColumn<bool>("closes");        // it closes as from its close box
    QTest::addColumn<bool>("stubborn");      // the program ignores TERM, INT and HUP
    QTest::addColumn<bool>("hangUpIgnored"); // started with SIGHUP ignored, as by nohup
    QTest::newRow("the editor's close") << QList<int>{} << true << false << false;
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << true << false << false;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << true << false << false;
    QTest::newRow("SIGTERM, a program deaf to it") << QList<int>{SIGTERM} << true << true << false;
    // SIGKILL cannot be caught, so the console exits as a crash; its stubborn launcher must still
    // be gone afterwards.
    QTest::newRow("SIGKILL") << QList<int>{SIGKILL} << false << true << false;
    // SIGSTOP comes first, and the test waits for state 'T' before sending the kill.
    QTest::newRow("SIGSTOP, then SIGKILL")
        << QList<int>{SIGSTOP, SIGKILL} << false << true << false;
    // With SIGHUP ignored from the start, the HUP leaves the console running and the TERM after it
    // closes it.
    QTest::newRow("SIGHUP ignored from the start stays ignored")
        << QList<int>{SIGHUP, SIGTERM} << true << false << true;
}

void TestConsoleLink::consoleProgramGreetsAndClosesOnRequest()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, closes);
    QFETCH(bool, stubborn);
    QFETCH(bool, hangUpIgnored);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("launcher")),
                      stubborn ? kStubbornLauncher : kLauncher, true));
    // The script is named jav.bat, with CRLF lines and a leading empty line.
    const QString script = dir.filePath(QStringLiteral("jav.bat"));
    QVERIFY(writeFile(script, (QStringLiteral("\r\ncd ") + dir.path() +
                               QStringLiteral("\r\n./launcher Broken.html\r\n"))
                                  .toUtf8()));
    FakeEditor editor;
    QVERIFY(editor.listen());

    // The console runs from RUKO_CONSOLE_PROGRAM as a separate process and reads the link's server
    // and id 9 from its environment.
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ruko::editorlink::kServerVariable),
                       editor.server.fullServerName());
    environment.insert(QString::fromLatin1(ruko::editorlink::kConsoleIdVariable), "9");
    console.setProcessEnvironment(environment);
    // Forwarded channels send the console's output to the test's own output.
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    if (hangUpIgnored)
        console.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    console.start(QStringLiteral(RUKO_CONSOLE_PROGRAM), {script});
    QVERIFY(console.waitForStarted());
    QVERIFY(editor.accept());
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::Hello{9}));
    const qint64 pid = waitForPid(dir.filePath(QStringLiteral("pid")));
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));

    // Its program runs, so it listens for the signals it takes.
    const qint64 consolePid = console.processId();
    // SigCgt lists caught signals. TERM must be caught while the program runs; HUP must be caught
    // too, unless it was ignored from the start, in which case it must stay in SigIgn.
    QVERIFY(hasSignal(statusMask(consolePid, "SigCgt"), SIGTERM));
    QCOMPARE(hasSignal(statusMask(consolePid, "SigCgt"), SIGHUP), !hangUpIgnored);
    QCOMPARE(hasSignal(statusMask(consolePid, "SigIgn"), SIGHUP), hangUpIgnored);

    // An empty list means the editor's close instead of a signal.
    if (sent.isEmpty())
        editor.send(ruko::editorlink::closeLine());
    for (const int signal : std::as_const(sent)) {
        // Every signal goes to the console, not to the launcher, and kill must succeed.
        QCOMPARE(::kill(pid_t(consolePid), signal), 0);
        if (signal == SIGSTOP)
            QTRY_COMPARE_WITH_TIMEOUT(processState(consolePid), 'T', 30000);
    }
    QVERIFY(console.waitForFinished(30000));
    // Rows ending by SIGKILL expect a crash exit; the others expect a normal exit with code 0.
    QCOMPARE(console.exitStatus(), closes ? QProcess::NormalExit : QProcess::CrashExit);
    if (closes)
        QCOMPARE(console.exitCode(), 0);
    // In every row, the launched program must end as well.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 30000);
}

void TestConsoleLink::realJavacDiagnosticsAreLinks()
{
    // javac from JAVA_HOME first, then from PATH.
    QString javac = qEnvironmentVariable("JAVA_HOME") + QStringLiteral("/bin/javac");
    if (!QFileInfo(javac).isExecutable())
        javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder name has a space and non-ASCII letters.
    const QString folder = dir.filePath(QStringLiteral("My 作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Broken.java"), kBrokenApplet));
    // The viewer only creates the file ran, so the absence of that file shows it never ran.
    QVERIFY(writeFile(folder + QStringLiteral("/viewer"), "#!/bin/sh\n: > ran\n", true));
    FakeEditor editor;
    QVERIFY(editor.listen());

    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 1);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    // The script as the editor writes it.
    window.runScript(
        interpretScript(QStringLiteral("\r\ncd ") + folder + QStringLiteral("\r\npath ") +
                        QFileInfo(javac).absolutePath() +
                        QStringLiteral("\r\njavac Broken.java\r\n./viewer Broken.html\r\n")),
        QDir::tempPath(), QProcessEnvironment::systemEnvironment());
    // A real javac gets up to 120 s.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 120000);
    QVERIFY2(window.log()->toPlainText().endsWith(kRefusal + u'\n'),
             qPrintable(window.log()->toPlainText()));
    // After javac fails, the viewer line does not run.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/ran")));

    // The Applet API's removal warning comes and goes with the JDK; the errors stay,
    // and come first.
    const QString file = folder + QStringLiteral("/Broken.java");
    QStringList places;
    for (const Diagnostic &d : window.links()->links()) {
        QVERIFY(isLinkAt(window.log(), d.start));
        // describe gives "file|line|column".
        places << describe(d);
    }
    // Accepted results are the two errors alone, or the two errors followed by the removal warning
    // at 5:29.
    QVERIFY2(places == (QStringList{file + "|8|29", file + "|11|23"}) ||
                 places == (QStringList{file + "|8|29", file + "|11|23", file + "|5|29"}),
             qPrintable(places.join(u' ')));

    // The first error, from the keyboard.
    QTest::keyClick(&window, Qt::Key_F4);
    // With nothing chosen before, F4 picks index 0, and Return sends it.
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 8, 29}));
}

void TestConsoleLink::stackTraceLinesLeadToTheirLines()
{
    const QString javac = findJavac();
    if (javac.isEmpty())
        QSKIP("No JDK on this machine: javac is neither in JAVA_HOME/bin nor on PATH.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("作品"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Hello.java"), kThrowingProgram));
    FakeEditor editor;
    QVERIFY(editor.listen());
    ConsoleWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editorLink()->connectTo(editor.server.fullServerName(), 8);
    QVERIFY(editor.accept());
    QVERIFY(editor.next());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // 4 is the line of java Hello in this script: cd, path, javac, java.
    environment.insert(QStringLiteral("RUKOJAVA_PROGRAM_LINE"), QStringLiteral("4"));
    window.runScript(interpretScript(QStringLiteral("cd ") + folder + QStringLiteral("\r\npath ") +
                                     QFileInfo(javac).absolutePath() +
                                     QStringLiteral("\r\njavac Hello.java\r\njava Hello\r\n")),
                     dir.path(), environment);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), 60000);
    QPlainTextEdit *log = window.log();
    // The program must end with exit code 1.
    QVERIFY2(log->toPlainText().contains(QStringLiteral("（終了コード 1）")),
             qPrintable(log->toPlainText()));

    // javac's warning first, then the trace's lines in the program's files, in order.
    const QString file = folder + QStringLiteral("/Hello.java");
    QStringList places;
    for (const Diagnostic &d : window.links()->links()) {
        places << describe(d);
        QVERIFY(isLinkAt(log, d.start));
        QVERIFY(textOf(log, d).startsWith(d.kind == Diagnostic::Kind::StackFrame
                                              ? QStringLiteral("at Hello")
                                              : QStringLiteral("Hello.java:25: warning:")));
    }
    // Frames get column 1; only the javac warning has a real column, 26.
    QCOMPARE(places, (QStringList{file + "|25|26", file + "|18|1", file + "|24|1", file + "|5|1",
                                  file + "|10|1", file + "|11|1", file + "|16|1"}));
    // The log keeps the trace's text as printed, tab included.
    QVERIFY(log->toPlainText().contains(QStringLiteral("\tat Hello.fail(Hello.java:18)\n")));

    QTest::keyClick(&window, Qt::Key_F4);
    QTest::keyClick(&window, Qt::Key_F4);
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 18, 1}));
    const Diagnostic cause = window.links()->links().at(3);
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOn(log, cause));
    QCOMPARE(editor.next(), ruko::editorlink::ConsoleMessage(ruko::editorlink::GoTo{file, 5, 1}));
}

QTEST_MAIN(TestConsoleLink)
#include "tst_console_link.moc"
