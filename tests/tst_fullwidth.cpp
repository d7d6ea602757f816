#include "compile/fullwidthscan.h"
#include "fakes/fakedialogs.h"
#include "fakes/faketextbox.h"
#include "platform/qttextbox.h"

#include <QtTest>

using namespace ruko;
using namespace ruko::test;

class TstFullWidth : public QObject
{
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void largeText();
    void ask_data();
    void ask();
    void nothingFoundAsksNothing();
    void goToOnTheRealTextBox();
};

// Rows: the text (u"" literals, so \u3000 is the ideographic space), then what the
// scan finds: the count, and the first one's caret position, line and column.
void TstFullWidth::scan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");

    auto row = [](const char *name, const char16_t *text, qint64 count, qint64 position,
                  qint64 line, qint64 column) {
        QTest::newRow(name) << QString::fromUtf16(text) << count << position << line << column;
    };
    row("plain code", u"int a = 1; // comment\r\n", 0, -1, 0, 0);
    row("space in code", u"int\u3000a;", 1, 3, 1, 4);
    row("after a CR LF", u"class A {\r\n\tint\u3000a;\r\n}", 1, 15, 2, 5);
    row("every one counted, first reported", u"a\uFF1B\u3000 \uFF5E", 3, 1, 1, 2);
    row("range edges", u"\uFF00\uFF5F\u3001\u2003 \uFF01", 1, 5, 1, 6);
    row("full-width letter and digit", u"int \uFF41 = \uFF11;", 2, 4, 1, 5);
    row("in a string", u"s = \"a\u3000b\";", 0, -1, 0, 0);
    row("escaped quote stays in the string", u"\"\\\"\u3000\"", 0, -1, 0, 0);
    row("escaped backslash ends the string", u"\"\\\\\"\u3000", 1, 4, 1, 5);
    row("in a char literal", u"c = '\u3000';", 0, -1, 0, 0);
    row("escaped apostrophe", u"'\\''\u3000", 1, 4, 1, 5);
    row("double quote in a char literal", u"'\"'\u3000\"", 1, 3, 1, 4);
    row("empty string is not a text block", u"\"\"\u3000", 1, 2, 1, 3);
    row("open string ends at its line", u"\"abc\r\n\u3000", 1, 6, 2, 1);
    row("line comment", u"// \u3000\r\nx\u3000", 1, 7, 2, 2);
    row("line comment ends at a lone LF", u"// \u3000\nx\u3000", 1, 6, 2, 2);
    row("block comment over lines", u"/* \u3000\r\n \u3000 */x\u3000", 1, 12, 2, 7);
    row("open block comment", u"/* \u3000\r\n\u3000", 0, -1, 0, 0);
    row("star slash outside a comment", u"a */ b\u3000", 1, 6, 1, 7);
    row("division", u"a / b\u3000", 1, 5, 1, 6);
    row("comment start in a string", u"\"//\"\u3000", 1, 4, 1, 5);
    row("block start in a char", u"'/' * 2\u3000", 1, 7, 1, 8);
    row("string start in a comment", u"// \"\r\n\u3000", 1, 6, 2, 1);
    row("text block", u"s = \"\"\"\r\n  \u3000 \" \"\" \\\"\"\"\r\n  \"\"\";\u3000", 1, 30, 3, 7);
    row("open text block", u"\"\"\"\r\n\u3000", 0, -1, 0, 0);
    row("lone CR and LF lines", u"a\nb\rc\u3000", 1, 5, 3, 2);
    row("backslash at the very end", u"\"\\", 0, -1, 0, 0);
    // javac ends a string or char literal at its line end, backslash or not.
    row("backslash before a lone CR", u"\"\\\r\u3000", 1, 3, 2, 1);
    row("backslash before a lone LF", u"'\\\n\u3000", 1, 3, 2, 1);
    row("backslash before CR LF", u"s = \"a\\\r\n\u3000", 1, 9, 2, 1);
    row("text block goes on after a backslash line end", u"\"\"\"\r\na\\\r\n\u3000\"\"\"\u3000", 1,
        13, 3, 5);
}

void TstFullWidth::scan()
{
    QFETCH(QString, text);
    const FullWidthScan s = scanFullWidth(text);
    QTEST(s.count, "count");
    QTEST(s.position, "position");
    QTEST(s.line, "line");
    QTEST(s.column, "column");
}

// 10 MB of code with full-width text in strings and comments, and one slip at the end.
void TstFullWidth::largeText()
{
    const QString lines[] = {
        QStringLiteral("\t\tg.drawString(\"こんにちは　世界！\", 10, 20); // 挨拶　です"),
        QStringLiteral("\t\t/* 全角（コメント）\r\n\t\t　*/ char c = '　';"),
        QStringLiteral("\t\tString t = \"\"\"\r\n\t\t　Ｔｅｘｔ\r\n\t\t\"\"\";"),
    };
    QString text;
    text.reserve(10 * 1024 * 1024 + 200);
    qint64 lineCount = 0;
    for (int i = 0; text.size() < 10 * 1024 * 1024; ++i) {
        const QString &line = lines[i % 3];
        text += line;
        text += QLatin1String("\r\n");
        lineCount += line.count(QLatin1Char('\n')) + 1;
    }
    const qint64 position = text.size() + 4;
    text += QStringLiteral("\tint\u3000x;\r\n");

    const FullWidthScan s = scanFullWidth(text);
    QCOMPARE(s.count, 1);
    QCOMPARE(s.position, position);
    QCOMPARE(s.line, lineCount + 1);
    QCOMPARE(s.column, 5);
}

void TstFullWidth::ask_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("compile");
    QTest::newRow("yes goes there") << MsgAnswer::Yes << false;
    QTest::newRow("no compiles") << MsgAnswer::No << true;
}

void TstFullWidth::ask()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, compile);
    FakeTextBox box;
    box.setText(QStringLiteral("class A {\r\n\tint a;\u3000// ｘ\r\n\tint\uFF4D;\r\n}\r\n"));
    box.setSelStart(2);
    ScriptedMsgBox msg;
    msg.answers.push_back(answer);

    QCOMPARE(checkFullWidth(box, msg), compile);

    QCOMPARE(msg.shown.size(), 1);
    const auto &shown = msg.shown.first();
    QCOMPARE(shown.buttons, MsgButtons::YesNo);
    QCOMPARE(shown.icon, MsgIcon::Exclamation);
    QCOMPARE(shown.title, fullWidthTitle());
    QVERIFY2(shown.text.contains(QStringLiteral("2 個")), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QStringLiteral("2 行目の 8 文字目")), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QStringLiteral("全角スペース")), qPrintable(shown.text));
    if (compile) {
        QCOMPARE(box.selStart(), 2);
        QCOMPARE(box.selLength(), 0);
        QCOMPARE(box.focusCount, 0);
    } else {
        QCOMPARE(box.selStart(), 18);
        QCOMPARE(box.selText(), QStringLiteral("\u3000"));
        QCOMPARE(box.focusCount, 1);
    }
}

void TstFullWidth::nothingFoundAsksNothing()
{
    FakeTextBox box;
    box.setText(QStringLiteral("String s = \"　\"; // ！\r\n"));
    ScriptedMsgBox msg;
    QVERIFY(checkFullWidth(box, msg));
    QVERIFY(msg.shown.isEmpty());
}

// The real box maps CR LF positions onto its own lines: the selection must land on
// the character itself, several lines down.
void TstFullWidth::goToOnTheRealTextBox()
{
    QWidget window;
    QtTextBox box(&window);
    box.setText(QStringLiteral("a\r\nb\r\n\r\n  x = y\uFF0B1;\r\n"));
    ScriptedMsgBox msg;
    msg.answers.push_back(MsgAnswer::Yes);
    QVERIFY(!checkFullWidth(box, msg));
    QCOMPARE(box.selText(), QStringLiteral("\uFF0B"));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("4 行目の 8 文字目の「＋」です")));
}

QTEST_MAIN(TstFullWidth)
#include "tst_fullwidth.moc"
