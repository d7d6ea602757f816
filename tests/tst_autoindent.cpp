/*
 * Tests the auto-indent rules: autoIndentKeyPress records each key in EditorState::lastkey and
 * autoIndentChange then edits the text box after each change, indenting after Enter and outdenting
 * a typed closing brace. One table of rows, built by addRows, runs twice: against a FakeTextBox
 * through Fixture, and through the real main window's editor with real key events. Other tests
 * check that undo takes a key and its indent as one step, that positions past 32,767 work, that
 * the characters read do not grow with the text, and that input-method commits count as typing
 * while a preedit does not.
 */
#include "app/form1.h"
#include "core/editorstate.h"
#include "editor/autoindent.h"
#include "fakes/faketextbox.h"
#include "fakes/support.h"
#include "platform/qttextbox.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// Keys in a row: '\r' Enter, '\b' Backspace, '\x7f' Delete (no key notification),
// '\x01' left arrow (no key notification), '\x02' right arrow.
constexpr char16_t kDelete = 0x7f;
constexpr char16_t kLeft = 0x01;
constexpr char16_t kRight = 0x02;

// Holds one EditorState and a fake box and wires them: each key reaches autoIndentKeyPress and
// each change autoIndentChange, both on the same state. The lambdas capture this, so a Fixture has
// to stay where it was made.
struct Fixture
{
    EditorState state;
    FakeTextBox box;
    Fixture()
    {
        box.onKeyPress = [this](qint16 k) { autoIndentKeyPress(state, k); };
        box.onChange = [this] { autoIndentChange(state, box); };
    }
    // Plays a row's keys: Backspace, Delete and the arrows map to box operations, and everything
    // else, Enter's '\r' included, is typed as a character. The arrows move the caret by one
    // through setSelStart.
    void press(const QString &keys)
    {
        for (QChar c : keys) {
            switch (c.unicode()) {
            case u'\b':
                box.backspace();
                break;
            case kDelete:
                box.pressDelete();
                break;
            case kLeft:
                box.setSelStart(box.selStart() - 1);
                break;
            case kRight:
                box.setSelStart(box.selStart() + 1);
                break;
            default:
                box.type(c);
                break;
            }
        }
    }
};

// Builds the rows shared by algorithm and endToEnd. Each starts from initial with the caret at
// caret, presses keys, then writes snippet as selected text if it is not empty, and expects text,
// the caret at expectedCaret and lastkey; Enter rows expect lastkey 0, Backspace 8 and a closing
// brace 125.
void addRows()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret"); // -1: the end
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("snippet"); // written to SelText after the keys
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedCaret"); // -1: the end
    QTest::addColumn<int>("lastkey");

    QTest::newRow("two tabs carry on") << "x\r\n\t\tfoo" << -1 << "\r"
                                       << ""
                                       << "x\r\n\t\tfoo\r\n\t\t" << -1 << 0;
    // The line before the caret ends in '{', so the new line gets the one tab it carries plus one
    // more.
    QTest::newRow("brace adds a level") << "x\r\n\tif {" << -1 << "\r"
                                        << ""
                                        << "x\r\n\tif {\r\n\t\t" << -1 << 0;
    // The brace must be the line's last character: a trailing space stops the extra level.
    QTest::newRow("brace then space adds none") << "x\r\n\tif { " << -1 << "\r"
                                                << ""
                                                << "x\r\n\tif { \r\n\t" << -1 << 0;
    // Every tab on the line counts, not only leading ones: a\tb\tc gives two.
    QTest::newRow("tabs mid-line count") << "x\r\na\tb\tc" << -1 << "\r"
                                         << ""
                                         << "x\r\na\tb\tc\r\n\t\t" << -1 << 0;
    // A tab at position 0 of the whole text is not counted, so \tword gives no tab while \t\tword
    // gives one; a brace there still adds a level.
    QTest::newRow("first char of the text not counted") << "\tword" << -1 << "\r"
                                                        << ""
                                                        << "\tword\r\n"
                                                        << -1 << 0;
    QTest::newRow("first line, two tabs") << "\t\tword" << -1 << "\r"
                                          << ""
                                          << "\t\tword\r\n\t" << -1 << 0;
    QTest::newRow("first line brace alone") << "{" << -1 << "\r"
                                            << ""
                                            << "{\r\n\t" << -1 << 0;
    QTest::newRow("empty text") << "" << -1 << "\r"
                                << ""
                                << "\r\n"
                                << -1 << 0;
    // The caret at 6 stands before \tcd, so only the tab of \tab counts: \r\n\t is inserted, the
    // caret moves from 6 to 9, and the old tab follows the new one.
    QTest::newRow("enter mid-line") << "x\r\n\tab\tcd" << 6 << "\r"
                                    << ""
                                    << "x\r\n\tab\r\n\t\tcd" << 9 << 0;
    QTest::newRow("empty line ends indentation") << "x\r\n\tfoo\r\n"
                                                 << -1 << "\r"
                                                 << ""
                                                 << "x\r\n\tfoo\r\n\r\n"
                                                 << -1 << 0;
    QTest::newRow("tab-only line") << "x\r\n\t\t" << -1 << "\r"
                                   << ""
                                   << "x\r\n\t\t\r\n\t\t" << -1 << 0;
    // Backspace leaves only lastkey 8; no indentation is touched.
    QTest::newRow("backspace to a line start") << "x\r\n\tfoo\r\n\t" << -1 << "\b"
                                               << ""
                                               << "x\r\n\tfoo\r\n"
                                               << -1 << 8;
    // A '}' typed right after tabs takes one tab back; after a letter nothing changes.
    QTest::newRow("brace after tab") << "x\r\n\t" << -1 << "}"
                                     << ""
                                     << "x\r\n}" << -1 << 125;
    QTest::newRow("brace after two tabs") << "x\r\n\t\t" << -1 << "}"
                                          << ""
                                          << "x\r\n\t}" << -1 << 125;
    QTest::newRow("brace after a letter") << "x\r\nab" << -1 << "}"
                                          << ""
                                          << "x\r\nab}" << -1 << 125;
    QTest::newRow("brace first in the text") << "" << -1 << "}"
                                             << ""
                                             << "}" << -1 << 125;
    // A brace removes even the tab at position 0 that Enter does not count, leaving the caret at
    // 1.
    QTest::newRow("brace after a leading tab") << "\t" << -1 << "}"
                                               << ""
                                               << "}" << 1 << 125;
    // The removal runs down a chain: once the tab before the new brace goes, the earlier brace's
    // own tab goes too.
    QTest::newRow("tab brace tab brace") << "x\r\n\t}\t" << -1 << "}"
                                         << ""
                                         << "x\r\n}}" << -1 << 125;
    // Typing '}' after z changes nothing; two left arrows put the caret at 2 and Delete removes z.
    // Delete gives no key notification, so lastkey is still 125 and that change outdents the
    // earlier brace, giving }} with the caret at 1.
    QTest::newRow("delete after arrows, lastkey 125")
        << "\t}z" << -1 << QString("}") + QChar(kLeft) + QChar(kLeft) + QChar(kDelete) << ""
        << "}}" << 1 << 125;
    // lastkey is 125 from the typed brace when the snippet is written, so its trailing \t} is
    // treated like a typed brace and loses the tab.
    QTest::newRow("snippet ending in tab brace") << "" << -1 << "}"
                                                 << "a\t}"
                                                 << "}a}" << -1 << 125;
    // With lastkey 0 the same \t} stays as written.
    QTest::newRow("snippet without a key before") << "x" << -1 << ""
                                                  << "\t}"
                                                  << "x\t}" << -1 << 0;

    // Files indented with spaces keep their style; the unit is the smallest step.
    QTest::newRow("spaces: four carry on") << "class A {\r\n    int a = 1;" << -1 << "\r"
                                           << ""
                                           << "class A {\r\n    int a = 1;\r\n    " << -1 << 0;
    QTest::newRow("spaces: two carry on") << "class A {\r\n  int a;" << -1 << "\r"
                                          << ""
                                          << "class A {\r\n  int a;\r\n  " << -1 << 0;
    // The unit is four spaces, so the new line gets the four of its line plus four.
    QTest::newRow("spaces: brace adds four")
        << "class A {\r\n    void f() {" << -1 << "\r"
        << ""
        << "class A {\r\n    void f() {\r\n        " << -1 << 0;
    QTest::newRow("spaces: brace adds two") << "class A {\r\n  void f() {" << -1 << "\r"
                                            << ""
                                            << "class A {\r\n  void f() {\r\n    " << -1 << 0;
    // Indents of 4, 6 and 4 give a smallest step of 2, so the brace line's 4 becomes 6.
    QTest::newRow("spaces: smallest step without a column-0 line")
        << "    a;\r\n      b;\r\n    c {" << -1 << "\r"
        << ""
        << "    a;\r\n      b;\r\n    c {\r\n      " << -1 << 0;
    // The doc-comment lines at 5 spaces would make a step of 1; they are left out, keeping the
    // unit at 4.
    QTest::newRow("spaces: comment lines are no step")
        << "class A {\r\n    /**\r\n     * doc\r\n     */\r\n    void f() {" << -1 << "\r"
        << ""
        << "class A {\r\n    /**\r\n     * doc\r\n     */\r\n    void f() {\r\n        " << -1 << 0;
    // Spaces at the very start of the text count in full, unlike a tab there.
    QTest::newRow("spaces: first line counts whole") << "    a" << -1 << "\r"
                                                     << ""
                                                     << "    a\r\n    " << -1 << 0;
    // Caret 7 stands after the two spaces and ab; \r\n plus two spaces are inserted, moving the
    // caret to 11, and the old two spaces follow.
    QTest::newRow("spaces: enter mid-line") << "x\r\n  ab  cd" << 7 << "\r"
                                            << ""
                                            << "x\r\n  ab\r\n    cd" << 11 << 0;
    QTest::newRow("spaces: column-0 brace, spaces above")
        << "class A {\r\n    int a;\r\n}\r\nclass B {" << -1 << "\r"
        << ""
        << "class A {\r\n    int a;\r\n}\r\nclass B {\r\n    " << -1 << 0;
    // With no indented line above the caret, the style comes from the line below: a unit of two
    // after the column-0 brace, and the caret at 9 + 4 = 13.
    QTest::newRow("spaces: column-0 brace, spaces below")
        << "class A {\r\n  int a;\r\n}" << 9 << "\r"
        << ""
        << "class A {\r\n  \r\n  int a;\r\n}" << 13 << 0;
    // The same with tabs: one tab after the brace, and the caret at 9 + 3 = 12.
    QTest::newRow("tabs: column-0 brace, tabs below")
        << "class A {\r\n\tint a;\r\n}" << 9 << "\r"
        << ""
        << "class A {\r\n\t\r\n\tint a;\r\n}" << 12 << 0;
    // One tab-indented line makes the file a tab file, even beside a line indented with spaces.
    QTest::newRow("tabs: one TAB line makes a TAB file") << "x\r\n\ta;\r\n    b {" << -1 << "\r"
                                                         << ""
                                                         << "x\r\n\ta;\r\n    b {\r\n\t" << -1 << 0;
    // 98 column-0 lines, set between an indented line and the brace line.
    const QString columnZero = QStringLiteral("x\r\n").repeated(98);
    // The indented line is 99 lines above the brace line and still sets a unit of four.
    QTest::newRow("spaces: 100 lines above") << "    a\r\n" + columnZero + "b {" << -1 << "\r"
                                             << ""
                                             << "    a\r\n" + columnZero + "b {\r\n    " << -1 << 0;
    // One more column-0 line puts it 100 lines above, out of reach; with no style found a tab is
    // used.
    QTest::newRow("tabs: 101 lines above is too far")
        << "    a\r\nx\r\n" + columnZero + "b {" << -1 << "\r"
        << ""
        << "    a\r\nx\r\n" + columnZero + "b {\r\n\t" << -1 << 0;
    // The brace takes one unit of four back from the eight spaces before it.
    QTest::newRow("spaces: brace takes four back")
        << "class A {\r\n    void f() {\r\n        x();\r\n        " << -1 << "}"
        << ""
        << "class A {\r\n    void f() {\r\n        x();\r\n    }" << -1 << 125;
    QTest::newRow("spaces: brace takes two back")
        << "class A {\r\n  void f() {\r\n    x();\r\n    " << -1 << "}"
        << ""
        << "class A {\r\n  void f() {\r\n    x();\r\n  }" << -1 << 125;
    // Only two spaces precede the brace, fewer than the unit of four, so both go.
    QTest::newRow("spaces: fewer than a unit all go") << "x\r\n    a\r\n  " << -1 << "}"
                                                      << ""
                                                      << "x\r\n    a\r\n}" << -1 << 125;
    // Text precedes the spaces on that line, so the brace leaves them alone.
    QTest::newRow("spaces: a list keeps its spaces")
        << "class A {\r\n    int[] a = { 1, 2 " << -1 << "}"
        << ""
        << "class A {\r\n    int[] a = { 1, 2 }" << -1 << 125;
    // In a tab file, spaces before a brace are not removed.
    QTest::newRow("tabs: spaces before a brace stay") << "x\r\n\ta\r\n    " << -1 << "}"
                                                      << ""
                                                      << "x\r\n\ta\r\n    }" << -1 << 125;
}

} // namespace

class TstAutoIndent : public QObject
{
    Q_OBJECT
private slots:
    void algorithm_data() { addRows(); }
    void algorithm();
    void endToEnd_data();
    void endToEnd();
    void undoTakesTheKeyAndItsIndentTogether_data();
    void undoTakesTheKeyAndItsIndentTogether();
    void caretBeyond16Bits();
    void readsOnlyNearTheCaret_data();
    void readsOnlyNearTheCaret();
    void inputMethod_data();
    void inputMethod();
};

void TstAutoIndent::algorithm()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, snippet);
    QFETCH(QString, text);
    QFETCH(int, expectedCaret);
    QFETCH(int, lastkey);
    Fixture f;
    f.box.setText(initial);
    f.box.setSelStart(caret < 0 ? initial.size() : caret);
    // dirty is cleared first, so the check below shows that the row's edits set it.
    f.state.dirty = kFalse;
    f.press(keys);
    if (!snippet.isEmpty())
        f.box.setSelText(snippet);
    QCOMPARE(f.box.text(), text);
    // -1 again means the end of the expected text.
    QCOMPARE(f.box.selStart(), expectedCaret < 0 ? text.size() : expectedCaret);
    QCOMPARE(f.state.lastkey, qint16(lastkey));
    QCOMPARE(f.state.dirty, kTrue);
}

void TstAutoIndent::endToEnd_data()
{
    addRows();
}

// The same rows through the real main window and its text box.
void TstAutoIndent::endToEnd()
{
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, snippet);
    QFETCH(QString, text);
    QFETCH(int, expectedCaret);
    QFETCH(int, lastkey);
    QTemporaryDir dir;
    Window w(dir.path());
    Form1 &form = *w.form;
    form.show();
    QWidget *editor = form.text1Box().widget();
    // The editor takes the focus so key events and typed text reach it as a user's would.
    editor->setFocus();
    form.text1().setText(initial);
    form.text1().setSelStart(caret < 0 ? initial.size() : caret);
    form.state().dirty = kFalse;
    for (QChar c : keys) {
        switch (c.unicode()) {
        case u'\r':
            // '\r' is sent as the Return key, not as a character.
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case u'\b':
            QTest::keyClick(editor, Qt::Key_Backspace);
            break;
        case kDelete:
            QTest::keyClick(editor, Qt::Key_Delete);
            break;
        case kLeft:
            QTest::keyClick(editor, Qt::Key_Left);
            break;
        case kRight:
            QTest::keyClick(editor, Qt::Key_Right);
            break;
        default:
            // Other characters are typed as text through keyClicks.
            QTest::keyClicks(editor, QString(c));
            break;
        }
    }
    if (!snippet.isEmpty())
        form.text1().setSelText(snippet);
    QCOMPARE(form.text1().text(), text);
    QCOMPARE(form.text1().selStart(), expectedCaret < 0 ? text.size() : expectedCaret);
    QCOMPARE(form.state().lastkey, qint16(lastkey));
    QCOMPARE(form.state().dirty, kTrue);
    // Cleared before the Window ends at scope exit, so it is destroyed with no edit flagged.
    form.state().dirty = kFalse;
}

void TstAutoIndent::undoTakesTheKeyAndItsIndentTogether_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("enter and its tabs")
        << "x\r\n\tif {" << int(Qt::Key_Return) << "x\r\n\tif {\r\n\t\t";
    QTest::newRow("brace and its outdent") << "x\r\n\t\t" << int(Qt::Key_BraceRight) << "x\r\n\t}";
    QTest::newRow("brace down a chain") << "x\r\n\t}\t}\t" << int(Qt::Key_BraceRight) << "x\r\n}}}";
    QTest::newRow("spaces after a brace") << "class A {\r\n    void f() {" << int(Qt::Key_Return)
                                          << "class A {\r\n    void f() {\r\n        ";
    QTest::newRow("brace takes a unit of spaces")
        << "class A {\r\n    x;\r\n    " << int(Qt::Key_BraceRight) << "class A {\r\n    x;\r\n}";
}

void TstAutoIndent::undoTakesTheKeyAndItsIndentTogether()
{
    QFETCH(QString, initial);
    QFETCH(int, key);
    QFETCH(QString, after);
    // A real QtTextBox in a shown window, so undo and redo are the widget's own.
    QWidget window;
    QtTextBox box(&window);
    EditorState state;
    box.onKeyPress = [&](qint16 k) { autoIndentKeyPress(state, k); };
    box.onChange = [&] { autoIndentChange(state, box); };
    window.show();
    box.setText(initial);
    box.setSelStart(box.length());
    // '}' is typed as text through keyClicks; the other keys are sent as the key itself.
    if (key == Qt::Key_BraceRight)
        QTest::keyClicks(box.widget(), QStringLiteral("}"));
    else
        QTest::keyClick(box.widget(), Qt::Key(key));
    QCOMPARE(box.text(), after);
    // One Ctrl+Z restores the initial text, so the key and the rule's edit form a single undo
    // step; Ctrl+Y then brings both back.
    QTest::keyClick(box.widget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), initial);
    QTest::keyClick(box.widget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box.text(), after);
    // state is declared after box and so is destroyed first; clearing the callbacks keeps the box
    // from calling into it during teardown.
    box.onKeyPress = nullptr;
    box.onChange = nullptr;
}

void TstAutoIndent::caretBeyond16Bits()
{
    // Far past 32,767 characters the rules hold as near the start.
    Fixture f;
    // 40,000 characters put the caret past what a signed 16-bit value holds.
    QString text = QString(40000, QLatin1Char('a')) + QStringLiteral("\r\n\t\tif {");
    f.box.setText(text);
    f.box.setSelStart(text.size());
    // Enter adds \r\n and three tabs, two carried on plus one for the brace; '}' then takes one
    // back, so five characters follow the text: \r\n\t\t}.
    f.press(QStringLiteral("\r}"));
    QCOMPARE(f.box.text(), text + QStringLiteral("\r\n\t\t}"));
    QCOMPARE(f.box.selStart(), text.size() + 5);
}

// A text box that counts the characters the rules read.
class CountingTextBox : public FakeTextBox
{
public:
    // Each charAt adds one and each text() the whole length, so reading the whole text costs as
    // much as reading it character by character; mutable because both counted methods are const.
    mutable qint64 reads = 0;
    QChar charAt(qint64 position) const override
    {
        ++reads;
        return FakeTextBox::charAt(position);
    }
    QString text() const override
    {
        reads += length();
        return FakeTextBox::text();
    }
};

void TstAutoIndent::readsOnlyNearTheCaret_data()
{
    QTest::addColumn<QString>("head"); // before the repeated part
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("tail");  // the caret stands at its end
    QTest::addColumn<QString>("after"); // after the caret
    QTest::addColumn<QString>("keys");
    // The text is head, repeated taken 300 or 30000 times, tail, then after taken as many times;
    // the caret stands between tail and after.
    QTest::newRow("enter, spaces") << ""
                                   << "    x();\r\n"
                                   << "    f() {"
                                   << ""
                                   << "\r";
    QTest::newRow("brace, spaces") << ""
                                   << "    x();\r\n"
                                   << "        "
                                   << ""
                                   << "}";
    QTest::newRow("enter, tabs") << ""
                                 << "\tx();\r\n"
                                 << "\tf() {"
                                 << ""
                                 << "\r";
    // No line is indented, so the search for a style can only stop at its limit; the count must
    // still match.
    QTest::newRow("enter, nothing indented") << ""
                                             << "x();\r\n"
                                             << "f() {"
                                             << ""
                                             << "\r";
    // Nothing is indented above the caret; the style must come from below, where the repeated
    // lines lie.
    QTest::newRow("enter, spaces below") << ""
                                         << ""
                                         << "class A {"
                                         << "\r\n    x();"
                                         << "\r";
    // One indented line holding 100 x per repetition, up to three million characters: only its
    // indentation may be read.
    QTest::newRow("enter below a long line") << "    " << QString(100, u'x') << "\r\n    f() {"
                                             << ""
                                             << "\r";
}

// The style is read near the caret: a key costs as much in a long text as in a short one.
void TstAutoIndent::readsOnlyNearTheCaret()
{
    QFETCH(QString, head);
    QFETCH(QString, repeated);
    QFETCH(QString, tail);
    QFETCH(QString, after);
    QFETCH(QString, keys);
    QList<qint64> reads;
    // The same row at two sizes; equal counts show the cost does not depend on how much text lies
    // around the caret.
    for (int count : {300, 30000}) {
        EditorState state;
        CountingTextBox box;
        box.onKeyPress = [&](qint16 k) { autoIndentKeyPress(state, k); };
        box.onChange = [&] { autoIndentChange(state, box); };
        const QString before =
            head + (repeated.isEmpty() ? QString() : repeated.repeated(count)) + tail;
        box.setText(before + (after.isEmpty() ? QString() : after.repeated(count)));
        box.setSelStart(before.size());
        // Setting up is not counted: only what the key and the rule read is measured.
        box.reads = 0;
        // The length if only the key went in: Enter inserts two characters, a brace one.
        const qint64 typed = box.length() + (keys == QStringLiteral("\r") ? 2 : 1);
        box.typeText(keys);
        reads << box.reads;
        // The length differs, so the rule added or removed indentation and really ran.
        QVERIFY(box.length() != typed); // the rule did its part
    }
    QCOMPARE(reads[1], reads[0]);
}

void TstAutoIndent::inputMethod_data()
{
    QTest::addColumn<QString>("initial"); // the caret at its end, lastkey at 125
    QTest::addColumn<QString>("preedit"); // shown first, before the commit
    QTest::addColumn<QString>("commit");  // empty: the composition is cancelled
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lastkey");
    QTest::addColumn<int>("changes");
    const QString tab = QStringLiteral("x\r\n\t");
    // A cancelled composition changes nothing: no change notice, lastkey stays 125 and the tab
    // before the caret stays.
    QTest::newRow("preedit cancelled") << tab << "か"
                                       << ""
                                       << "x\r\n\t" << 125 << 0;
    QTest::newRow("preedit committed") << tab << "か"
                                       << "か"
                                       << "x\r\n\tか" << 0x304B << 1;
    // A full-width brace is not '}': the tab stays and lastkey takes that character's own code.
    QTest::newRow("full-width brace") << tab << "｝"
                                      << "｝"
                                      << "x\r\n\t｝" << 0xFF5D << 1;
    // A committed '}' makes two changes, the commit and the outdent, just as a typed one.
    QTest::newRow("brace") << tab << ""
                           << "}"
                           << "x\r\n}" << 125 << 2;
    // A committed line break acts as Enter: lastkey 0 and \r\n followed by the carried tab.
    QTest::newRow("line break is Enter") << tab << ""
                                         << "\n"
                                         << "x\r\n\t\r\n\t" << 0 << 2;
    // Each committed character is its own change, and lastkey ends at the code of the last one.
    QTest::newRow("two characters, one change each") << tab << "あい"
                                                     << "あい"
                                                     << "x\r\n\tあい" << 0x3044 << 2;
    QTest::newRow("brace in a space file") << "x\r\n    a\r\n    "
                                           << ""
                                           << "}"
                                           << "x\r\n    a\r\n}" << 125 << 2;
    QTest::newRow("line break in a space file") << "x\r\n    a {"
                                                << ""
                                                << "\n"
                                                << "x\r\n    a {\r\n        " << 0 << 2;
}

// Japanese arrives through an input method: only what is committed is typed.
void TstAutoIndent::inputMethod()
{
    QFETCH(QString, initial);
    QFETCH(QString, preedit);
    QFETCH(QString, commit);
    QFETCH(QString, text);
    QFETCH(int, lastkey);
    QFETCH(int, changes);
    QTemporaryDir dir;
    Window w(dir.path());
    Form1 &form = *w.form;
    form.show();
    QWidget *editor = form.text1Box().widget();
    editor->setFocus();
    form.text1().setText(initial);
    form.text1().setSelStart(initial.size());
    // lastkey starts at 125, so a row can show whether the commit replaced it.
    form.state().lastkey = 125;
    form.state().dirty = kFalse;
    int seen = 0;
    // The window's own handler is taken out and wrapped, so change notices are counted while it
    // still runs.
    auto handler = std::exchange(form.text1().onChange, nullptr);
    form.text1().onChange = [&] {
        ++seen;
        handler();
    };
    if (!preedit.isEmpty()) {
        // A preedit with no attributes: as checked below, it is not part of the text or its
        // length.
        QInputMethodEvent composing(preedit, {});
        QApplication::sendEvent(editor, &composing);
        QCOMPARE(form.text1().text(), initial);
        QCOMPARE(form.text1().length(), qint64(initial.size()));
    }
    // A commit-only event ends the composition; an empty commit string cancels it.
    QInputMethodEvent done;
    done.setCommitString(commit);
    QApplication::sendEvent(editor, &done);
    QCOMPARE(form.text1().text(), text);
    QCOMPARE(form.text1().selStart(), qint64(text.size()));
    QCOMPARE(form.state().lastkey, qint16(lastkey));
    QCOMPARE(seen, changes);
    // dirty is set only when a change notice came.
    QCOMPARE(form.state().dirty, changes ? kTrue : kFalse);
    if (changes) {
        // The commit and what the handler did to it go back in one step.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.text1().text(), initial);
    }
    // The wrapper captures seen and handler, locals that end before w does; putting the handler
    // back keeps the editor from calling into them later.
    form.text1().onChange = handler;
    form.state().dirty = kFalse;
}

QTEST_MAIN(TstAutoIndent)
#include "tst_autoindent.moc"
