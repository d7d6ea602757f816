/*
 * Tests the check that looks through Java source held in a QString for characters javac rejects,
 * and for full-width letters and digits it accepts, while skipping strings, char literals, text
 * blocks and comments. scanFullWidth returns a count and, for the first hit, a zero-based caret
 * position with a one-based line and column. checkFullWidth then asks through a message box: it
 * either returns true so compiling goes ahead, or selects the first hit and returns false. Fake
 * text and message boxes script the answers and record what was shown; a few tests use the real Qt
 * widgets, and two compare against an installed JDK 17 and skip when it is absent.
 */
#include "compile/fullwidthscan.h"
#include "fakes/fakedialogs.h"
#include "fakes/faketextbox.h"
#include "platform/qtmsgbox.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"

#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

// Qt Test runs each private slot as a test case; an X_data slot fills the table that QFETCH and
// QTEST read in the slot of the same name, once per row.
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
    void questionNamesTheCharacter_data();
    void questionNamesTheCharacter();
    void questionSaysWhichKind_data();
    void questionSaysWhichKind();
    void questionFitsTheBox();
    void tableIsTheJdks();
    void agreesWithJavac();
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

    // The text is taken as UTF-16 so rows can write code points as escapes, including ones beyond
    // the basic plane, which become surrogate pairs in the u"" literal.
    auto row = [](const char *name, const char16_t *text, qint64 count, qint64 position,
                  qint64 line, qint64 column) {
        QTest::newRow(name) << QString::fromUtf16(text) << count << position << line << column;
    };
    // When nothing is found, the scan reports position -1 and line and column 0.
    row("plain code", u"int a = 1; // comment\r\n", 0, -1, 0, 0);
    row("space in code", u"int\u3000a;", 1, 3, 1, 4);
    row("after a CR LF", u"class A {\r\n\tint\u3000a;\r\n}", 1, 15, 2, 5);
    // There are three hits (U+FF1B, U+3000, U+FF5E); the plain space is not one, and only the
    // first hit sets position, line and column.
    row("every one counted, first reported", u"a\uFF1B\u3000 \uFF5E", 3, 1, 1, 2);
    row("neighbours of the full-width forms", u"\uFF00\uFF5F\u3001\u2003 \uFF01", 5, 0, 1, 1);
    row("full-width letter and digit", u"int \uFF41 = \uFF11;", 2, 4, 1, 5);
    row("in a string", u"s = \"a\u3000b\";", 0, -1, 0, 0);
    // The backslash escapes the second quote, so the string is still open at U+3000 and the last
    // quote closes it.
    row("escaped quote stays in the string", u"\"\\\"\u3000\"", 0, -1, 0, 0);
    // Here the two backslashes are one escaped backslash, so the third quote closes the string and
    // U+3000 at index 4 lies in code.
    row("escaped backslash ends the string", u"\"\\\\\"\u3000", 1, 4, 1, 5);
    row("in a char literal", u"c = '\u3000';", 0, -1, 0, 0);
    row("escaped apostrophe", u"'\\''\u3000", 1, 4, 1, 5);
    // A double quote inside a char literal opens no string: the literal ends at index 2, U+3000 at
    // 3 is code, and the last quote opens a string that never closes.
    row("double quote in a char literal", u"'\"'\u3000\"", 1, 3, 1, 4);
    // Two quotes make an empty string; only three open a text block, so U+3000 at index 2 counts.
    row("empty string is not a text block", u"\"\"\u3000", 1, 2, 1, 3);
    row("open string ends at its line", u"\"abc\r\n\u3000", 1, 6, 2, 1);
    row("line comment", u"// \u3000\r\nx\u3000", 1, 7, 2, 2);
    row("line comment ends at a lone LF", u"// \u3000\nx\u3000", 1, 6, 2, 2);
    row("block comment over lines", u"/* \u3000\r\n \u3000 */x\u3000", 1, 12, 2, 7);
    // An unclosed block comment runs to the end of the text and hides both U+3000.
    row("open block comment", u"/* \u3000\r\n\u3000", 0, -1, 0, 0);
    row("star slash outside a comment", u"a */ b\u3000", 1, 6, 1, 7);
    row("division", u"a / b\u3000", 1, 5, 1, 6);
    row("comment start in a string", u"\"//\"\u3000", 1, 4, 1, 5);
    row("block start in a char", u"'/' * 2\u3000", 1, 7, 1, 8);
    row("string start in a comment", u"// \"\r\n\u3000", 1, 6, 2, 1);
    row("text block", u"s = \"\"\"\r\n  \u3000 \" \"\" \\\"\"\"\r\n  \"\"\";\u3000", 1, 30, 3, 7);
    row("open text block", u"\"\"\"\r\n\u3000", 0, -1, 0, 0);
    row("lone CR and LF lines", u"a\nb\rc\u3000", 1, 5, 3, 2);
    // A backslash as the last character of an open string must not make the scan read past the
    // end; there is nothing to report.
    row("backslash at the very end", u"\"\\", 0, -1, 0, 0);
    // javac ends a string or char literal at its line end, backslash or not.
    row("backslash before a lone CR", u"\"\\\r\u3000", 1, 3, 2, 1);
    row("backslash before a lone LF", u"'\\\n\u3000", 1, 3, 2, 1);
    row("backslash before CR LF", u"s = \"a\\\r\n\u3000", 1, 9, 2, 1);
    row("text block goes on after a backslash line end", u"\"\"\"\r\na\\\r\n\u3000\"\"\"\u3000", 1,
        13, 3, 5);
    // Every other character javac does not take in code, by its own rule.
    row("curly quotes", u"s = \u201Dabc\u201D;", 2, 4, 1, 5);
    row("curly quotes in a string and a comment", u"s = \"\u201Cx\u201D\"; // \u2018y\u2019", 0, -1,
        0, 0);
    row("no-break space", u"int\u00A0a;", 1, 3, 1, 4);
    row("zero-width space before a word", u"int \u200Ba;", 1, 4, 1, 5);
    // The same U+200B that is reported where a word would start, in the row above, passes inside a
    // word.
    row("zero-width space inside a word is skipped", u"int a\u200Bb;", 0, -1, 0, 0);
    row("ideographic comma and full stop", u"f(a\u3001b)\u3002", 2, 3, 1, 4);
    row("Japanese identifiers", u"int \u540D\u524D = 1;\r\n\u30AB\u30FC\u30C92++;", 0, -1, 0, 0);
    // A combining mark after a letter belongs to the word; the one that starts a word, at index
    // 12, is reported.
    row("mark after a letter, and before one", u"int a\u0301; int \u0301b;", 1, 12, 1, 13);
    // U+0661 passes after a letter in a word but is reported at index 5, where it stands as a
    // number.
    row("non-ASCII digit in a word, and as a number", u"a\u0661 = \u0661;", 1, 5, 1, 6);
    row("non-ASCII digit after ASCII digits", u"x = 1\u0661;", 1, 5, 1, 6);
    row("a letter beyond ASCII after a number", u"1\u3042\u0301", 0, -1, 0, 0);
    row("hash and backquote", u"#x`", 2, 0, 1, 1);
    row("lone backslash", u"a \\ b", 1, 2, 1, 3);
    // Unicode escapes with any number of u's are read as the letters they encode, so the line
    // passes.
    row("escaped letter", u"int \\u0061\\uuu0062;", 0, -1, 0, 0);
    // Escapes as javac reads them, before it looks for comments and literals.
    row("escaped comment opener", u"\\u002f\\u002a \u3000\r\n\u3000 */ x\u3000", 1, 22, 2, 7);
    row("escaped line comment", u"\\u002f\\u002f \u65E5\u672C\u8A9E\u3002", 0, -1, 0, 0);
    row("escaped backslash ends a char", u"char q = '\\u005c''; int\u3000e;", 1, 23, 1, 24);
    row("escaped quote opens a string", u"String s = \\u0022a\"; int\u3000f;", 1, 24, 1, 25);
    // An even run of backslashes starts no escape, so both backslashes count as stray characters
    // and "u0061" is an ordinary word.
    row("a backslash after a backslash starts no escape", u"\\\\u0061", 2, 0, 1, 1);
    row("escaped curly quote", u"s = \\u201D;", 1, 4, 1, 5);
    row("broken escape", u"x\r\n\\u00G1", 1, 3, 2, 1);
    // Controls inside a word pass; the lone U+0001 at 4 and the vertical tab at 6 are the two that
    // are reported.
    row("control characters in a word, and alone", u"a\u0001\u007F \u0001 \u000B", 2, 4, 1, 5);
    row("identifier beyond the basic plane", u"int \U00020BB7\U00020BB7;", 0, -1, 0, 0);
    // U+1F600 takes two UTF-16 units; it counts once, and the hit is at the first unit, index 1.
    row("symbol beyond the basic plane", u"x\U0001F600", 1, 1, 1, 2);
    // A lone low surrogate and a lone high one, with a 0 ending the array for fromUtf16; each is
    // reported, the first at index 1.
    static const char16_t loneSurrogates[] = {u'a', 0xDC00, u' ', 0xD800, 0};
    row("lone surrogates", loneSurrogates, 2, 1, 1, 2);
    row("end-of-file mark at the end", u"class A {}\u001A\r\n", 0, -1, 0, 0);
    // U+001A passes inside a word; standing alone before more code, at index 4, it is the one
    // reported.
    row("end-of-file mark in a word, and before code", u"a\u001Ab \u001A b", 1, 4, 1, 5);
    row("end-of-file mark ending a word before a literal", u"m\u001A\"x\";", 0, -1, 0, 0);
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
    // Each entry hides full-width text in a string, comment, char literal or text block, and the
    // last two hold CR LF pairs of their own.
    const QString lines[] = {
        QStringLiteral("\t\tg.drawString(\"こんにちは　世界！\", 10, 20); // 挨拶　です"),
        QStringLiteral("\t\t/* 全角（コメント）\r\n\t\t　*/ char c = '　';"),
        QStringLiteral("\t\tString t = \"\"\"\r\n\t\t　Ｔｅｘｔ\r\n\t\t\"\"\";"),
    };
    QString text;
    text.reserve(10 * 1024 * 1024 + 200);
    qint64 lineCount = 0;
    // Whole entries are added until at least 10 * 1024 * 1024 UTF-16 units are reached, so the
    // text ends just past that size; the reserve leaves room for the slip line.
    for (int i = 0; text.size() < 10 * 1024 * 1024; ++i) {
        const QString &line = lines[i % 3];
        text += line;
        text += QLatin1String("\r\n");
        // Each entry adds its inner line ends plus the CR LF appended after it, so lineCount is
        // the number of the last full line and the slip lies on the next one.
        lineCount += line.count(QLatin1Char('\n')) + 1;
    }
    // The slip follows a tab and "int", four characters past the current end, which also puts it
    // at column 5.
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
    // Yes means go to the character, so checkFullWidth returns false; No means compile, so it
    // returns true.
    QTest::newRow("yes goes there") << MsgAnswer::Yes << false;
    QTest::newRow("no compiles") << MsgAnswer::No << true;
}

void TstFullWidth::ask()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, compile);
    FakeTextBox box;
    box.setText(QStringLiteral("class A {\r\n\tint a;\u3000// ｘ\r\n\tint\uFF4D;\r\n}\r\n"));
    // A caret at 2 shows whether the check moves the selection: No must leave it alone, and Yes
    // must select just the hit.
    box.setSelStart(2);
    ScriptedMsgBox msg;
    msg.answers.push_back(answer);

    QCOMPARE(checkFullWidth(box, msg), compile);

    QCOMPARE(msg.shown.size(), 1);
    const auto &shown = msg.shown.first();
    QCOMPARE(shown.buttons, MsgButtons::YesNo);
    QCOMPARE(shown.icon, MsgIcon::Exclamation);
    QCOMPARE(shown.title, QStringLiteral("Java で使えない文字と全角の英数字の確認"));
    // Only the first line of the question is compared whole; the place and the character's name
    // are checked with contains.
    QCOMPARE(shown.text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Java で使えない文字が 1 個、全角の英数字が 1 個あります。"));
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

void TstFullWidth::questionNamesTheCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");    // part of the question
    QTest::addColumn<QString>("selected"); // what Yes selects
    auto row = [](const char *name, const char16_t *text, const char16_t *named,
                  const char16_t *selected) {
        QTest::newRow(name) << QString::fromUtf16(text) << QString::fromUtf16(named)
                            << QString::fromUtf16(selected);
    };
    // The place is given as line and character counts; invisible characters are named by code
    // point only, and the others are shown in brackets with their U+ value.
    row("curly quote", u"s = \u201Dx\u201D;", u"1 行目の 5 文字目の「\u201D」（U+201D）です",
        u"\u201D");
    row("no-break space", u"int\u00A0a;", u"目に見えない文字（U+00A0）", u"\u00A0");
    row("zero-width space", u"\r\n \u200Bx", u"2 行目の 2 文字目の目に見えない文字（U+200B）",
        u"\u200B");
    row("ideographic comma", u"f(a\u3001b);", u"「\u3001」（U+3001）", u"\u3001");
    row("ideographic space", u"int\u3000a;", u"1 行目の 4 文字目の全角スペース（U+3000）です",
        u"\u3000");
    row("full-width digit", u"int a\uFF11;", u"「\uFF11」（U+FF11）", u"\uFF11");
    row("beyond the basic plane", u"x\U0001F600;", u"「\U0001F600」（U+1F600）", u"\U0001F600");
    // The source spells the curly quote as an escape: the question shows the decoded character
    // with upper-case hex, while Yes selects the six characters as written.
    row("written as an escape", u"s = \\u201d;", u"「\u201D」（U+201D）", u"\\u201d");
}

void TstFullWidth::questionNamesTheCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    QFETCH(QString, selected);
    FakeTextBox box;
    box.setText(text);
    ScriptedMsgBox msg;
    msg.answers.push_back(MsgAnswer::Yes);
    QVERIFY(!checkFullWidth(box, msg));
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY2(msg.shown.at(0).text.contains(named), qPrintable(msg.shown.at(0).text));
    QCOMPARE(box.selText(), selected);
}

// Characters javac rejects and full-width forms it takes are counted and named
// apart, in the title and in the first line.
void TstFullWidth::questionSaysWhichKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("effect"); // the line after the place
    QTest::newRow("only rejected") << QString::fromUtf16(u"int\u3000a; s = \u201Dx\u201D;")
                                   << QStringLiteral("Java で使えない文字の確認")
                                   << QStringLiteral("Java で使えない文字が 3 個あります。")
                                   << QStringLiteral("このままではコンパイルエラーになります。");
    QTest::newRow("only full-width, taken by javac")
        << QString::fromUtf16(u"int \u70B9\u6570\uFF11 = 1;")
        << QStringLiteral("全角の英数字の確認") << QStringLiteral("全角の英数字が 1 個あります。")
        << QStringLiteral("コンパイルはできますが、打ち間違いかもしれません。");
    // The first hit here is the full-width a, yet the title and the effect line still follow the
    // rejected ones.
    QTest::newRow("both, a full-width one first")
        << QString::fromUtf16(u"int \uFF41 = 1;\r\nint b = 2\u3000+\u201D;")
        << QStringLiteral("Java で使えない文字と全角の英数字の確認")
        << QStringLiteral("Java で使えない文字が 2 個、全角の英数字が 1 個あります。")
        << QStringLiteral("このままではコンパイルエラーになります。");
    // Inside numeric literals, both full-width and other non-ASCII digits count as rejected, not
    // as full-width forms.
    QTest::newRow("digits beyond ASCII in numbers are rejected")
        << QString::fromUtf16(u"int x = 0x1\uFF41, y = 1\u0663, z = 0b\uFF11;")
        << QStringLiteral("Java で使えない文字の確認")
        << QStringLiteral("Java で使えない文字が 3 個あります。")
        << QStringLiteral("このままではコンパイルエラーになります。");
    QTest::newRow("a full-width digit starting a word is rejected")
        << QString::fromUtf16(u"int \uFF11a;") << QStringLiteral("Java で使えない文字の確認")
        << QStringLiteral("Java で使えない文字が 1 個あります。")
        << QStringLiteral("このままではコンパイルエラーになります。");
}

void TstFullWidth::questionSaysWhichKind()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);
    QFETCH(QString, effect);
    FakeTextBox box;
    box.setText(text);
    ScriptedMsgBox msg;
    msg.answers.push_back(MsgAnswer::No);
    QVERIFY(checkFullWidth(box, msg));
    QCOMPARE(msg.shown.size(), 1);
    QCOMPARE(msg.shown.at(0).title, title);
    const QStringList lines = msg.shown.at(0).text.split(QLatin1Char('\n'));
    // value returns an empty string past the end, so a shorter message fails the comparison
    // instead of indexing out of range; index 1 holds the place.
    QCOMPARE(lines.value(0), firstLine);
    QCOMPARE(lines.value(2), effect);
}

// The longest question, on the real message box, fits a box no bigger than the
// main window's design size, every line shown.
void TstFullWidth::questionFitsTheBox()
{
    // One full-width letter, 9999 curly quotes and a final U+3000 give 10000 rejected characters,
    // the largest count this suite shows.
    QString text = QString::fromUtf16(u"int \uFF41 = 1;\r\n");
    for (int i = 0; i < 9999; ++i)
        text += QStringLiteral("x = \u201D;\r\n");
    text += QString::fromUtf16(u"\u3000");
    const FullWidthScan scan = scanFullWidth(text);
    QCOMPARE(scan.illegal, 10000);
    QWidget parent;
    QtMsgBox msg(&parent);
    QSize size;
    bool allShown = false;
    QString title;
    // A zero-delay timer fires once the modal box's own event loop is running, so it can measure
    // the box and then close it with No, which lets show return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        size = box->size();
        title = box->windowTitle();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // The question's label is the one containing "あります"; it counts as fully shown when its
            // height covers what it needs at its width, or its size hint.
            if (label->text().contains(QStringLiteral("あります")))
                allShown = label->heightForWidth(label->width()) <= label->height() ||
                           label->sizeHint().height() <= label->height();
        }
        box->done(QMessageBox::No);
    });
    QCOMPARE(msg.show(fullWidthMessage(scan), MsgButtons::YesNo, MsgIcon::Exclamation,
                      fullWidthTitle(scan)),
             MsgAnswer::No);
    QVERIFY(allShown);
    QCOMPARE(title, QStringLiteral("Java で使えない文字と全角の英数字の確認"));
    // Both limits are given in twips and converted to pixels before they are compared with the
    // size of the box as shown.
    QVERIFY2(size.width() <= twipsToPixels(6624) && size.height() <= twipsToPixels(4968),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

namespace {

// The tool is looked for in one fixed directory only; an empty result makes the callers skip.
QString jdk17Tool(const char *name)
{
    const QString path =
        QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64/bin/") + QString::fromLatin1(name);
    return QFileInfo(path).isExecutable() ? path : QString();
}

} // namespace

// The table of identifier characters is what JDK 17's Character says: the generator
// kept beside the tests prints it again.
void TstFullWidth::tableIsTheJdks()
{
    const QString java = jdk17Tool("java");
    if (java.isEmpty())
        QSKIP("JDK 17 is not installed here");
    // RUKO_TEST_DATA is a build-time string literal; two levels above it is taken as the tree that
    // holds both tests and src.
    const QString source = QDir::cleanPath(QStringLiteral(RUKO_TEST_DATA "/../.."));
    QProcess generator;
    generator.setWorkingDirectory(QDir::tempPath());
    // The java launcher runs the single .java file straight from source, with the temporary
    // directory as its working directory.
    generator.start(java, {source + QStringLiteral("/tests/javachars/JavaCharTable.java")});
    QVERIFY(generator.waitForFinished(120000));
    QCOMPARE(generator.exitCode(), 0);
    QFile table(source + QStringLiteral("/src/compile/javachars.inc"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    // The printed bytes must equal the include file exactly, so a change in formatting or line
    // endings fails too.
    QCOMPARE(generator.readAllStandardOutput(), table.readAll());
}

// javac itself judges every character of the basic plane, once inside a word
// ("int a<c>;") and once where a word would start ("int <c>b;"). What it calls
// illegal must be reported, and nothing else but the full-width forms. Surrogates,
// CR, LF and U+001A change the lines themselves and have rows of their own above.
void TstFullWidth::agreesWithJavac()
{
    const QString javac = jdk17Tool("javac");
    if (javac.isEmpty())
        QSKIP("JDK 17 is not installed here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList lines{QStringLiteral("class C {")};
    QList<char16_t> candidates;
    // Skipping the 2048 surrogates plus CR, LF and U+001A leaves 63485 candidates, each giving two
    // lines.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const char16_t u = char16_t(c);
        if (QChar::isSurrogate(c) || u == u'\r' || u == u'\n' || u == 0x1A)
            continue;
        candidates << u;
        lines << QStringLiteral("int a") + QChar(u) + QStringLiteral(";");
        lines << QStringLiteral("int ") + QChar(u) + QStringLiteral("b;");
    }
    lines << QStringLiteral("}");
    QFile file(dir.filePath(QStringLiteral("C.java")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The lines are joined with lone LF and written as UTF-8, to match the -encoding option.
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    file.close();

    QProcess run;
    run.setWorkingDirectory(dir.path());
    // Merging the channels means readAll also gets the diagnostics javac writes to stderr.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // -XDrawDiagnostics prints each error as "C.java:line:col: key", which the pattern below
    // parses, and -Xmaxerrs lifts javac's error cap so every bad line is listed.
    run.start(javac,
              {QStringLiteral("-XDrawDiagnostics"), QStringLiteral("-Xmaxerrs"),
               QStringLiteral("1000000"), QStringLiteral("-encoding"), QStringLiteral("UTF-8"),
               QStringLiteral("-d"), dir.path(), QStringLiteral("C.java")});
    QVERIFY(run.waitForFinished(300000));
    const QString out = QString::fromUtf8(run.readAll());
    // Its own words for a character it does not take, by the line.
    QSet<int> illegal;
    static const QRegularExpression error(
        QStringLiteral("^C\\.java:(\\d+):\\d+: compiler\\.err\\.illegal\\.(char|nonascii\\.digit)"),
        QRegularExpression::MultilineOption);
    for (auto it = error.globalMatch(out); it.hasNext();)
        illegal.insert(it.next().captured(1).toInt());
    // Far fewer than 1000 rejected lines would mean javac did not run as expected or its output
    // changed, so the start of its output is shown.
    QVERIFY2(illegal.size() > 1000, qPrintable(out.left(2000)));

    QStringList wrong;
    qint64 reported = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const char16_t u = candidates.at(i);
        for (int form = 0; form < 2; ++form) {
            // Worked case: U+0000 is candidate 0, so its lines are 2 and 3, found at lines.at(1)
            // and lines.at(2).
            const int line = int(2 + 2 * i + form);
            const bool flagged = scanFullWidth(lines.at(line - 1)).found();
            // Full-width forms must be reported even where javac takes them.
            const bool expected = illegal.contains(line) || isFullWidthForm(u);
            reported += flagged;
            // Only the first 40 mismatches are kept, so the failure message stays readable.
            if (flagged != expected && wrong.size() < 40)
                wrong << QStringLiteral("U+%1 %2: javac %3, scan %4")
                             .arg(uint(u), 4, 16, QLatin1Char('0'))
                             .arg(form == 0 ? QStringLiteral("in a word")
                                            : QStringLiteral("starting a word"))
                             .arg(illegal.contains(line) ? QStringLiteral("illegal")
                                                         : QStringLiteral("takes it"))
                             .arg(flagged ? QStringLiteral("reports it")
                                          : QStringLiteral("passes it"));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(reported >= illegal.size());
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
    QVERIFY(
        msg.shown.first().text.contains(QStringLiteral("4 行目の 8 文字目の「＋」（U+FF0B）です")));
}

// QTEST_MAIN creates the QApplication the widget tests need and runs every slot of the class.
QTEST_MAIN(TstFullWidth)
#include "tst_fullwidth.moc"
