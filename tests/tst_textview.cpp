/*
 * Tests the Java text view: the lexer's line states and code characters, bracket pairing, the
 * line-number margin, and the wavy underlines, squares and tooltips drawn for characters the
 * full-width check reports. Each test builds a View, which is a real QtTextBox shown offscreen
 * with a JavaViewScan. It sets text and caret through the box's logical positions, lets pending
 * events run, and then reads either the box's code marks or pixels grabbed from the viewport.
 * Logical positions index the text as given to setText, and toWidget maps them to document
 * positions before any comparison with the document. Pixel checks depend on the black-on-white
 * colours View sets and on the colour tests reddish, bluish and darkest.
 */
#include "compile/fullwidthscan.h"
#include "compile/javaviewscan.h"
#include "core/javalexer.h"
#include "fakes/fakedialogs.h"
#include "platform/bracketmatch.h"
#include "platform/codemarks.h"
#include "platform/linenumberarea.h"
#include "platform/qttextbox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// A real text box, shown offscreen, black on white, wired as the main window wires it.
struct View
{
    // Declared before the box so that it already exists when the box is built with it as parent.
    QWidget window;
    QtTextBox box{&window};
    explicit View(const QString &text = QString())
    {
        // Fixed colours, so the pixel tests below can tell marks apart from text and background.
        box.setForeColor(0x000000);
        box.setBackColor(0xFFFFFF);
        box.setSourceScanner(std::make_shared<JavaViewScan>());
        // Both the editor and its window get the same size, giving a known viewport; tests that
        // need more rows resize again.
        box.widget()->resize(500, 300);
        window.resize(500, 300);
        window.show();
        box.setText(text);
        // Lets show and layout take effect before a test reads geometry or grabs pixels.
        QCoreApplication::processEvents();
    }
    EditorWidget *editor() const { return box.widget(); }
    QImage drawn() const { return editor()->viewport()->grab().toImage(); }
    // The rectangle of the character at a logical position, in the viewport, from
    // where its line lies and where the text layout puts the character.
    QRect cell(qint64 logical) const
    {
        // The line top comes from a cursor at the block start, so on a wrapped block the rectangle
        // sits on its first visual line.
        const int pos = box.toWidget(logical);
        const QTextBlock block = editor()->document()->findBlock(pos);
        const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
        QTextCursor c(block);
        const int top = editor()->cursorRect(c).top();
        // The content offset goes negative when scrolled sideways, so the rectangle follows
        // horizontal scrolling.
        const qreal left = editor()->contentOffset().x() + block.layout()->position().x();
        // The width is the distance between the x of this character and the next; for x values 32
        // and 40 the cell is 8 pixels wide, starting at left + 32. toAlignedRect rounds outward to
        // whole pixels.
        return QRectF(left + line.cursorToX(pos - block.position()), top,
                      line.cursorToX(pos - block.position() + 1) -
                          line.cursorToX(pos - block.position()),
                      line.height())
            .toAlignedRect();
    }
};

// Counts the pixels in rect that satisfy is. Only the part of rect inside the image is visited, so
// a rectangle wholly outside gives 0. QRect's right and bottom are inclusive, hence the <= in the
// loops.
int countPixels(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &is)
{
    int n = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += is(image.pixelColor(x, y));
    }
    return n;
}

bool reddish(QColor c)
{
    // Rejects white, whose green is 255, and black, whose red is 0, so only a red mark drawn over
    // the page passes.
    return c.red() > 200 && c.green() < 190 && c.blue() < 190;
}

bool bluish(QColor c)
{
    // White fails because its blue minus red is 0, and black fails on blue. A blue-tinted
    // highlight passes.
    return c.blue() > 200 && c.red() < 215 && c.blue() - c.red() > 25;
}

// Gray level of the darkest pixel in rect. countPixels is only used to visit the pixels; the
// lambda returns false, so its count is dropped. An empty rect gives 255.
int darkest(const QImage &image, const QRect &rect)
{
    int min = 255;
    countPixels(image, rect, [&](QColor c) {
        min = qMin(min, qGray(c.rgb()));
        return false;
    });
    return min;
}

// count lines of "x" joined by CRLF, with no trailing break, so the document has exactly count
// blocks. For 3 the text is "x\r\nx\r\nx", and line n starts at logical 3 * (n - 1).
QString lines(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << QStringLiteral("x");
    return all.join(QStringLiteral("\r\n"));
}

} // namespace

// Qt Test runs each private slot as a test, and an X_data slot supplies the rows for X.
class TstTextView : public QObject
{
    Q_OBJECT
private slots:
    void lineStates_data();
    void lineStates();
    void marksOfAnyWindowAreTheChecks();
    void brackets_data();
    void brackets();
    void marginWidensWithTheDigits_data();
    void marginWidensWithTheDigits();
    void caretLineIsEmphasised();
    void marginReadsOnADarkBackground();
    void pairAndUnmatchedAreDrawn();
    void reportedCharactersAreUnderlined();
    void fullWidthSpacesShowAsSquares();
    void aCommentAboveTheScreenIsKnown();
    void inputMethodCommitIsMarked();
    void checkMarksAndColoursAgree_data();
    void checkMarksAndColoursAgree();
    void marksStayOnTheirCharacter_data();
    void marksStayOnTheirCharacter();
    void pairStaysOnItsBracketsSideways();
};

// The state a line leaves behind and its code characters, as the view's line states
// and the bracket pair read them.
void TstTextView::lineStates_data()
{
    using S = javalex::LineState;
    // One row per line: its text, the state it starts in, the state it must leave, and a
    // per-character code mask.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("code"); // '1' for each code character
    QTest::newRow("plain") << "a(b);" << int(S::Code) << int(S::Code) << "11111";
    QTest::newRow("line comment") << "a // (" << int(S::Code) << int(S::Code) << "110000";
    QTest::newRow("block opens") << "a /* (" << int(S::Code) << int(S::BlockComment) << "110000";
    QTest::newRow("block closes") << "( */ )" << int(S::BlockComment) << int(S::Code) << "000011";
    QTest::newRow("slash star slash stays open")
        << "/*/" << int(S::Code) << int(S::BlockComment) << "000";
    QTest::newRow("string") << "f(\"(\")" << int(S::Code) << int(S::Code) << "110001";
    QTest::newRow("char") << "'{'}" << int(S::Code) << int(S::Code) << "0001";
    // An unclosed string does not carry into the next line.
    QTest::newRow("open string ends at its line") << "\"(" << int(S::Code) << int(S::Code) << "00";
    QTest::newRow("text block opens")
        << "s = \"\"\"" << int(S::Code) << int(S::TextBlock) << "1111000";
    QTest::newRow("escaped quotes stay in a text block")
        << "\\\"\"\"" << int(S::TextBlock) << int(S::TextBlock) << "0000";
    QTest::newRow("text block closes")
        << "a\"\"\");" << int(S::TextBlock) << int(S::Code) << "000011";
    QTest::newRow("comment mark in a text block")
        << "/* \"\"\" (" << int(S::TextBlock) << int(S::Code) << "00000011";
    // The Java Unicode escapes for '/' and '*' open a block comment, so only the first bracket is
    // code. The 15-character mask covers the 12 escape characters too.
    QTest::newRow("escaped comment opener")
        << "(\\u002f\\u002a (" << int(S::Code) << int(S::BlockComment) << "100000000000000";
    // An escaped quote opens a string that the later plain quote closes, so only the final bracket
    // is code.
    QTest::newRow("escaped quote opens a string")
        << "\\u0022)\"(" << int(S::Code) << int(S::Code) << "000000001";
}

void TstTextView::lineStates()
{
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, code);
    // The line's end state must match.
    QCOMPARE(int(javalex::lexLine(line, javalex::LineState(start))), end);
    QString got;
    // classesOf yields one kind per character, so the built mask has the line's length and
    // compares directly with the row.
    for (javalex::Kind k : javalex::classesOf(line, javalex::LineState(start)))
        got += javalex::isCode(k) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, code);
}

// Marks for any few lines, started anywhere, are the check's own findings there:
// the start state comes from the box's line states.
void TstTextView::marksOfAnyWindowAreTheChecks()
{
    // Full-width characters placed in code, comments, a text block and literals. Over the whole
    // text the check finds exactly four of them.
    const QString text = QString::fromUtf16(u"class A {\r\n"
                                            u"\t/* \u3000 comment\r\n"
                                            u"\t   \u201D still */ int\u3000a;\r\n"
                                            u"\tString s = \"\"\"\r\n"
                                            u"\t\t\u3000 \u201D\r\n"
                                            u"\t\t\"\"\"; int \uFF41;\r\n"
                                            u"\t// \u3000\r\n"
                                            u"\tchar c = '\u3000'; x = \u201Dy\u201D;\r\n"
                                            u"}\r\n");
    View v(text);
    QTextDocument *doc = v.editor()->document();
    // The check over the whole text, in widget positions.
    QList<qint64> whole;
    // Positions are converted to the document's, so they can be compared with block positions
    // below.
    forEachFullWidth(text, [&](const FullWidthFinding &f) { whole << v.box.toWidget(f.position); });
    QCOMPARE(whole.size(), 4);

    // Every run of 1 to 3 consecutive blocks, starting at every block. A fresh scan over the run,
    // given the box's state at its first line, must report exactly the whole-text findings that
    // fall inside the run. This holds even when the run starts inside the comment or text block.
    for (int window = 1; window <= 3; ++window) {
        for (int first = 0; first + window <= doc->blockCount(); ++first) {
            JavaViewScan scan;
            QStringList blocks;
            // The run is joined with one '\n' per break, just as the document has one separator
            // per block. An offset into the joined string plus from is therefore a document
            // position.
            for (int b = first; b < first + window; ++b)
                blocks << doc->findBlockByNumber(b).text();
            const int from = doc->findBlockByNumber(first).position();
            // Block length includes the block's separator, so to is just past the run's last line.
            const int to = doc->findBlockByNumber(first + window - 1).position() +
                           doc->findBlockByNumber(first + window - 1).length();
            QList<qint64> expected;
            for (qint64 p : whole) {
                if (p >= from && p < to)
                    expected << p;
            }
            QList<qint64> got;
            for (const auto &m :
                 scan.marks(blocks.join(QLatin1Char('\n')), v.box.lineStartState(first)))
                got << from + m.position;
            QVERIFY2(
                got == expected,
                qPrintable(QStringLiteral("blocks %1..%2").arg(first).arg(first + window - 1)));
        }
    }
}

void TstTextView::brackets_data()
{
    // caret, bracket and partner are logical positions, and -1 means no bracket. unmatched means a
    // bracket with no partner.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<qint64>("bracket"); // logical positions, -1 for none
    QTest::addColumn<qint64>("partner");
    QTest::addColumn<bool>("unmatched");
    // The caret is before the bracket, so the character after it is taken.
    QTest::newRow("after the caret") << "(a)" << qint64(0) << qint64(0) << qint64(2) << false;
    // The caret is at the end, so the ')' before it, at 2, is taken.
    QTest::newRow("before the caret") << "(a)" << qint64(3) << qint64(2) << qint64(0) << false;
    // Counting \r\n as two, '{' is at 0 and the closing '}' at 14. The inner brackets of f(a[1])
    // nest without closing it.
    QTest::newRow("nested, over lines")
        << "{\r\n\tf(a[1]);\r\n}" << qint64(0) << qint64(0) << qint64(14) << false;
    // Caret 5 stands before '[', which pairs with ']' at 7 and not with the outer brackets.
    QTest::newRow("inner pair") << "{ f(a[1]) }" << qint64(5) << qint64(5) << qint64(7) << false;
    // The ')' in the line comment is skipped, and the pair is the ')' on the next line, at logical
    // 8.
    QTest::newRow("in a line comment, skipped")
        << "( // )\r\n)" << qint64(0) << qint64(0) << qint64(8) << false;
    QTest::newRow("in a string, skipped")
        << "(\")\")" << qint64(0) << qint64(0) << qint64(4) << false;
    QTest::newRow("in a block comment over lines")
        << "[ /*\r\n ] */ ]" << qint64(0) << qint64(0) << qint64(12) << false;
    // At 3 the caret stands before '(', but inside a comment no bracket is taken.
    QTest::newRow("at the caret in a comment: none")
        << "// (a)" << qint64(3) << qint64(-1) << qint64(-1) << false;
    QTest::newRow("no partner") << "{ (" << qint64(0) << qint64(0) << qint64(-1) << true;
    QTest::newRow("no partner, closing") << "a)" << qint64(2) << qint64(1) << qint64(-1) << true;
    // A bracket of another kind ends the search and leaves '(' unmatched.
    QTest::newRow("another kind closes it") << "(]" << qint64(0) << qint64(0) << qint64(-1) << true;
    QTest::newRow("no bracket") << "abc" << qint64(1) << qint64(-1) << qint64(-1) << false;
}

void TstTextView::brackets()
{
    QFETCH(QString, text);
    QFETCH(qint64, caret);
    QFETCH(qint64, bracket);
    QFETCH(qint64, partner);
    QFETCH(bool, unmatched);
    View v(text);
    // Moving the caret is enough for the box to work out the pair, with no further call.
    v.box.setSelStart(caret);
    const BracketMatch m = v.box.codeMarks()->bracketMatch();
    // Expected positions are mapped to widget positions, because the box reports positions in the
    // document.
    QCOMPARE(m.bracket, bracket < 0 ? -1 : v.box.toWidget(bracket));
    QCOMPARE(m.partner, partner < 0 ? -1 : v.box.toWidget(partner));
    QCOMPARE(m.unmatched, unmatched);
}

void TstTextView::marginWidensWithTheDigits_data()
{
    // Number of lines, and the digits needed to write the largest line number.
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("digits");
    QTest::newRow("9 lines") << 9 << 1;
    QTest::newRow("99 lines") << 99 << 2;
    QTest::newRow("10,000 lines") << 10000 << 5;
}

void TstTextView::marginWidensWithTheDigits()
{
    QFETCH(int, lineCount);
    QFETCH(int, digits);
    View v(lines(lineCount));
    EditorWidget *e = v.editor();
    // The advance of '9' is the unit of margin width per digit.
    const int nine = QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('9'));
    const int width = v.box.lineNumbers()->width();
    // The width is at least one digit's room per digit, with under one more digit plus 10 pixels
    // of padding.
    QVERIFY(width >= digits * nine);
    QVERIFY(width < (digits + 1) * nine + 10);
    // The text starts right of the margin.
    QCOMPARE(e->viewport()->geometry().left() - e->contentsRect().left(), width);
    QCOMPARE(v.box.lineNumbers()->geometry().left(), e->contentsRect().left());
    // One more digit, one more digit's room.
    v.box.setText(lines(lineCount * 10 + 1));
    QCOMPARE(v.box.lineNumbers()->width(), width + nine);
    // Switched off, the text takes the whole width.
    v.box.setLineNumbersVisible(false);
    QCOMPARE(e->viewport()->geometry().left(), e->contentsRect().left());
    QVERIFY(!v.box.lineNumbers()->isVisible());
    v.box.setLineNumbersVisible(true);
    // Shown again, the margin keeps its widened width.
    QCOMPARE(e->viewport()->geometry().left() - e->contentsRect().left(), width + nine);
}

// The caret's line number is drawn in the text colour, the others fainter.
void TstTextView::caretLineIsEmphasised()
{
    View v(lines(5));
    v.box.setSelStart(6); // line 3
    QCoreApplication::processEvents();
    LineNumberArea *area = v.box.lineNumbers();
    const QImage image = area->grab().toImage();
    const int h = QFontMetrics(v.editor()->font()).height();
    // A margin-wide band, one font height tall, starting at the top of the cursor at that line's
    // start.
    auto rowOf = [&](int line) {
        QTextCursor c(v.editor()->document()->findBlockByNumber(line - 1));
        const QRect r = v.editor()->cursorRect(c);
        return QRect(0, r.top(), area->width(), h);
    };
    // Gray levels: the caret line's number is near black, the others lighter but still darker than
    // the white page.
    QVERIFY(darkest(image, rowOf(3)) < 60);
    QVERIFY(darkest(image, rowOf(2)) > 90);
    QVERIFY(darkest(image, rowOf(4)) > 90);
    QVERIFY(darkest(image, rowOf(2)) < 230); // drawn, only fainter
}

// Black text left on a dark background: the numbers are drawn light, not black.
void TstTextView::marginReadsOnADarkBackground()
{
    View v(lines(5));
    // The fore colour stays black while the background becomes dark.
    v.box.setBackColor(0x1E1E1E);
    v.box.setSelStart(6); // line 3
    QCoreApplication::processEvents();
    LineNumberArea *area = v.box.lineNumbers();
    const QImage image = area->grab().toImage();
    const int h = QFontMetrics(v.editor()->font()).height();
    for (int line : {2, 3, 4}) {
        const QTextCursor c(v.editor()->document()->findBlockByNumber(line - 1));
        const QRect row(0, v.editor()->cursorRect(c).top(), area->width(), h);
        int lightest = 0;
        countPixels(image, row, [&](QColor p) {
            lightest = qMax(lightest, qGray(p.rgb()));
            return false;
        });
        QVERIFY2(lightest > 200, qPrintable(QString::number(line)));
    }
}

void TstTextView::pairAndUnmatchedAreDrawn()
{
    // Logically, '(' is at 1, ')' at 3 and the unpaired '{' at 7.
    View v(QStringLiteral("f(a);\r\n{ x;"));
    v.box.setSelStart(1);
    QCoreApplication::processEvents();
    QImage image = v.drawn();
    QVERIFY(countPixels(image, v.cell(1), bluish) > 4);
    QVERIFY(countPixels(image, v.cell(3), bluish) > 4);
    // Shrinking the cell by a pixel on each side keeps the neighbouring brackets' highlight out of
    // the count for 'a'.
    QCOMPARE(countPixels(image, v.cell(2).adjusted(1, 0, -1, 0), bluish), 0);
    // An unmatched bracket is drawn red only while the caret is at it.
    QCOMPARE(countPixels(image, v.cell(7).adjusted(1, 0, -1, 0), reddish), 0);

    v.box.setSelStart(7); // before the "{" that has no partner
    QCoreApplication::processEvents();
    image = v.drawn();
    QVERIFY(countPixels(image, v.cell(7), reddish) > 4);
    QCOMPARE(countPixels(image, v.cell(1).adjusted(1, 0, -1, 0), bluish), 0);
}

void TstTextView::reportedCharactersAreUnderlined()
{
    // Logically, the quotes are at 4 and 6 and the one in the comment at 12. The \r\n takes 13 and
    // 14, and the full-width letter is at 19.
    const QString text = QString::fromUtf16(u"s = \u201Dx\u201D; // \u201D\r\nint \uFF41;");
    View v(text);
    const auto shown = v.box.codeMarks()->shownMarks();
    // The quote in the comment gives no mark, so there are three.
    QCOMPARE(int(shown.size()), 3);
    QCOMPARE(shown[0].rect.left(), v.cell(4).left());
    QCOMPARE(shown[1].rect.left(), v.cell(6).left());
    QCOMPARE(shown[2].rect.left(), v.cell(19).left());
    QCOMPARE(shown[0].tip, QString::fromUtf16(u"「\u201D」（U+201D）\nJava で使えない文字です"));
    QCOMPARE(shown[2].tip, QString::fromUtf16(u"「\uFF41」（U+FF41）\n全角の英数字です"));

    const QImage image = v.drawn();
    auto underline = [&](qint64 at) {
        const QRect c = v.cell(at);
        // The bottom 5 pixel rows of the cell, where the wavy line is drawn.
        return QRect(c.left(), c.bottom() - 4, c.width(), 5);
    };
    QVERIFY(countPixels(image, underline(4), reddish) > 2);
    QVERIFY(countPixels(image, underline(19), reddish) > 2);
    QCOMPARE(countPixels(image, underline(12), reddish), 0); // in the comment

    // The tooltip over the character names it.
    QWidget *viewport = v.editor()->viewport();
    const QPoint at = v.cell(4).center();
    // The tooltip event goes to the viewport, which takes local and global points. QTRY_COMPARE
    // waits for the tip to show.
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    QTRY_COMPARE(QToolTip::text(), shown[0].tip);
    const QPoint plain = v.cell(1).center();
    // Position 1 is the plain space, which has no tip.
    QCOMPARE(v.box.codeMarks()->tipAt(plain), QString());
}

void TstTextView::fullWidthSpacesShowAsSquares()
{
    const QString text = QString::fromUtf16(u"int\u3000a; // \u3000\r\nb");
    View v(text);
    // Counts non-white pixels inside the cell, trimmed by 1 pixel at the sides and top and 6 at
    // the bottom, so the wave below is left out.
    auto square = [&](qint64 at) {
        // Above the wavy line a reported space also has.
        return countPixels(v.drawn(), v.cell(at).adjusted(1, 1, -1, -6),
                           [](QColor c) { return qGray(c.rgb()) < 245; });
    };
    // Logically, the code space is at 3 and the one in the comment at 10.
    QVERIFY(square(3) > 6);
    QVERIFY(square(10) > 6); // in a comment too: it is still a full-width space
    const auto shown = v.box.codeMarks()->shownMarks();
    // Only the space in code is reported. The one in the comment gets a square but no mark.
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].tip, QString::fromUtf16(u"全角スペース（U+3000）\nJava で使えない文字です"));
    v.box.setFullWidthSpaceMarks(false);
    // With the option off no square remains, and the wave under 3 lies outside the trimmed area.
    QCOMPARE(square(10), 0);
    QCOMPARE(square(3), 0);
}

// A block comment that opens far above the screen: its lines on screen are no code.
void TstTextView::aCommentAboveTheScreenIsKnown()
{
    QStringList text{QStringLiteral("/*")};
    for (int i = 0; i < 300; ++i)
        text << QString::fromUtf16(u"  \u201D ( ");
    // The closing line has a full-width space after the comment, which is code.
    text << QStringLiteral("*/ int\u3000a;");
    View v(text.join(QStringLiteral("\r\n")));
    v.editor()->verticalScrollBar()->setValue(200);
    QCoreApplication::processEvents();
    // The view is far below the line that opens the comment.
    QVERIFY(v.editor()->firstVisibleBlock().blockNumber() >= 150);
    // Every line on screen lies inside the comment, so none of their quotes is marked.
    QVERIFY(v.box.codeMarks()->shownMarks().empty());
    // In each inner line "  ” ( ", offset 5 is just after '('. Inside the comment no bracket is
    // taken on either side.
    v.box.setSelStart(v.box.toLogical(v.editor()->firstVisibleBlock().position() + 5));
    QCOMPARE(v.box.codeMarks()->bracketMatch().bracket, -1);
    // The end of the comment on screen: code again after it.
    v.editor()->verticalScrollBar()->setValue(v.editor()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(int(v.box.codeMarks()->shownMarks().size()), 1);
    // Closing the comment early makes the lines code: the marks follow the edit.
    v.box.setSelStart(2);
    v.box.setSelText(QStringLiteral("*/"));
    v.editor()->verticalScrollBar()->setValue(v.editor()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY(v.editor()->firstVisibleBlock().blockNumber() >= 250);
    // The screen now shows many inner lines, each with its own mark.
    QVERIFY(v.box.codeMarks()->shownMarks().size() > 10);
}

// A composition is no text yet; its commit is typing.
void TstTextView::inputMethodCommitIsMarked()
{
    View v(QStringLiteral("int a;"));
    v.editor()->setFocus();
    v.box.setSelStart(3);
    // A preedit string with no attributes is a composition still in progress. It is not in the
    // text, so it has no mark.
    QInputMethodEvent preedit(QString::fromUtf16(u"\u201D"), {});
    QApplication::sendEvent(v.editor(), &preedit);
    QVERIFY(v.box.codeMarks()->shownMarks().empty());
    QInputMethodEvent commit;
    // The commit inserts a full-width space at the caret, at 3, and the mark appears there.
    commit.setCommitString(QString::fromUtf16(u"\u3000"));
    QApplication::sendEvent(v.editor(), &commit);
    const auto shown = v.box.codeMarks()->shownMarks();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].rect.left(), v.cell(3).left());
}

// Escapes as javac reads them: the check before compile, the marks and the colours
// see the same comments and literals.
void TstTextView::checkMarksAndColoursAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported"); // by the check and by the marks, in order
    // Builds one row from UTF-16 literals.
    auto row = [](const char *name, const char16_t *text, const char16_t *reported) {
        QTest::newRow(name) << QString::fromUtf16(text) << QString::fromUtf16(reported);
    };
    row("escaped comment opener, a space inside on the next line",
        u"\\u002f\\u002a opened\r\n\tint\u3000a; */ int b;", u"");
    row("escaped line comment", u"\\u002f\\u002f \u65E5\u672C\u8A9E\u3002\r\nint a;", u"");
    // The escape becomes a backslash, so '\'' is read as one char literal, and the space after it
    // is code.
    row("escaped backslash ends a char", u"char q = '\\u005c''; int\u3000e;", u"\u3000");
    // The escaped quote opens a string that the plain quote closes, so the space after it is code.
    row("escaped quote opens a string", u"String s = \\u0022a\"; int\u3000f;", u"\u3000");
}

void TstTextView::checkMarksAndColoursAgree()
{
    QFETCH(QString, text);
    QFETCH(QString, reported);
    View v(text);
    ScriptedMsgBox msg;
    // The scripted box answers No to the one message the check may show.
    msg.answers.push_back(MsgAnswer::No);
    QVERIFY(checkFullWidth(v.box, msg));
    // The check shows a message only when it finds something.
    QCOMPARE(msg.shown.size(), reported.isEmpty() ? 0 : 1);

    QString checked;
    QList<qint64> places;
    // The characters the check finds, and where, must match the row's expectation.
    forEachFullWidth(text, [&](const FullWidthFinding &f) {
        checked += text.mid(f.position, f.length);
        places << f.position;
    });
    QCOMPARE(checked, reported);
    const auto shown = v.box.codeMarks()->shownMarks();
    QCOMPARE(qsizetype(shown.size()), places.size());
    // Each shown mark sits on the character at the matching position, in order.
    for (qsizetype i = 0; i < places.size(); ++i)
        QCOMPARE(shown[size_t(i)].rect.left(), v.cell(places[i]).left());

    // The full-width character is coloured as code exactly where it is reported.
    const qsizetype probe = text.indexOf(QRegularExpression(QStringLiteral("[\u3000\u3002]")));
    const QTextBlock block = v.editor()->document()->findBlock(v.box.toWidget(probe));
    const int column = v.box.toWidget(probe) - block.position();
    // Waits until the highlighter has set the block's formats.
    QTRY_VERIFY(!block.layout()->formats().isEmpty());
    bool coloured = false;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        coloured |= column >= r.start && column < r.start + r.length;
    QCOMPARE(coloured, reported.isEmpty());
}

namespace {

// The character's rectangle as the text box itself places it: from the cursor rectangle
// before it to the one after it.
QRect shownCell(const View &v, qint64 logical)
{
    // Unlike View::cell, this uses the editor's cursor rectangles, so it follows the view as it is
    // scrolled and drawn.
    QTextCursor c(v.editor()->document());
    c.setPosition(v.box.toWidget(logical));
    const QRect before = v.editor()->cursorRect(c);
    c.setPosition(v.box.toWidget(logical) + 1);
    const QRect after = v.editor()->cursorRect(c);
    // From the left of the cursor before the character to the left of the cursor after it, with
    // the height of the cursor before it.
    return QRect(QPoint(before.left(), before.top()), QPoint(after.left(), before.bottom()));
}

// Pixels of that kind drawn in the viewport as shown, and those of them outside `where`
// (a cursor rectangle's few pixels of slack left and right).
std::pair<int, int> pixelsInAndOut(const View &v, const QList<QRect> &where,
                                   const std::function<bool(QColor)> &is)
{
    // Scans the whole viewport, not only the given rectangles.
    const QImage image = v.drawn();
    int in = 0;
    int out = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!is(image.pixelColor(x, y)))
                continue;
            const bool inside = std::any_of(where.begin(), where.end(), [&](const QRect &r) {
                // Each rectangle is widened by 3 pixels left and right and 1 below. With an empty
                // list, every matching pixel counts as out.
                return r.adjusted(-3, 0, 3, 1).contains(x, y);
            });
            (inside ? in : out) += 1;
        }
    }
    return {in, out};
}

} // namespace

void TstTextView::marksStayOnTheirCharacter_data()
{
    QTest::addColumn<QString>("how");
    // The point size, or 0 to keep the default, and whether the line-number margin is shown.
    QTest::addColumn<int>("pointSize"); // 0: the default font
    QTest::addColumn<bool>("margin");
    QTest::newRow("wheel") << "wheel" << 0 << true;
    QTest::newRow("scroll bar") << "bar" << 0 << true;
    QTest::newRow("Ctrl+End") << "end" << 0 << true;
    QTest::newRow("scroll bar, large font, no margin") << "bar" << 20 << false;
    QTest::newRow("wheel, large font, no margin") << "wheel" << 20 << false;
}

// 200 lines, a character javac rejects on line 150: scrolled there any way, its wave is
// drawn under it and nowhere else.
void TstTextView::marksStayOnTheirCharacter()
{
    QFETCH(QString, how);
    QFETCH(int, pointSize);
    QFETCH(bool, margin);
    QStringList text;
    for (int i = 1; i <= 200; ++i)
        text << (i == 150 ? QString::fromUtf16(u"\tint a = b \u201D c;")
                          : QStringLiteral("\tint a;"));
    View v(text.join(QStringLiteral("\r\n")));
    // The box is made taller after construction.
    v.box.widget()->resize(500, 1100);
    v.window.resize(500, 1100);
    if (pointSize > 0)
        v.box.setFontSize(float(pointSize));
    v.box.setLineNumbersVisible(margin);
    // Logical position of the rejected quote.
    const qint64 mark = v.box.text().indexOf(QChar(0x201D));
    QCoreApplication::processEvents();
    // At the top line 150 is below the screen: no wave anywhere.
    QCOMPARE(pixelsInAndOut(v, {}, reddish).second, 0);

    EditorWidget *e = v.editor();
    if (how == QLatin1String("wheel")) {
        // One notch down per event, up to 200 events, until the first shown block reaches 130.
        for (int i = 0; i < 200 && e->firstVisibleBlock().blockNumber() < 130; ++i) {
            const QPointF at(50, 50);
            QWheelEvent wheel(at, e->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(e->viewport(), &wheel);
        }
    } else if (how == QLatin1String("bar")) {
        // Sets the vertical scroll bar's value straight away.
        e->verticalScrollBar()->setValue(135);
    } else {
        e->setFocus();
        // Ctrl+End moves the caret to the end of the text, scrolling the view with it.
        QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    }
    QCoreApplication::processEvents();
    const QRect cell = shownCell(v, mark);
    // The marked character must be on screen after scrolling.
    QVERIFY2(e->viewport()->rect().contains(cell), qPrintable(how));
    QVERIFY(e->firstVisibleBlock().blockNumber() > 100);
    // All red in the viewport must lie under the cell, and nowhere else.
    const auto [in, out] = pixelsInAndOut(v, {cell}, reddish);
    QVERIFY2(in > 2 && out == 0,
             qPrintable(QStringLiteral("%1 under, %2 elsewhere").arg(in).arg(out)));
    // Its tooltip is there too.
    QVERIFY(!v.box.codeMarks()->tipAt(cell.center()).isEmpty());
}

// A long line 150 with a pair of brackets far right: scrolled sideways after the caret
// went there, the pair is drawn on the two brackets.
void TstTextView::pairStaysOnItsBracketsSideways()
{
    QStringList text;
    // Brackets inside the quoted "(,)" are in a string, so the pair is f( with the ')' after 1.
    // The long x and y runs push them far right.
    const QString longLine = QStringLiteral("\tString s = \"") + QString(120, QLatin1Char('x')) +
                             QStringLiteral("\"; int v = f(a, \"(,)\", 1); String t = \"") +
                             QString(120, QLatin1Char('y')) + QStringLiteral("\";");
    for (int i = 1; i <= 200; ++i)
        text << (i == 150 ? longLine : QStringLiteral("\tint a; // ,(\t)"));
    View v(text.join(QStringLiteral("\r\n")));
    // Keywords may be drawn in blue and would count as the pair's highlight.
    v.box.setSyntaxColours(false); // keywords may be drawn in blue
    EditorWidget *e = v.editor();
    const qint64 lineStart = v.box.text().indexOf(longLine);
    // Plus one to go from 'f' to its '('.
    const qint64 open = lineStart + longLine.indexOf(QLatin1String("f(")) + 1;
    // The last ')' on the line closes f(, since nothing after it has one.
    const qint64 close = lineStart + longLine.lastIndexOf(QLatin1Char(')'));
    v.box.setSelStart(open);
    QCoreApplication::processEvents();
    QCOMPARE(v.box.codeMarks()->bracketMatch().partner, v.box.toWidget(close));
    QScrollBar *bar = e->horizontalScrollBar();
    // Placing the caret at the far-right bracket has already scrolled the view sideways.
    QVERIFY(bar->value() > 0);
    // The opening bracket about 100 pixels from the left: both in view.
    bar->setValue(bar->value() + shownCell(v, open).left() - 100);
    QCoreApplication::processEvents();
    // The steps add up: 40 back, then 25 and 60 forward. After each, both brackets must still be
    // on screen and highlighted.
    for (int step : {-40, 25, 60}) {
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents();
        const QRect a = shownCell(v, open);
        const QRect b = shownCell(v, close);
        QVERIFY(e->viewport()->rect().contains(a) && e->viewport()->rect().contains(b));
        const QImage image = v.drawn();
        QVERIFY(countPixels(image, a, bluish) > 4);
        QVERIFY(countPixels(image, b, bluish) > 4);
        const auto [in, out] = pixelsInAndOut(v, {a, b}, bluish);
        // Both brackets together need over 8 blue pixels, and none may be blue anywhere else.
        QVERIFY2(in > 8 && out == 0,
                 qPrintable(QStringLiteral("%1 on, %2 elsewhere").arg(in).arg(out)));
    }
}

// Creates the application object and runs every test slot.
QTEST_MAIN(TstTextView)
#include "tst_textview.moc"
