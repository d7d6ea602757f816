/*
 * Tests the link between the editor and its console processes: the one-line JSON messages each
 * side writes and reads, the splitter that cuts a byte stream into lines, the caret place shown in
 * the status bar, and how an editor's server accepts, answers and closes consoles. The message
 * tests pass lines made by the el writers through the matching reader and expect them back
 * unchanged. The window tests build a Form1 with scripted dialogs and message boxes, connect
 * FakeConsole clients to its server, then pump them until the expected answer or close arrives.
 * The process tests start real shell scripts through NotingStarter and read /proc until every
 * process they started has ended.
 */
#include "app/consolelink.h"
#include "app/form1.h"
#include "app/statusbar1.h"
#include "compile/javabuild.h"
#include "core/editorlink.h"
#include "fakes/fakeconsole.h"
#include "fakes/support.h"
#include "platform/editorlinkserver.h"
#include "platform/programstarter.h"
#include "platform/qttextbox.h"
#include "platform/sessionend.h"

#include <QAction>
#include <QLabel>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ruko;
using namespace ruko::test;
namespace el = ruko::editorlink;

namespace {

// Starts programs for real and notes the environment that each was given.
class NotingStarter : public QtProgramStarter
{
public:
    // Each start's environment, in call order; tests read entries 0 and 1 for the server name and
    // console id a start was given.
    QList<QProcessEnvironment> environments;
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error,
               qint64 *processId = nullptr) override
    {
        // Noted before the real start, so a start that fails still adds an entry;
        // oldConsoleClosesOnlyAfterAStart expects two entries even when the second start fails.
        environments << environment;
        return QtProgramStarter::start(program, arguments, workingFolder, environment, error,
                                       processId);
    }
};

// A program that has ended, also one that nobody has reaped yet.
bool processGone(qint64 pid)
{
    // Reads the Linux /proc entry; if it cannot be opened, the process no longer exists at all.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold ')' or spaces, so the last ')' is used and
    // +2 skips ") " to the one-letter state. For "123 (sleep) Z 1", ')' is at 10 and mid(12, 1)
    // gives "Z", a zombie.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// Whether a process is stopped (SIGSTOP).
bool processStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Unlike processGone, a missing entry counts as not stopped.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // State "T" is a process stopped by a signal, which is how SIGSTOP leaves it.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
}

// A socket file without a server, as a killed editor leaves it.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path needs room for the terminating NUL as well, hence >=; the zeroed address supplies
    // that NUL after the memcpy.
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, name.constData(), name.size());
    // bind creates the socket file; closing without listen or unlink leaves the file behind with
    // nothing accepting on it.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    // True only when the file was left in place for the test to listen over.
    return bound && QFileInfo::exists(path);
}

// Panel 3 is where the tests below expect the caret's line and column.
QString panel3(Form1 &form)
{
    return form.statusBar1()->panel(3)->text();
}

} // namespace

// Each slot is one test; a _data slot fills the table rows for the slot of the same name.
class TstEditorLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readConsoleMessage_data();
    void readConsoleMessage();
    void readEditorMessage();
    void compileMessages_data();
    void compileMessages();
    void spareMessages();
    void splitterDropsOverlongLines();
    void caretPlace_data();
    void caretPlace();
    void goToTheDocument_data();
    void goToTheDocument();
    void otherFilesAndBadLinesChangeNothing();
    void oneConsoleAtATime();
    void socketIsPrivate_data();
    void socketIsPrivate();
    void oldConsoleClosesOnlyAfterAStart_data();
    void oldConsoleClosesOnlyAfterAStart();
    void closingTheEditorClosesItsConsoles_data();
    void closingTheEditorClosesItsConsoles();
    void closingTheEditorEndsWhatItStarted_data();
    void closingTheEditorEndsWhatItStarted();

private:
    // One temporary folder shared by all tests; A.java and B.java are written into it, and every
    // Window is opened on it.
    QTemporaryDir m_dir;
};

// The SIGHUP row of closingTheEditorEndsWhatItStarted raises SIGHUP at this process, so its action
// must be the default one here.
void TstEditorLink::initTestCase()
{
    // Run under nohup, the test would hear no SIGHUP of its own.
    ::signal(SIGHUP, SIG_DFL);
}

void TstEditorLink::readConsoleMessage_data()
{
    // Columns: the line as read, whether readConsoleMessage accepts it, and the expected file,
    // line and column; an empty file marks a Hello row.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("column");

    // A path of 70000 bytes puts the whole line over 64 KB, which the last row expects to be
    // rejected.
    const QByteArray huge =
        "{\"file\":\"/" + QByteArray(70000, 'a') + "\",\"line\":1,\"column\":1}";
    // The writers end their lines with a newline, trimmed here because the reader takes a line
    // without it; a path with a space and non-ASCII characters must survive as is.
    QTest::newRow("good") << el::goToLine("/tmp/My Java/ハロー.java", 29, 5).trimmed() << true
                          << "/tmp/My Java/ハロー.java" << 29 << 5;
    QTest::newRow("round trip of a hello") << el::helloLine(7).trimmed() << true << "" << 0 << 0;
    // Places below 1 are clamped up to 1 rather than rejected.
    QTest::newRow("negative place clamped")
        << QByteArray(R"({"file":"/a/B.java","line":-4,"column":0})") << true << "/a/B.java" << 1
        << 1;
    // 1e300 and 99999999999 do not fit an int; both are clamped to kMaxPlace.
    QTest::newRow("huge place clamped")
        << QByteArray(R"({"file":"/a/B.java","line":1e300,"column":99999999999})") << true
        << "/a/B.java" << el::kMaxPlace << el::kMaxPlace;
    // In rejected rows the file, line and column are placeholders; the test returns right after
    // checking has_value.
    QTest::newRow("relative path")
        << QByteArray(R"({"file":"B.java","line":1,"column":1})") << false << "" << 0 << 0;
    QTest::newRow("empty path") << QByteArray(R"({"file":"","line":1,"column":1})") << false << ""
                                << 0 << 0;
    // A place written as a JSON string is not accepted as a number.
    QTest::newRow("place as text")
        << QByteArray(R"({"file":"/B.java","line":"3","column":1})") << false << "" << 0 << 0;
    QTest::newRow("missing column")
        << QByteArray(R"({"file":"/B.java","line":3})") << false << "" << 0 << 0;
    // An unknown member rejects the whole message, not only that member.
    QTest::newRow("extra member")
        << QByteArray(R"({"file":"/B.java","line":3,"column":1,"run":"rm -rf /"})") << false << ""
        << 0 << 0;
    QTest::newRow("malformed") << QByteArray(R"({"file":"/B.java","line":3,)") << false << "" << 0
                               << 0;
    QTest::newRow("array") << QByteArray(R"(["/B.java",3,1])") << false << "" << 0 << 0;
    QTest::newRow("not json") << QByteArray("B.java:3: error: x") << false << "" << 0 << 0;
    // A hello id must be a whole number of at least zero; -1 and 1.5 are refused.
    QTest::newRow("negative hello") << QByteArray(R"({"hello":-1})") << false << "" << 0 << 0;
    QTest::newRow("fractional hello") << QByteArray(R"({"hello":1.5})") << false << "" << 0 << 0;
    QTest::newRow("over 64 KB") << huge << false << "" << 0 << 0;
}

void TstEditorLink::readConsoleMessage()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(QString, file);
    QFETCH(int, lineNumber);
    QFETCH(int, column);
    // The result is an optional variant; std::get throws if the row gives a different alternative,
    // which fails the test.
    const auto message = el::readConsoleMessage(line);
    QCOMPARE(message.has_value(), valid);
    if (!valid)
        return;
    // An empty expected file marks the Hello row, whose id comes from helloLine(7).
    if (file.isEmpty()) {
        QCOMPARE(std::get<el::Hello>(*message).consoleId, 7);
        return;
    }
    const auto goTo = std::get<el::GoTo>(*message);
    QCOMPARE(goTo.file, file);
    QCOMPARE(goTo.line, lineNumber);
    QCOMPARE(goTo.column, column);
}

void TstEditorLink::readEditorMessage()
{
    // Shown true and false and Close each read back as the value they were written from.
    QCOMPARE(el::readEditorMessage(el::shownLine(true).trimmed()),
             std::optional<el::EditorMessage>(el::Shown{true}));
    QCOMPARE(el::readEditorMessage(el::shownLine(false).trimmed()),
             std::optional<el::EditorMessage>(el::Shown{false}));
    QCOMPARE(el::readEditorMessage(el::closeLine().trimmed()),
             std::optional<el::EditorMessage>(el::Close{}));
    // Refused: close other than true, shown as a number, an extra member, a bare word and an empty
    // object.
    for (const char *bad :
         {R"({"close":false})", R"({"shown":1})", R"({"shown":true,"x":1})", "close", R"({})"})
        QVERIFY2(!el::readEditorMessage(QByteArray(bad)), bad);
}

void TstEditorLink::compileMessages_data()
{
    // A line either way, and whether it reads back as the message it was made from.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    // Id 3, an argument that is empty and environment values with spaces and quotes, all of which
    // must come back byte for byte.
    const el::Compile compile{
        3,
        "/usr/lib/jvm/jdk/bin/javac",
        "/home/u/My Java",
        {"ハロー.java", "-g", ""},
        {{"CLASSPATH", ".:/x y"}, {"JDK_JAVAC_OPTIONS", "-encoding \"UTF-8\""}}};
    QTest::newRow("compile") << el::compileLine(compile).trimmed() << true;
    // The output holds a NUL and a 0xff byte that raw JSON text cannot carry; the "output not
    // base64" row shows it travels as base64.
    QTest::newRow("compiled")
        << el::compiledLine({4, 1, QByteArray("B.java:2: エラー\n") + '\0' + '\xff'}).trimmed()
        << true;
    // A zero status with empty output is still a whole Compiled message.
    QTest::newRow("compiled by javac itself") << el::compiledLine({4, {}, {}}).trimmed() << true;
    // javac's whole output goes back in one line, longer than a console's own lines.
    QTest::newRow("a long answer")
        << el::compiledLine({5, 1, QByteArray(200000, 'e')}).trimmed() << true;
    // Rejected rows: a relative folder, a non-text argument, a non-text variable value, output
    // that is not base64, and a status with no output.
    QTest::newRow("relative folder")
        << QByteArray(R"({"compile":1,"javac":"/j/javac","folder":"src","arguments":[],)"
                      R"("environment":{}})")
        << false;
    QTest::newRow("argument not text")
        << QByteArray(R"({"compile":1,"javac":"/j/javac","folder":"/s","arguments":[1],)"
                      R"("environment":{}})")
        << false;
    QTest::newRow("variable not text")
        << QByteArray(R"({"compile":1,"javac":"/j/javac","folder":"/s","arguments":[],)"
                      R"("environment":{"A":1}})")
        << false;
    QTest::newRow("output not base64")
        << QByteArray(R"({"compiled":1,"status":0,"output":"@@@"})") << false;
    QTest::newRow("status without output") << QByteArray(R"({"compiled":1,"status":0})") << false;
}

void TstEditorLink::compileMessages()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    // A console's request names javac; an editor's answer does not.
    if (line.contains("\"javac\"")) {
        // A valid row must be rewritten to the identical line, so the writer's member order and
        // encoding are fixed by this test.
        const auto message = el::readConsoleMessage(line);
        QCOMPARE(message.has_value(), valid);
        if (valid)
            QCOMPARE(el::compileLine(std::get<el::Compile>(*message)).trimmed(), line);
    } else {
        const auto message = el::readEditorMessage(line);
        QCOMPARE(message.has_value(), valid);
        if (valid)
            QCOMPARE(el::compiledLine(std::get<el::Compiled>(*message)).trimmed(), line);
    }
}

void TstEditorLink::spareMessages()
{
    // A spare greets with its spare id, and is handed a start that reads back whole.
    QCOMPARE(el::readConsoleMessage(el::spareLine(12).trimmed()),
             std::optional<el::ConsoleMessage>(el::Spare{12}));
    // Id 4, an empty last argument and a variable value with quotes, compared whole after a write
    // and a read.
    const el::Start start{
        4,
        {"/home/u/ruko/jav.bat", ""},
        "/home/u/My Java",
        {{"RUKOJAVA_CONSOLE_ID", "4"}, {"JDK_JAVAC_OPTIONS", "-encoding \"UTF-8\""}}};
    QCOMPARE(el::readEditorMessage(el::startLine(start).trimmed()),
             std::optional<el::EditorMessage>(start));
    // Neither is taken for the other side's message, nor read when malformed.
    QVERIFY(!el::readEditorMessage(el::spareLine(12).trimmed()));
    QVERIFY(!el::readConsoleMessage(el::startLine(start).trimmed()));
    // Spare ids must be whole numbers above zero, and a spare that also carries a hello is
    // refused.
    for (const char *bad :
         {R"({"spare":0})", R"({"spare":-3})", R"({"spare":1.5})", R"({"spare":2,"hello":2})"})
        QVERIFY2(!el::readConsoleMessage(QByteArray(bad)), bad);
    // Refused starts: a relative folder, arguments that are not an array, a variable name
    // containing '=', no environment, and a negative id.
    for (const char *bad : {R"({"start":1,"arguments":["a"],"folder":"relative","environment":{}})",
                            R"({"start":1,"arguments":"a","folder":"/f","environment":{}})",
                            R"({"start":1,"arguments":[],"folder":"/f","environment":{"A=B":"c"}})",
                            R"({"start":1,"arguments":[],"folder":"/f"})",
                            R"({"start":-1,"arguments":[],"folder":"/f","environment":{}})"})
        QVERIFY2(!el::readEditorMessage(QByteArray(bad)), bad);
}

void TstEditorLink::splitterDropsOverlongLines()
{
    // The splitter keeps an unfinished line between feeds and hands back only lines that a newline
    // ends.
    el::LineSplitter splitter;
    QCOMPARE(splitter.feed("ab"), QList<QByteArray>());
    // "ab" and "c" join into "abc"; "d" stays pending.
    QCOMPARE(splitter.feed("c\nd"), QList<QByteArray>{"abc"});
    // An over-long line is dropped whole, however it arrives, and what follows it is kept.
    QCOMPARE(splitter.feed(QByteArray(el::kMaxLineBytes, 'x')), QList<QByteArray>());
    QCOMPARE(splitter.feed(QByteArray(10, 'y')), QList<QByteArray>());
    // After the dropped line, "next" and the empty line that follows are both handed back.
    QCOMPARE(splitter.feed("z\nnext\n\n"), (QList<QByteArray>{"next", ""}));
    // A line of exactly the limit still counts.
    const QByteArray full(el::kMaxLineBytes, 'q');
    // The limit is inclusive: a line of exactly kMaxLineBytes is kept.
    QCOMPARE(splitter.feed(full + '\n'), QList<QByteArray>{full});
}

void TstEditorLink::caretPlace_data()
{
    // selStart counts characters of the text, CR and LF each counting as one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("selStart");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << "class A {}" << qint64(0) << "1 行 1 列";
    QTest::newRow("after two TABs") << "a\r\n\t\tx" << qint64(5) << "2 行 3 列";
    QTest::newRow("end of the last line") << "a\r\nbc\r\nxyz" << qint64(10) << "3 行 4 列";
    QTest::newRow("right after a CR LF") << "abc\r\ndef" << qint64(5) << "2 行 1 列";
    QTest::newRow("line end before its CR LF") << "abc\r\ndef" << qint64(3) << "1 行 4 列";
}

void TstEditorLink::caretPlace()
{
    QFETCH(QString, text);
    QFETCH(qint64, selStart);
    QFETCH(QString, shown);
    Window w(m_dir.path());
    w.form->text1().setText(text);
    w.form->text1().setSelStart(selStart);
    // The panel must update on a set selection alone, without any key press.
    QCOMPARE(panel3(*w.form), shown);
    // Typing moves it too.
    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_Q);
    // The expected text comes from caretPlaceText with the widget's block number and the column
    // field of the row's text, the third space-separated field.
    QCOMPARE(panel3(*w.form),
             caretPlaceText(w.form->text1Box().widget()->textCursor().blockNumber(),
                            shown.section(u' ', 2, 2).toInt()));
}

void TstEditorLink::goToTheDocument_data()
{
    // Each row: the line and column asked for, the selection start and length it should produce,
    // and the panel text after it.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<qint64>("selStart");
    QTest::addColumn<qint64>("selLength");
    QTest::addColumn<QString>("shown");
    // "class A {\r\n\tint x = ;\r\n}\r\n"
    QTest::newRow("a character after a TAB") << 2 << 10 << qint64(20) << qint64(1) << "2 行 10 列";
    QTest::newRow("first line") << 1 << 1 << qint64(0) << qint64(1) << "1 行 1 列";
    // Column 500 is clamped to the end of "class A {", offset 9, with nothing selected.
    QTest::newRow("column past the line end") << 1 << 500 << qint64(9) << qint64(0) << "1 行 10 列";
    QTest::newRow("line past the end") << 99 << 1 << qint64(26) << qint64(0) << "4 行 1 列";
}

void TstEditorLink::goToTheDocument()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(qint64, selStart);
    QFETCH(qint64, selLength);
    QFETCH(QString, shown);
    const QString file = m_dir.filePath(QStringLiteral("A.java"));
    writeBytes(file, "class A {\r\n\tint x = ;\r\n}\r\n");
    // The file is passed quoted, as on a command line, so the form opens it at start.
    Window w(m_dir.path(), QStringLiteral("\"%1\"").arg(file));
    // Known values, checked at the end to show that a go-to leaves the edit state alone.
    w.form->state().dirty = 0;
    w.form->state().lastkey = 77;
    const QString before = w.form->text1().text();

    FakeConsole console;
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    // Reached through a link to the file: the same file all the same.
    const QString alias = m_dir.filePath(QStringLiteral("alias"));
    QFile::remove(alias);
    // A symbolic link to the folder: the go-to names the file through it and must still find the
    // open document.
    QVERIFY(QFile::link(m_dir.path(), alias));
    // Hello and go-to go out in one write; the server must split them into two lines.
    console.send(el::helloLine(1) + el::goToLine(alias + "/A.java", line, column));
    // The comma expression pumps the console before each count; QTRY_COMPARE repeats it while the
    // event loop runs.
    QTRY_COMPARE((console.pump(), console.received.size()), 1);
    QCOMPARE(console.received.first(), el::EditorMessage(el::Shown{true}));
    QCOMPARE(w.form->text1().selStart(), selStart);
    QCOMPARE(w.form->text1().selLength(), selLength);
    QCOMPARE(panel3(*w.form), shown);
    // Only the selection moves; the text stays as it was.
    QCOMPARE(w.form->text1().text(), before);
    QCOMPARE(w.form->state().dirty, 0);
    QCOMPARE(w.form->state().lastkey, 77);
}

void TstEditorLink::otherFilesAndBadLinesChangeNothing()
{
    const QString file = m_dir.filePath(QStringLiteral("B.java"));
    writeBytes(file, "class B {\r\n}\r\n");
    // A source outside the document's folder.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
    writeBytes(m_dir.filePath(QStringLiteral("sub/C.java")), "class C {\r\n}\r\n");
    Window w(m_dir.path(), QStringLiteral("\"%1\"").arg(file));
    w.form->text1().setSelStart(3);
    FakeConsole console;
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    // In order: a relative path, a line cut off mid-JSON, 100000 x's, C.java from a sub-folder,
    // and a file that does not exist; only the last two are well-formed requests.
    console.send(QByteArray(R"({"file":"B.java","line":2,"column":1})"
                            "\n{\"file\":\"" +
                            file.toUtf8() +
                            R"(","line":2,)"
                            "\n") +
                 QByteArray(100000, 'x') + "\n" +
                 el::goToLine(m_dir.filePath(QStringLiteral("sub/C.java")), 2, 1) +
                 el::goToLine(m_dir.filePath(QStringLiteral("Missing.java")), 1, 1));
    // Only the two well-formed requests are answered, both with "not shown".
    QTRY_COMPARE((console.pump(), console.received.size()), 2);
    QCOMPARE(console.received.at(0), el::EditorMessage(el::Shown{false}));
    QCOMPARE(console.received.at(1), el::EditorMessage(el::Shown{false}));
    // The selection set before stays where it was.
    QCOMPARE(w.form->text1().selStart(), 3);
    QCOMPARE(w.form->text1().selLength(), 0);

    // A document without a file is no target either.
    Window untitled(m_dir.path());
    FakeConsole other;
    QVERIFY(other.connectTo(untitled.form->consoleLink().server().serverName()));
    other.send(el::goToLine(file, 1, 1));
    QTRY_COMPARE((other.pump(), other.received.size()), 1);
    QCOMPARE(other.received.first(), el::EditorMessage(el::Shown{false}));
}

void TstEditorLink::oneConsoleAtATime()
{
    Window w(m_dir.path());
    Window otherEditor(m_dir.path());
    ConsoleLink &consoleLink = w.form->consoleLink();
    // Each editor listens at its own socket name.
    QVERIFY(consoleLink.server().serverName() !=
            otherEditor.form->consoleLink().server().serverName());

    QProcessEnvironment first;
    // prepareConsole fills the environment with the server name and a console id that the console
    // greets with.
    consoleLink.prepareConsole(first);
    QCOMPARE(first.value(QString::fromLatin1(el::kServerVariable)),
             consoleLink.server().serverName());
    FakeConsole one, stranger;
    QVERIFY(one.connectTo(first.value(QString::fromLatin1(el::kServerVariable))));
    one.send(el::helloLine(first.value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
    QVERIFY(stranger.connectTo(otherEditor.form->consoleLink().server().serverName()));
    // A console of the other editor; nothing done to this editor's consoles may touch it.
    stranger.send(el::helloLine(1));
    QTRY_COMPARE(consoleLink.server().consoleCount(), 1);

    QProcessEnvironment second;
    consoleLink.prepareConsole(second);
    // A new start closes the console that greeted for the previous start.
    consoleLink.consoleStarted(0);
    QTRY_VERIFY((one.pump(), one.closed()));
    // The console of the second start greets late, after a third start: closed then.
    QProcessEnvironment third;
    consoleLink.prepareConsole(third);
    consoleLink.consoleStarted(0);
    // late greets with the id of the second start after the third has started, so it is closed on
    // greeting; current carries the third id and stays.
    FakeConsole late, current;
    QVERIFY(late.connectTo(consoleLink.server().serverName()));
    late.send(
        el::helloLine(second.value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
    QVERIFY(current.connectTo(consoleLink.server().serverName()));
    current.send(
        el::helloLine(third.value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
    QTRY_VERIFY((late.pump(), late.closed()));
    current.pump();
    stranger.pump();
    QVERIFY(!current.closed());
    QVERIFY(!stranger.closed());
}

void TstEditorLink::socketIsPrivate_data()
{
    QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR set to a folder of the test
    QTest::addColumn<bool>("stale");         // a dead editor's socket lies at the name
    QTest::newRow("in the runtime folder") << true << false;
    QTest::newRow("over a stale socket") << true << true;
    QTest::newRow("without a runtime folder") << false << false;
}

void TstEditorLink::socketIsPrivate()
{
    QFETCH(bool, runtimeFolder);
    QFETCH(bool, stale);
    QTemporaryDir runtime;
    // Both the value and whether it was set are kept, so an unset variable is put back unset.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeFolder)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EditorLinkServer server;
    QString error;
    bool listening = false;
    if (stale) {
        const QString path = runtime.filePath(QStringLiteral("rukojava-stale"));
        QVERIFY(makeStaleSocket(path));
        // listenAt must take over a path where a stale socket file already lies.
        listening = server.listenAt(path, &error);
    } else {
        listening = server.listen(&error);
    }
    // Put back before QVERIFY2, which returns on failure and would leave the variable changed for
    // later tests.
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY2(listening, qPrintable(error));

    const QString path = server.serverName();
    // With a runtime folder the socket lies directly in it; without one it lies elsewhere.
    QCOMPARE(QFileInfo(path).absolutePath() == runtime.path(), runtimeFolder);
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("rukojava-")));
    // Zero-filled before stat fills it.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_uid, ::getuid());
    // Owned by the user running the test, with no group or other permission bits.
    QCOMPARE(info.st_mode & (S_IRWXG | S_IRWXO), mode_t(0));
    FakeConsole console;
    // The socket must still accept a console after all the checks.
    QVERIFY(console.connectTo(path));
    console.send(el::helloLine(1));
    QTRY_COMPARE(server.consoleCount(), 1);
}

void TstEditorLink::oldConsoleClosesOnlyAfterAStart_data()
{
    // Rows: what the second start meets, and whether it gets a console running.
    QTest::addColumn<QString>("next"); // what the next start meets
    QTest::addColumn<bool>("starts");
    QTest::newRow("a console that starts") << "started" << true;
    QTest::newRow("no console program") << "console missing" << false;
    QTest::newRow("the folder is gone") << "folder gone" << false;
}

void TstEditorLink::oldConsoleClosesOnlyAfterAStart()
{
    QFETCH(QString, next);
    QFETCH(bool, starts);
    QTemporaryDir dir;
    NotingStarter starter;
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.starter = &starter;
    options.settingsDir = dir.filePath(QStringLiteral("ruko"));
    Form1 form(options);
    // A console that ends at once: only whether it starts matters here.
    const QString console = QStringLiteral("/bin/true");
    QVERIFY(QFileInfo(console).isExecutable());
    form.javaBuild().setConsoleProgram(console);
    EditorState &st = form.state();
    st.jset = st.vset = 1;
    st.jdir = st.vdir = QStringLiteral("/opt/jdk/bin"); // no JDK: nothing to wait for
    const QString folder = dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(folder));
    // The form asks for a file name when compiling; this answer saves Hello.java in folder.
    dialogs.fileAnswers = {folder + QStringLiteral("/Hello.java")};
    form.text1().setText(QStringLiteral("class Hello extends Applet {}"));
    form.compile();
    // No box may appear; on failure the message shows the first box's text.
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(starter.environments.size(), 1);

    // The console of that start, with its applet running.
    FakeConsole old;
    // The old console greets with the server and id its start was given, as a real console would.
    QVERIFY(old.connectTo(starter.environments[0].value(QString::fromLatin1(el::kServerVariable))));
    old.send(el::helloLine(
        starter.environments[0].value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
    QTRY_COMPARE(form.consoleLink().server().consoleCount(), 1);

    // A console program path that does not exist in the temporary folder.
    if (next == QStringLiteral("console missing"))
        form.javaBuild().setConsoleProgram(dir.filePath(QStringLiteral("no-console")));
    if (next == QStringLiteral("folder gone"))
        QVERIFY(QDir(folder).removeRecursively());
    // With the folder removed, the second start is made through the "ext" action rather than
    // compile.
    if (next == QStringLiteral("folder gone"))
        form.action(QStringLiteral("ext"))->trigger();
    else
        form.compile();
    // A start is tried in every row, so the starter notes it even when it fails.
    QCOMPARE(starter.environments.size(), 2);
    if (starts) {
        QVERIFY(msg.shown.isEmpty());
        QTRY_VERIFY((old.pump(), old.closed()));
        return;
    }
    QCOMPARE(msg.shown.size(), 1);
    // One box, whose text must begin with the start-failure message.
    QVERIFY(msg.shown[0].text.startsWith(QStringLiteral("プログラムを起動できませんでした。")));
    QVERIFY(!old.closedBeforeAnswer(folder + QStringLiteral("/Hello.java")));
    // A failed start leaves the old console connected.
    QCOMPARE(form.consoleLink().server().consoleCount(), 1);

    // The next start that works closes it.
    form.javaBuild().setConsoleProgram(console);
    QVERIFY(QDir().mkpath(folder));
    form.action(QStringLiteral("ext"))->trigger();
    QCOMPARE(msg.shown.size(), 1);
    QTRY_VERIFY((old.pump(), old.closed()));
}

void TstEditorLink::closingTheEditorClosesItsConsoles_data()
{
    // Rows: whether the document is edited, the answer to the close question, and whether the
    // window then closes.
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer"); // to the close question
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing to ask") << false << int(MsgAnswer::Ok) << true;
    QTest::newRow("いいえ") << true << int(MsgAnswer::No) << true;
    QTest::newRow("キャンセル") << true << int(MsgAnswer::Cancel) << false;
    // Yes leads to saving, which, as the row name says, is cancelled, so the window stays open.
    QTest::newRow("はい, Save As cancelled") << true << int(MsgAnswer::Yes) << false;
}

void TstEditorLink::closingTheEditorClosesItsConsoles()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    // Held by pointer so the Window can be destroyed partway through the test.
    auto w = std::make_unique<Window>(m_dir.path());
    w->form->show();
    FakeConsole first, second;
    QVERIFY(first.connectTo(w->form->consoleLink().server().serverName()));
    first.send(el::helloLine(1));
    // One that has not greeted yet is the editor's all the same.
    QVERIFY(second.connectTo(w->form->consoleLink().server().serverName()));
    // Both count, the one that never greeted included.
    QTRY_COMPARE(w->form->consoleLink().server().consoleCount(), 2);
    if (edited)
        QTest::keyClick(w->form->text1Box().widget(), Qt::Key_A);
    w->msg.answers = {MsgAnswer(answer)};

    // close reports whether the window actually closed.
    QCOMPARE(w->form->close(), closes);
    QCOMPARE(w->msg.shown.size(), edited ? 1 : 0);
    if (!closes) {
        QVERIFY(!first.closedBeforeAnswer(m_dir.filePath(QStringLiteral("X.java"))));
        QVERIFY(!second.closedBeforeAnswer(m_dir.filePath(QStringLiteral("X.java"))));
        // Cleared so that closing the window at teardown has nothing to ask.
        w->form->state().dirty = 0;
        return;
    }
    // The editor ends right after its window closes: the message must be out by then.
    w.reset();
    for (FakeConsole *console : {&first, &second}) {
        QTRY_VERIFY((console->pump(), console->closed()));
        // Exactly one message each before the close.
        QVERIFY(console->received.size() == 1);
    }
}

void TstEditorLink::closingTheEditorEndsWhatItStarted_data()
{
    // Rows: whether the first console greets, whether scripts ignore SIGTERM, whether a close is
    // first cancelled, whether consoles are stopped, and the signal that ends the editor.
    QTest::addColumn<bool>("firstConnects");
    QTest::addColumn<bool>("stubborn"); // the console and its program ignore SIGTERM
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("stopped"); // both consoles are stopped (SIGSTOP)
    QTest::addColumn<int>("signal");   // the editor ends by it; 0: closed
    QTest::newRow("the second has not connected yet") << true << false << false << false << 0;
    QTest::newRow("neither has connected") << false << false << false << false << 0;
    QTest::newRow("programs that ignore SIGTERM") << true << true << false << false << 0;
    QTest::newRow("キャンセル: everything runs on") << true << false << true << false << 0;
    QTest::newRow("consoles stopped with SIGSTOP") << true << false << false << true << 0;
    QTest::newRow("SIGTERM: no question") << true << false << false << false << int(SIGTERM);
    QTest::newRow("SIGHUP: no question") << false << false << false << false << int(SIGHUP);
    QTest::newRow("SIGTERM, consoles stopped") << true << true << false << true << int(SIGTERM);
}

void TstEditorLink::closingTheEditorEndsWhatItStarted()
{
    QFETCH(bool, firstConnects);
    QFETCH(bool, stubborn);
    QFETCH(bool, cancelled);
    QFETCH(bool, stopped);
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(folder));
    // A console that starts a long program, as the viewer's java, and names both. As
    // the real console does, it gives the program a process group of its own
    // (bash's job control), which the console's group does not reach, and ends that
    // group at SIGTERM, unless it is deaf to it.
    const QString console = dir.filePath(QStringLiteral("console"));
    // set -m runs the background sleep in its own process group; the trap kills that group with
    // SIGKILL and exits on TERM, or ignores TERM when stubborn. Writing to part-$$ and then
    // renaming it means a reader never sees a half-written pids file; wait keeps the console
    // running.
    writeBytes(console, QByteArray("#!/bin/bash\nset -m\n") +
                            (stubborn ? "trap '' TERM\n" : "trap 'kill -KILL -$!; exit' TERM\n") +
                            "sleep 600 &\n"
                            "echo $$ $! > part-$$ && mv part-$$ pids-$$\n"
                            "wait\n");
    // Owner read and execute only, enough for the starter to run it.
    QVERIFY(QFile::setPermissions(console, QFile::ReadOwner | QFile::ExeOwner));

    NotingStarter starter;
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.starter = &starter;
    options.settingsDir = dir.filePath(QStringLiteral("ruko"));
    auto form = std::make_unique<Form1>(options);
    form->javaBuild().setConsoleProgram(console);
    EditorState &st = form->state();
    st.jset = st.vset = 1;
    st.jdir = st.vdir = QStringLiteral("/opt/jdk/bin"); // no JDK: nothing to wait for
    dialogs.fileAnswers = {folder + QStringLiteral("/Hello.java")};
    form->compile();
    // The first console greets; the link then closes it at the next start, which a
    // console that does not listen to the link lives through.
    FakeConsole first;
    // When the first console never greets, the editor must end it without any link to it.
    if (firstConnects) {
        const QProcessEnvironment &env = starter.environments.value(0);
        QVERIFY(first.connectTo(env.value(QString::fromLatin1(el::kServerVariable))));
        first.send(
            el::helloLine(env.value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
        QTRY_COMPARE_WITH_TIMEOUT(form->consoleLink().server().consoleCount(), 1, 30000);
    }
    // The second start; the first console, which never reads the link, keeps running through the
    // close it is sent.
    form->compile();
    QVERIFY2(msg.shown.isEmpty(), qPrintable(msg.shown.value(0).text));
    QCOMPARE(starter.environments.size(), 2);

    // Both consoles and their programs run: their ids are on disk.
    const QStringList names = {QStringLiteral("pids-*")};
    // Each console writes its pids file once its program has started; two files mean both are
    // running.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(names, QDir::Files).size(), 2, 30000);
    QList<qint64> pids;
    for (const QString &name : QDir(folder).entryList(names, QDir::Files)) {
        // Each file holds "console program", so the list alternates console pid, program pid.
        for (const QByteArray &pid : readBytes(folder + u'/' + name).trimmed().split(' '))
            pids << pid.toLongLong();
    }
    QCOMPARE(pids.size(), 4);
    for (const qint64 pid : pids)
        QVERIFY(pid > 0 && !processGone(pid));
    // Each program's group must differ from its console's, so ending the console's group alone
    // would not reach the program.
    for (qsizetype i = 1; i < pids.size(); i += 2)
        QVERIFY2(::getpgid(pid_t(pids[i])) != ::getpgid(pid_t(pids[i - 1])), "one group");
    // Only consoles, at even indices, are stopped; a stopped process keeps a SIGTERM pending and
    // runs no trap until it continues.
    if (stopped) {
        for (qsizetype i = 0; i < pids.size(); i += 2) {
            QCOMPARE(::kill(pid_t(pids[i]), SIGSTOP), 0);
            QTRY_VERIFY_WITH_TIMEOUT(processStopped(pids[i]), 30000);
        }
    }

    // After a cancelled close every process must still be running; dirty is cleared so the later
    // close asks nothing.
    if (cancelled) {
        QTest::keyClick(form->text1Box().widget(), Qt::Key_A);
        msg.answers = {MsgAnswer::Cancel};
        QVERIFY(!form->close());
        for (const qint64 pid : pids)
            QVERIFY2(!processGone(pid), qPrintable(QString::number(pid)));
        st.dirty = 0;
    }
    if (signal) {
        // Ended by the system: edited or not, nothing is asked.
        QTest::keyClick(form->text1Box().widget(), Qt::Key_A);
        bool ended = false;
        // The callback runs when the session ends; it ends the form's session and sets ended,
        // which the wait below polls.
        watchSessionEnd([&] {
            form->endSession();
            ended = true;
        });
        ::raise(signal);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // An empty callback, so a later session end does not reach the form, which is destroyed
        // below.
        watchSessionEnd([] {});
        QVERIFY(msg.shown.isEmpty());
        for (const qint64 pid : pids)
            QTRY_VERIFY2_WITH_TIMEOUT(processGone(pid), qPrintable(QString::number(pid)), 30000);
        st.dirty = 0;
    }
    // Every row ends with a close that must succeed; destroying the form must then end all four
    // processes.
    QVERIFY(form->close());
    form.reset();
    for (const qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(processGone(pid), qPrintable(QString::number(pid)), 30000);
}

QTEST_MAIN(TstEditorLink)
#include "tst_editorlink.moc"
