#include "app/consolelink.h"
#include "app/form1.h"
#include "app/statusbar1.h"
#include "core/editorlink.h"
#include "fakes/support.h"
#include "platform/editorlinkserver.h"
#include "platform/qttextbox.h"

#include <QLabel>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;
namespace el = ruko::editorlink;

namespace {

// A console as the editor sees it: a socket to the editor's server.
struct FakeConsole
{
    QLocalSocket socket;
    el::LineSplitter splitter;
    QList<el::EditorMessage> received;

    bool connectTo(const QString &name)
    {
        socket.connectToServer(name);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &line)
    {
        socket.write(line);
        socket.flush();
    }
    // Reads what has arrived, giving the editor's event loop a turn.
    void pump()
    {
        QCoreApplication::processEvents();
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(50);
        for (const QByteArray &line : splitter.feed(socket.readAll())) {
            if (const auto message = el::readEditorMessage(line))
                received.append(*message);
        }
    }
    bool closed() const
    {
        for (const auto &message : received) {
            if (std::holds_alternative<el::Close>(message))
                return true;
        }
        return false;
    }
};

QString panel3(Form1 &form)
{
    return form.statusBar1()->panel(3)->text();
}

} // namespace

class TstEditorLink : public QObject
{
    Q_OBJECT
private slots:
    void readConsoleMessage_data();
    void readConsoleMessage();
    void readEditorMessage();
    void splitterDropsOverlongLines();
    void caretPlace_data();
    void caretPlace();
    void goToTheDocument_data();
    void goToTheDocument();
    void otherFilesAndBadLinesChangeNothing();
    void oneConsoleAtATime();

private:
    QTemporaryDir m_dir;
};

void TstEditorLink::readConsoleMessage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("column");

    const QByteArray huge =
        "{\"file\":\"/" + QByteArray(70000, 'a') + "\",\"line\":1,\"column\":1}";
    QTest::newRow("good") << el::goToLine("/tmp/My Java/ハロー.java", 29, 5).trimmed() << true
                          << "/tmp/My Java/ハロー.java" << 29 << 5;
    QTest::newRow("round trip of a hello") << el::helloLine(7).trimmed() << true << "" << 0 << 0;
    QTest::newRow("negative place clamped")
        << QByteArray(R"({"file":"/a/B.java","line":-4,"column":0})") << true << "/a/B.java" << 1
        << 1;
    QTest::newRow("huge place clamped")
        << QByteArray(R"({"file":"/a/B.java","line":1e300,"column":99999999999})") << true
        << "/a/B.java" << el::kMaxPlace << el::kMaxPlace;
    QTest::newRow("relative path")
        << QByteArray(R"({"file":"B.java","line":1,"column":1})") << false << "" << 0 << 0;
    QTest::newRow("empty path") << QByteArray(R"({"file":"","line":1,"column":1})") << false << ""
                                << 0 << 0;
    QTest::newRow("place as text")
        << QByteArray(R"({"file":"/B.java","line":"3","column":1})") << false << "" << 0 << 0;
    QTest::newRow("missing column")
        << QByteArray(R"({"file":"/B.java","line":3})") << false << "" << 0 << 0;
    QTest::newRow("extra member")
        << QByteArray(R"({"file":"/B.java","line":3,"column":1,"run":"rm -rf /"})") << false << ""
        << 0 << 0;
    QTest::newRow("malformed") << QByteArray(R"({"file":"/B.java","line":3,)") << false << "" << 0
                               << 0;
    QTest::newRow("array") << QByteArray(R"(["/B.java",3,1])") << false << "" << 0 << 0;
    QTest::newRow("not json") << QByteArray("B.java:3: error: x") << false << "" << 0 << 0;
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
    const auto message = el::readConsoleMessage(line);
    QCOMPARE(message.has_value(), valid);
    if (!valid)
        return;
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
    QCOMPARE(el::readEditorMessage(el::shownLine(true).trimmed()),
             std::optional<el::EditorMessage>(el::Shown{true}));
    QCOMPARE(el::readEditorMessage(el::shownLine(false).trimmed()),
             std::optional<el::EditorMessage>(el::Shown{false}));
    QCOMPARE(el::readEditorMessage(el::closeLine().trimmed()),
             std::optional<el::EditorMessage>(el::Close{}));
    for (const char *bad :
         {R"({"close":false})", R"({"shown":1})", R"({"shown":true,"x":1})", "close", R"({})"})
        QVERIFY2(!el::readEditorMessage(QByteArray(bad)), bad);
}

void TstEditorLink::splitterDropsOverlongLines()
{
    el::LineSplitter splitter;
    QCOMPARE(splitter.feed("ab"), QList<QByteArray>());
    QCOMPARE(splitter.feed("c\nd"), QList<QByteArray>{"abc"});
    // An over-long line is dropped whole, however it arrives, and what follows it is kept.
    QCOMPARE(splitter.feed(QByteArray(el::kMaxLineBytes, 'x')), QList<QByteArray>());
    QCOMPARE(splitter.feed(QByteArray(10, 'y')), QList<QByteArray>());
    QCOMPARE(splitter.feed("z\nnext\n\n"), (QList<QByteArray>{"next", ""}));
    // A line of exactly the limit still counts.
    const QByteArray full(el::kMaxLineBytes, 'q');
    QCOMPARE(splitter.feed(full + '\n'), QList<QByteArray>{full});
}

void TstEditorLink::caretPlace_data()
{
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
    QCOMPARE(panel3(*w.form), shown);
    // Typing moves it too.
    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_Q);
    QCOMPARE(panel3(*w.form),
             caretPlaceText(w.form->text1Box().widget()->textCursor().blockNumber(),
                            shown.section(u' ', 2, 2).toInt()));
}

void TstEditorLink::goToTheDocument_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<qint64>("selStart");
    QTest::addColumn<qint64>("selLength");
    QTest::addColumn<QString>("shown");
    // "class A {\r\n\tint x = ;\r\n}\r\n"
    QTest::newRow("a character after a TAB") << 2 << 10 << qint64(20) << qint64(1) << "2 行 10 列";
    QTest::newRow("first line") << 1 << 1 << qint64(0) << qint64(1) << "1 行 1 列";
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
    Window w(m_dir.path(), QStringLiteral("\"%1\"").arg(file));
    w.form->state().dirty = 0;
    w.form->state().lastkey = 77;
    const QString before = w.form->text1().text();

    FakeConsole console;
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    // Reached through a link to the file: the same file all the same.
    const QString alias = m_dir.filePath(QStringLiteral("alias"));
    QFile::remove(alias);
    QVERIFY(QFile::link(m_dir.path(), alias));
    console.send(el::helloLine(1) + el::goToLine(alias + "/A.java", line, column));
    QTRY_COMPARE((console.pump(), console.received.size()), 1);
    QCOMPARE(console.received.first(), el::EditorMessage(el::Shown{true}));
    QCOMPARE(w.form->text1().selStart(), selStart);
    QCOMPARE(w.form->text1().selLength(), selLength);
    QCOMPARE(panel3(*w.form), shown);
    QCOMPARE(w.form->text1().text(), before);
    QCOMPARE(w.form->state().dirty, 0);
    QCOMPARE(w.form->state().lastkey, 77);
}

void TstEditorLink::otherFilesAndBadLinesChangeNothing()
{
    const QString file = m_dir.filePath(QStringLiteral("B.java"));
    writeBytes(file, "class B {\r\n}\r\n");
    writeBytes(m_dir.filePath(QStringLiteral("C.java")), "class C {\r\n}\r\n");
    Window w(m_dir.path(), QStringLiteral("\"%1\"").arg(file));
    w.form->text1().setSelStart(3);
    FakeConsole console;
    QVERIFY(console.connectTo(w.form->consoleLink().server().serverName()));
    console.send(QByteArray(R"({"file":"B.java","line":2,"column":1})"
                            "\n{\"file\":\"" +
                            file.toUtf8() +
                            R"(","line":2,)"
                            "\n") +
                 QByteArray(100000, 'x') + "\n" +
                 el::goToLine(m_dir.filePath(QStringLiteral("C.java")), 2, 1) +
                 el::goToLine(m_dir.filePath(QStringLiteral("Missing.java")), 1, 1));
    // Only the two well-formed requests are answered, both with "not shown".
    QTRY_COMPARE((console.pump(), console.received.size()), 2);
    QCOMPARE(console.received.at(0), el::EditorMessage(el::Shown{false}));
    QCOMPARE(console.received.at(1), el::EditorMessage(el::Shown{false}));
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
    QVERIFY(consoleLink.server().serverName() !=
            otherEditor.form->consoleLink().server().serverName());

    QProcessEnvironment first;
    consoleLink.prepareConsole(first);
    QCOMPARE(first.value(QString::fromLatin1(el::kServerVariable)),
             consoleLink.server().serverName());
    FakeConsole one, stranger;
    QVERIFY(one.connectTo(first.value(QString::fromLatin1(el::kServerVariable))));
    one.send(el::helloLine(first.value(QString::fromLatin1(el::kConsoleIdVariable)).toLongLong()));
    QVERIFY(stranger.connectTo(otherEditor.form->consoleLink().server().serverName()));
    stranger.send(el::helloLine(1));
    QTRY_COMPARE(consoleLink.server().consoleCount(), 1);

    QProcessEnvironment second;
    consoleLink.prepareConsole(second);
    QTRY_VERIFY((one.pump(), one.closed()));
    // The console of the second start greets late, after a third start: closed then.
    QProcessEnvironment third;
    consoleLink.prepareConsole(third);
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

QTEST_MAIN(TstEditorLink)
#include "tst_editorlink.moc"
