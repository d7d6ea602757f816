/*
 * Exercises the snippet slots: inserting a slot's fragment into the main text with Form1::inser,
 * the Form2 palette of buttons that triggers it, the Form3 editor that stores a slot, and the
 * settings file that keeps slots across a restart. Each slot is three parallel EditorState
 * entries: bttext holds the fragment, btlabel the button caption, and btback a 16-bit count of
 * characters from the fragment's end back to where the caret lands. Tests build a Window from the
 * fakes around Form1, rooted at a temporary folder, and drive it through actions, click handlers
 * and simulated input.
 */
#include "app/form1.h"
#include "fakes/support.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "snippets/form2.h"
#include "snippets/form3.h"
#include "snippets/snippetcaret.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

const QString kTab = QStringLiteral("\t");

// Reads every palette button's caption in slot order, for comparison with labels().
QStringList captions(const Form2 &palette)
{
    QStringList out;
    for (int i = 0; i < Form2::kButtons; ++i)
        out << palette.Command1(i)->text();
    return out;
}

// The slot labels as a list, so they compare directly with captions().
QStringList labels(const EditorState &state)
{
    return QStringList(state.btlabel.begin(), state.btlabel.end());
}

// Counts the top-level Form2 windows, which shows whether a show call built a second palette
// beside the first.
QList<Form2 *> paletteWindows()
{
    QList<Form2 *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<Form2 *>(w))
            found << p;
    }
    return found;
}

// One slot filled for a test, the rest left as the window read them.
void setSlot(Form1 &form, int slot, const QString &text, const QString &label, qint16 back)
{
    form.state().bttext[slot] = text;
    form.state().btlabel[slot] = label;
    form.state().btback[slot] = back;
}

} // namespace

// Each test with a _data function before it is run once per data row by QtTest.
class TstSnippets : public QObject
{
    Q_OBJECT
private slots:
    void caretRules_data();
    void caretRules();
    void inser_data();
    void inser();
    void inserIsOneUndoStep();
    void paletteWindow();
    void paletteShownTwiceIsOneWindow();
    void clickInsertsAndFocusesTheEditor();
    void snippetEditorWindow();
    void chaqThenStoreKeepsTheSlot_data();
    void chaqThenStoreKeepsTheSlot();
    void storeTakesTheLandingPoint_data();
    void storeTakesTheLandingPoint();
    void storeAfterTheFocusMoved_data();
    void storeAfterTheFocusMoved();
    void storingSlot11ChangesOnlySlot11();
    void storeWithoutAnOpenPalette();
    void labelTypedThroughAnInputMethod();
    void closeClosesSnippetWindows_data();
    void closeClosesSnippetWindows();
    void destroyingForm1WithOpenWindows();
    void storedSlotSurvivesARestart();
    void deliveredFragmentsCompile();

private:
    // Shared across tests; tests that depend on a fresh settings file, or check what was written,
    // make their own QTemporaryDir instead.
    QTemporaryDir m_dir;
};

void TstSnippets::caretRules_data()
{
    QTest::addColumn<qint64>("p");
    QTest::addColumn<int>("back");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("caret");
    // The rows pin the rule caret = p − back, clamped to 0..length: 10 − 3 gives 7, 10 − 11 stops
    // at 0, and 18 − (−5) = 23 stops at 20.
    QTest::newRow("inside") << qint64(10) << 3 << qint64(20) << qint64(7);
    QTest::newRow("whole fragment back") << qint64(10) << 10 << qint64(20) << qint64(0);
    QTest::newRow("before the text") << qint64(10) << 11 << qint64(20) << qint64(0);
    QTest::newRow("largest back") << qint64(5) << 32767 << qint64(5) << qint64(0);
    QTest::newRow("past the end") << qint64(18) << -5 << qint64(20) << qint64(20);
    QTest::newRow("smallest back") << qint64(0) << -32768 << qint64(3) << qint64(3);
    // p and length pass 16 bits while back stays 16-bit: 100000 − 32767 = 67233.
    QTest::newRow("beyond 16 bits")
        << qint64(100000) << 32767 << qint64(100000) << qint64(100000 - 32767);
}

void TstSnippets::caretRules()
{
    QFETCH(qint64, p);
    QFETCH(int, back);
    QFETCH(qint64, length);
    QFETCH(qint64, caret);
    // qint16 matches the slot's 16-bit btback; every row's back fits in it.
    QCOMPARE(insertionCaret(p, qint16(back), length), caret);
    // The snippet editor shows the same landing point inside the fragment alone.
    if (p == length)
        QCOMPARE(landingCaret(length, qint16(back)), caret);
}

void TstSnippets::inser_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("lastkey");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");

    // Caret after inser = selection start + inserted length − back, clamped to the text: here 1 +
    // 3 − 0 = 4, and in the next row 1 + 3 − 3 = 1.
    QTest::newRow("back 0") << "ab" << 1 << 0 << "XYZ" << 0 << 0 << "aXYZb" << 4;
    QTest::newRow("back = length") << "ab" << 1 << 0 << "XYZ" << 3 << 0 << "aXYZb" << 1;
    QTest::newRow("inside") << "ab" << 1 << 0 << "new ();" << 3 << 0 << "anew ();b" << 5;
    // The three selected characters bcd give way to XYZ; the caret is 1 + 3 − 1 = 3.
    QTest::newRow("replaces the selection")
        << "abcdef" << 1 << 3 << "XYZ" << 1 << 0 << "aXYZef" << 3;
    // With lastkey 125, a typed }, the TAB before the fragment's closing brace is left out: four
    // characters go in at 3, so the caret is 7, or 6 with back 1.
    QTest::newRow("TAB } after a typed }")
        << "x\r\n"
        << 3 << 0 << "{\r\n\t}" << 0 << 125 << "x\r\n{\r\n}" << 7;
    QTest::newRow("TAB } after a typed }, back 1")
        << "x\r\n"
        << 3 << 0 << "{\r\n\t}" << 1 << 125 << "x\r\n{\r\n}" << 6;
    // Any other last key, here 59, keeps the TAB: five characters go in, and the caret is 8.
    QTest::newRow("TAB } after another key")
        << "x\r\n"
        << 3 << 0 << "{\r\n\t}" << 0 << 59 << "x\r\n{\r\n\t}" << 8;
    // An empty fragment leaves text and caret as they were; dirty is then not checked.
    QTest::newRow("empty fragment") << "ab" << 1 << 0 << "" << 0 << 0 << "ab" << 1;
    // The clamp works on the whole text: 4 + 7 = 11 stops at its length 5, and 4 − 30000 stops at
    // 0.
    QTest::newRow("negative back: the end of the text")
        << "ab" << 1 << 0 << "XYZ" << -7 << 0 << "aXYZb" << 5;
    QTest::newRow("back beyond the caret: the start")
        << "ab" << 1 << 0 << "XYZ" << 30000 << 0 << "aXYZb" << 0;
    QTest::newRow("most negative back") << "ab" << 1 << 0 << "XYZ" << -32768 << 0 << "aXYZb" << 5;
}

void TstSnippets::inser()
{
    QFETCH(QString, before);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, fragment);
    QFETCH(int, back);
    QFETCH(int, lastkey);
    QFETCH(QString, after);
    QFETCH(int, caret);

    Window w(m_dir.path());
    Form1 &form = *w.form;
    TextBox &text1 = form.text1();
    text1.setText(before);
    text1.setSelStart(selStart);
    text1.setSelLength(selLength);
    // dirty starts false, so the later check shows that inser itself set it.
    form.state().dirty = kFalse;
    form.state().lastkey = qint16(lastkey);
    setSlot(form, 4, fragment, QStringLiteral("x"), qint16(back));

    form.inser(4);
    QCOMPARE(text1.text(), after);
    QCOMPARE(text1.selStart(), qint64(caret));
    QCOMPARE(text1.selLength(), qint64(0));
    if (!fragment.isEmpty())
        QCOMPARE(form.state().dirty, kTrue);
    QCOMPARE(form.state().lastkey, qint16(lastkey));
    QCOMPARE(form.state().bttext[4], fragment); // the slot is read, never changed
    QCOMPARE(form.state().btback[4], qint16(back));
}

void TstSnippets::inserIsOneUndoStep()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    EditorWidget *editor = form.text1Box().widget();
    // Typing through the editor widget records the last key, here 125 for the }.
    QTest::keyClicks(editor, QStringLiteral("a}"));
    QCOMPARE(form.state().lastkey, qint16(125));
    // The fragment ends in TAB and }, so the brace rule applies when it is inserted after the
    // typed }.
    setSlot(form, 0, QStringLiteral("b {\r\n\t}"), QStringLiteral("x"), 0);

    form.inser(0);
    QCOMPARE(form.text1().text(), QStringLiteral("a}b {\r\n}")); // the brace rule took the TAB
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.text1().text(), QStringLiteral("a}")); // fragment and TAB removal together
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form.text1().text() != QStringLiteral("a}")); // the typing is a step of its own
}

void TstSnippets::paletteWindow()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    for (int i = 0; i < kSlotCount; ++i)
        form.state().btlabel[i] = QStringLiteral("ラベル%1").arg(i);
    // Looked up by the name thyo; a disabled QAction would ignore the trigger.
    QAction *thyo = form.action(QStringLiteral("thyo"));
    QVERIFY(thyo->isEnabled());
    thyo->trigger();

    Form2 *palette = form.palette();
    QVERIFY(palette && palette->isVisible());
    QCOMPARE(palette->windowTitle(), QStringLiteral("Ruko Java"));
    QVERIFY(!palette->parentWidget()); // no owner: not kept above the main window
    const Qt::WindowFlags flags = palette->windowFlags();
    // The window-type bits must be exactly Tool; the other flags are tested one by one below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QCOMPARE(palette->minimumSize(), palette->maximumSize());
    // Sizes and positions are given in twips and converted by twipsToPixels before comparing.
    QCOMPARE(palette->size(), QSize(twipsToPixels(2412), twipsToPixels(2184)));
    QCOMPARE(palette->pos(), QPoint(twipsToPixels(816), twipsToPixels(1008)));
    QCOMPARE(captions(*palette), labels(form.state()));
    for (int i = 0; i < kSlotCount; ++i) {
        QPushButton *b = palette->Command1(i);
        // Two columns of six: slots below 6 at x 0, the rest at x 1200, with rows 360 twips apart;
        // slot 7 sits at (1200, 360).
        const QRect expected(twipsToPixels(i < 6 ? 0 : 1200), twipsToPixels((i % 6) * 360),
                             twipsToPixels(1212), twipsToPixels(372));
        QCOMPARE(b->geometry(), expected);
        QCOMPARE(b->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(b->font().pointSizeF(), 10.2);
    }
    // Neighbours overlap: a button reaches into the next row and column.
    QVERIFY(palette->Command1(0)->geometry().intersects(palette->Command1(1)->geometry()));
    // At 1212 by 372, each button is 12 twips wider than the column step and 12 taller than the
    // row step, hence the overlap.
    QVERIFY(palette->Command1(0)->geometry().intersects(palette->Command1(6)->geometry()));
}

void TstSnippets::paletteShownTwiceIsOneWindow()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.thyo_Click();
    // The QPointer turns null when the window is deleted, which the close check below relies on.
    QPointer<Form2> first = form.palette();
    form.state().btlabel[2] = QStringLiteral("changed");
    form.thyo_Click();
    // A second show returns the same object rather than a new window.
    QCOMPARE(form.palette(), first.data());
    QCOMPARE(paletteWindows().size(), 1);
    QVERIFY(first->isVisible());
    QCOMPARE(first->Command1(2)->text(), QStringLiteral("changed")); // captions set again

    // Closed with its close box, it goes; the next show builds it again from the table.
    first->close();
    // QTRY_VERIFY spins the event loop until the pointer clears, so the deletion may come after
    // close returns.
    QTRY_VERIFY(!first);
    // Form1 notices the deletion, so its palette() is null again.
    QCOMPARE(form.palette(), nullptr);
    form.thyo_Click();
    QVERIFY(form.palette() && form.palette()->isVisible());
    QCOMPARE(captions(*form.palette()), labels(form.state()));
}

void TstSnippets::clickInsertsAndFocusesTheEditor()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.show();
    // Both windows must be exposed before activation can move between them.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    setSlot(form, 6, QStringLiteral("public void init() {"), QStringLiteral("init"), 0);
    form.thyo_Click();
    Form2 *palette = form.palette();
    QVERIFY(QTest::qWaitForWindowExposed(palette));
    palette->activateWindow();
    // Starting with the palette active lets the checks below show the click handing activation
    // back to the main window.
    QTRY_COMPARE(QApplication::activeWindow(), palette);

    QTest::mouseClick(palette->Command1(6), Qt::LeftButton);
    QCOMPARE(form.text1().text(), QStringLiteral("public void init() {"));
    // 20 is the fragment's length, with back 0.
    QCOMPARE(form.text1().selStart(), qint64(20));
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    QTRY_COMPARE(QApplication::focusWidget(), form.text1Box().widget());
    QVERIFY(palette->isVisible()); // the palette stays open beside the editor

    // Typing goes on at the caret.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter after the opening brace adds a line break and one TAB of indent.
    QCOMPARE(form.text1().text(), QStringLiteral("public void init() {\r\n\t"));
}

void TstSnippets::snippetEditorWindow()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    // Slot 0 is filled before the editor opens, since opening reads it.
    setSlot(form, 0, QStringLiteral("new ();"), QStringLiteral("new"), 3);
    QAction *tcha = form.action(QStringLiteral("tcha"));
    QVERIFY(tcha->isEnabled());
    tcha->trigger();

    Form3 *editor = form.snippetEditor();
    QVERIFY(editor && editor->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("ツールフォーム変更"));
    QVERIFY(!editor->parentWidget());
    QCOMPARE(editor->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(editor->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    QVERIFY(
        !(editor->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(editor->minimumSize(), editor->maximumSize());
    // Sizes and positions are in twips, as for the palette.
    QCOMPARE(editor->size(), QSize(twipsToPixels(4188), twipsToPixels(828)));
    QCOMPARE(editor->pos(), QPoint(twipsToPixels(684), twipsToPixels(1668)));

    struct Control
    {
        QWidget *widget;
        int left, top, width, height;
    };
    // Each entry is left, top, width and height in twips, converted before comparing.
    const Control controls[] = {{editor->Text1(), 120, 120, 3012, 264},
                                {editor->Command1(), 3240, 120, 852, 252},
                                {editor->Label1(), 120, 480, 1212, 252},
                                {editor->Text2(), 1560, 480, 1572, 264},
                                {editor->List1(), 3240, 480, 852, 252}};
    for (const Control &c : controls) {
        QCOMPARE(c.widget->geometry(), QRect(twipsToPixels(c.left), twipsToPixels(c.top),
                                             twipsToPixels(c.width), twipsToPixels(c.height)));
        QCOMPARE(c.widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(c.widget->font().pointSizeF(), 10.2);
    }
    QCOMPARE(editor->Command1()->text(), QStringLiteral("登録"));
    QCOMPARE(editor->Label1()->text(), QStringLiteral("ボタンラベル"));
    QListWidget *list = editor->List1();
    // There is one list row per slot; the row text and Qt::UserRole both hold the slot number.
    QCOMPARE(list->count(), 12);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(list->item(i)->text(), QString::number(i));
        QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), i);
    }
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);

    // Opens on slot 0 with the caret at its landing point, the fragment box focused.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(editor->Text1()->text(), QStringLiteral("new ();"));
    QCOMPARE(editor->Text2()->text(), QStringLiteral("new"));
    // The landing point is 7 − 3 = 4 in "new ();", just before "();".
    QCOMPARE(editor->Text1()->cursorPosition(), 4);
    editor->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), editor->Text1());

    // Tab order: Text1, Command1, List1, Text2.
    QWidget *expected[] = {editor->Command1(), list, editor->Text2(), editor->Text1()};
    // The last expected entry is Text1, so the order wraps back to its start.
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }

    // Shown again while open: the boxes stay as they are.
    editor->Text1()->setText(QStringLiteral("unsaved"));
    // A second tcha_Click only shows the open editor; it does not reload the slot.
    form.tcha_Click();
    QCOMPARE(form.snippetEditor(), editor);
    QCOMPARE(editor->Text1()->text(), QStringLiteral("unsaved"));

    // Another slot in the list fills the boxes from the table; unsaved edits go.
    setSlot(form, 5, QStringLiteral("abc"), QStringLiteral("five"), 1);
    // Changing the current row is enough to load a slot; slot 5's back 1 puts the caret at 3 − 1 =
    // 2.
    list->setCurrentRow(5);
    QCOMPARE(editor->Text1()->text(), QStringLiteral("abc"));
    QCOMPARE(editor->Text2()->text(), QStringLiteral("five"));
    QCOMPARE(editor->Text1()->cursorPosition(), 2);
}

void TstSnippets::chaqThenStoreKeepsTheSlot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("caret");  // where the editor shows the landing point
    QTest::addColumn<int>("stored"); // the back-offset a store keeps
    // The caret shown is length − back, clamped to the fragment: 16 − 4 = 12.
    QTest::newRow("inside") << "public void () {" << 4 << 12 << 4;
    QTest::newRow("at the end") << "import java.awt.*;" << 0 << 18 << 0;
    QTest::newRow("at the start") << "abc" << 3 << 0 << 3;
    QTest::newRow("empty fragment") << "" << 0 << 0 << 0;
    // "a\r\n\tb" is five characters; 5 − 2 = 3 puts the caret after the line break, before the
    // TAB.
    QTest::newRow("holds a line break") << "a\r\n\tb" << 2 << 3 << 2;
    // Back-offsets from an edited file: the caret stops at the nearest end.
    QTest::newRow("negative back") << "abc" << -4 << 3 << 0;
    // A store writes length − caret, so an untouched store writes back the clamped landing point:
    // −4 on "abc" gives caret 3 and stores 0, and 32767 gives caret 0 and stores 3.
    QTest::newRow("back beyond the start") << "abc" << 32767 << 0 << 3;
    QTest::newRow("back on an empty fragment") << "" << 5 << 0 << 0;
}

void TstSnippets::chaqThenStoreKeepsTheSlot()
{
    QFETCH(QString, text);
    QFETCH(int, back);
    QFETCH(int, caret);
    QFETCH(int, stored);
    Window w(m_dir.path());
    Form1 &form = *w.form;
    setSlot(form, 0, text, QStringLiteral("label"), qint16(back));
    // A full copy of the state, taken before the editor opens, so every slot can be compared after
    // the store.
    const EditorState before = form.state();
    form.tcha_Click();
    QPointer<Form3> editor = form.snippetEditor();
    QCOMPARE(editor->Text1()->text(), text);
    QCOMPARE(editor->Text1()->cursorPosition(), caret);

    // A real click on the store button.
    QTest::mouseClick(editor->Command1(), Qt::LeftButton);
    QTRY_VERIFY(!editor); // a store closes the editor
    QCOMPARE(form.state().bttext, before.bttext);
    QCOMPARE(form.state().btlabel, before.btlabel);
    // Only btback may change, and then only to the normalized value.
    QCOMPARE(form.state().btback[0], qint16(stored));
}

void TstSnippets::storeTakesTheLandingPoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selectTo"); // -1: no selection
    QTest::addColumn<int>("stored");
    // The stored value is the text length minus the landing point, which is the lower end of any
    // selection: forwards 2 to 5 and backwards 5 to 2 both give 6 − 2 = 4.
    QTest::newRow("caret at the end") << "abcdef" << 6 << -1 << 0;
    QTest::newRow("caret at the start") << "abcdef" << 0 << -1 << 6;
    QTest::newRow("selection made forwards") << "abcdef" << 2 << 5 << 4;
    QTest::newRow("selection made backwards") << "abcdef" << 5 << 2 << 4;
    QTest::newRow("all selected") << "abcdef" << 0 << 6 << 6;
    // 16 bits hold 32767 at most: the nearest landing point that fits is kept.
    QTest::newRow("32767 before the end")
        << QString(40000, QLatin1Char('x')) << 7233 << -1 << 32767;
    QTest::newRow("further than 32767") << QString(40000, QLatin1Char('x')) << 100 << -1 << 32767;
}

void TstSnippets::storeTakesTheLandingPoint()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, selectTo);
    QFETCH(int, stored);
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.tcha_Click();
    Form3 *editor = form.snippetEditor();
    // 40000 characters exceed QLineEdit's default limit of 32767, so this checks that Text1 takes
    // longer text.
    editor->Text1()->setText(text);
    QCOMPARE(editor->Text1()->text(), text); // nothing cut short
    editor->Text1()->setCursorPosition(cursor);
    if (selectTo >= 0)
        editor->Text1()->cursorForward(true, selectTo - cursor);
    // Calls the store handler directly, without a click.
    editor->Command1_Click();
    QCOMPARE(form.state().bttext[0], text);
    QCOMPARE(form.state().btback[0], qint16(stored));

    // An insertion then leaves the caret there (as near as 16 bits allow).
    form.inser(0);
    // The expected value takes the fragment to go in at position 0: for cursor 100, the caret
    // lands at 40000 − 32767 = 7233, not at 100.
    QCOMPARE(form.text1().selStart(), qint64(text.size() - stored));
}

void TstSnippets::storeAfterTheFocusMoved_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selectTo"); // -1: no selection
    QTest::addColumn<QString>("keys"); // typed before the store: t Tab, b Shift+Tab
    QTest::addColumn<bool>("click");   // the store: a click on 登録, or Space on it
    QTest::addColumn<int>("stored");
    QTest::newRow("selection made forwards, clicked") << 2 << 5 << "" << true << 4;
    QTest::newRow("selection made backwards, clicked") << 5 << 2 << "" << true << 4;
    // The tab order runs Text1, Command1, List1, Text2. tb goes to the store button and back, and
    // tbt ends on it for the Space.
    QTest::newRow("tabbed away and back, clicked") << 3 << -1 << "tb" << true << 3;
    QTest::newRow("tabbed away and back, Space") << 3 << -1 << "tbt" << false << 3;
    // tttt goes all the way round to Text1. A QLineEdit reached by Tab normally selects all its
    // text, which would store 6, so 5 shows that the caret at 1 survived.
    QTest::newRow("round the tab order, clicked") << 1 << -1 << "tttt" << true << 5;
}

// The fragment box keeps its caret and selection while the focus is elsewhere, so the
// landing point is where the user left it, whatever took the focus since.
void TstSnippets::storeAfterTheFocusMoved()
{
    QFETCH(int, cursor);
    QFETCH(int, selectTo);
    QFETCH(QString, keys);
    QFETCH(bool, click);
    QFETCH(int, stored);
    Window w(m_dir.path());
    Form1 &form = *w.form;
    setSlot(form, 0, QStringLiteral("abcdef"), QStringLiteral("label"), 0);
    form.tcha_Click();
    QPointer<Form3> editor = form.snippetEditor();
    // The editor must be the active window before its focus can be checked.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTRY_COMPARE(QApplication::focusWidget(), editor->Text1());
    editor->Text1()->setCursorPosition(cursor);
    if (selectTo >= 0)
        editor->Text1()->cursorForward(true, selectTo - cursor);
    for (const QChar key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        key == u'b' ? Qt::ShiftModifier : Qt::NoModifier);
    if (click) {
        QTest::mouseClick(editor->Command1(), Qt::LeftButton);
    } else {
        // Space clicks a focused push button, so the focus must be on the store button first.
        QCOMPARE(QApplication::focusWidget(), editor->Command1());
        QTest::keyClick(editor->Command1(), Qt::Key_Space);
    }
    // Either way of storing closes the editor.
    QTRY_VERIFY(!editor);
    QCOMPARE(form.state().btback[0], qint16(stored));
}

void TstSnippets::storingSlot11ChangesOnlySlot11()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    // Each slot gets its own text and label, with backs 0 to 2.
    for (int i = 0; i < kSlotCount; ++i)
        setSlot(form, i, QStringLiteral("text%1").arg(i), QStringLiteral("label%1").arg(i),
                qint16(i % 3));
    form.thyo_Click();
    Form2 *palette = form.palette();
    // Copies are taken with the palette open, so both the table and the live captions can be
    // compared after the store.
    const EditorState before = form.state();
    const QStringList captionsBefore = captions(*palette);

    form.tcha_Click();
    Form3 *editor = form.snippetEditor();
    editor->List1()->setCurrentRow(11);
    QCOMPARE(editor->Text1()->text(), QStringLiteral("text11"));
    QCOMPARE(editor->Text2()->text(), QStringLiteral("label11"));
    QCOMPARE(editor->Text1()->cursorPosition(), 4); // 6 − 2
    editor->Text1()->setText(QStringLiteral("g.drawString(\"Hi, there\", 10, 20);"));
    editor->Text1()->setCursorPosition(13);
    editor->Text2()->setText(QStringLiteral("文字"));
    editor->Command1_Click();

    QCOMPARE(form.state().bttext[11], QStringLiteral("g.drawString(\"Hi, there\", 10, 20);"));
    QCOMPARE(form.state().btlabel[11], QStringLiteral("文字"));
    // The new text is 34 characters and the caret is at 13, so 34 − 13 = 21.
    QCOMPARE(form.state().btback[11], qint16(21));
    QCOMPARE(palette->Command1(11)->text(), QStringLiteral("文字")); // at once, on the open palette
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(form.state().bttext[i], before.bttext[i]);
        QCOMPARE(form.state().btlabel[i], before.btlabel[i]);
        QCOMPARE(form.state().btback[i], before.btback[i]);
        QCOMPARE(palette->Command1(i)->text(), captionsBefore.at(i));
    }
}

void TstSnippets::storeWithoutAnOpenPalette()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    QCOMPARE(form.palette(), nullptr);
    // btin stores into slot 3 without any editor window, as the caption check on button 3 shows.
    form.btin(QStringLiteral("t"), QStringLiteral("新しい"), 0, 3);
    // The palette now exists, hidden, with the new caption; only thyo shows it.
    QVERIFY(form.palette());
    QVERIFY(!form.palette()->isVisible());
    QCOMPARE(form.palette()->Command1(3)->text(), QStringLiteral("新しい"));
    form.thyo_Click();
    // Showing after the store reuses that hidden window rather than building a second.
    QCOMPARE(paletteWindows().size(), 1);
    QVERIFY(form.palette()->isVisible());
    QCOMPARE(captions(*form.palette()), labels(form.state()));
}

void TstSnippets::labelTypedThroughAnInputMethod()
{
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.thyo_Click();
    form.tcha_Click();
    Form3 *editor = form.snippetEditor();
    editor->Text2()->clear();
    // A commit string with no preedit inserts the committed text, as an input method does when
    // composition ends.
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("描画"));
    QApplication::sendEvent(editor->Text2(), &commit);
    // A preedit still being composed is not part of the label.
    QInputMethodEvent preedit(QStringLiteral("せん"), {});
    QApplication::sendEvent(editor->Text2(), &preedit);
    editor->Command1_Click();
    // QLineEdit's text excludes the preedit, so only the committed word is stored.
    QCOMPARE(form.state().btlabel[0], QStringLiteral("描画"));
    QCOMPARE(form.palette()->Command1(0)->text(), QStringLiteral("描画"));
}

void TstSnippets::closeClosesSnippetWindows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // The one message shown is answered from w.msg.answers: No lets the window close, while Cancel
    // keeps it open.
    QTest::newRow("No") << int(MsgAnswer::No) << true;
    QTest::newRow("Cancel") << int(MsgAnswer::Cancel) << false;
}

void TstSnippets::closeClosesSnippetWindows()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    Window w(dir.path());
    Form1 &form = *w.form;
    form.show();
    form.thyo_Click();
    form.tcha_Click();
    QPointer<Form2> palette = form.palette();
    QPointer<Form3> editor = form.snippetEditor();
    // st.dat is removed first, so its presence afterwards proves the close wrote it anew.
    QFile::remove(dir.filePath("st.dat"));
    // With dirty set, the close asks before going.
    form.state().dirty = kTrue;
    w.msg.answers = {MsgAnswer(answer)};

    QCOMPARE(form.close(), closes);
    QCOMPARE(w.msg.shown.size(), 1);
    QVERIFY(!palette); // closed before the settings were written, also on Cancel
    QVERIFY(!editor);
    QVERIFY(QFile::exists(dir.filePath("st.dat")));
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(paletteWindows().size(), 0);
}

void TstSnippets::destroyingForm1WithOpenWindows()
{
    // The QPointers outlive the scope and clear when the windows are deleted.
    QPointer<Form2> palette;
    QPointer<Form3> editor;
    {
        Window w(m_dir.path());
        w.form->thyo_Click();
        w.form->tcha_Click();
        palette = w.form->palette();
        editor = w.form->snippetEditor();
        QVERIFY(palette && editor);
    }
    // Leaving the scope destroyed Window and Form1; the palette and editor, though they have no
    // parent, went with them.
    QVERIFY(!palette);
    QVERIFY(!editor);

    // A store closes the editor; the main window going right after must not trip on it.
    {
        Window w(m_dir.path());
        w.form->tcha_Click();
        editor = w.form->snippetEditor();
        // The store closes the editor, then the Window is destroyed at once.
        editor->Command1_Click();
    }
    QVERIFY(!editor);
}

void TstSnippets::storedSlotSurvivesARestart()
{
    QTemporaryDir dir;
    const QString fragment = QStringLiteral("repaint();");
    {
        // The first Window stores slot 7, closes, and writes st.dat.
        Window w(dir.path());
        Form1 &form = *w.form;
        form.show();
        form.action(QStringLiteral("tcha"))->trigger();
        Form3 *editor = form.snippetEditor();
        editor->List1()->setCurrentRow(7);
        editor->Text1()->setText(fragment);
        // "repaint();" has 10 characters; caret 8 stores back 2.
        editor->Text1()->setCursorPosition(8);
        editor->Text2()->setText(QStringLiteral("再描画"));
        QTest::mouseClick(editor->Command1(), Qt::LeftButton);
        QVERIFY(form.close());
        // A close right after a store shows no message.
        QVERIFY(w.msg.shown.isEmpty());
    }
    SettingsValues written;
    // Parses the written file against the delivered defaults; damaged must stay false.
    QVERIFY(!readSettingsText(QString::fromUtf8(readBytes(dir.filePath("st.dat"))),
                              deliveredSettings(), nullptr, &written)
                 .damaged);
    QCOMPARE(written.bttext[7], fragment);
    QCOMPARE(written.btlabel[7], QStringLiteral("再描画"));
    QCOMPARE(written.btback[7], qint16(2));

    // A second Window on the same folder reads st.dat back, as a restart would.
    Window again(dir.path());
    Form1 &form = *again.form;
    form.thyo_Click();
    QCOMPARE(form.palette()->Command1(7)->text(), QStringLiteral("再描画"));
    QTest::mouseClick(form.palette()->Command1(7), Qt::LeftButton);
    QCOMPARE(form.text1().text(), fragment);
    // 10 − 2 puts the caret back at 8.
    QCOMPARE(form.text1().selStart(), qint64(8));
    // Only slot 7 was stored, so every other slot still holds the delivered text.
    for (int i = 0; i < kSlotCount; ++i) {
        if (i != 7)
            QCOMPARE(form.state().bttext[i], deliveredSettings().bttext[i]);
    }
}

// Each delivered fragment used as an applet author would: the caret put where the
// fragment belongs, a click, then typing at the caret (a name, or Enter, a line and
// "}" to close the block the fragment opens), and the result compiled with javac.
void TstSnippets::deliveredFragmentsCompile()
{
    // Skipped where no javac is found on the PATH.
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        QSKIP("no javac on this machine");

    const QString imports = QStringLiteral("import java.applet.*;\r\nimport java.awt.*;\r\n"
                                           "import java.awt.event.*;\r\n\r\n");
    struct Use
    {
        QString source;      // "|" marks the caret; %1 is the class name
        QString landing;     // the line up to the caret after the insertion
        QString typed;       // what the user types at the caret
        bool closesBlock;    // then End, Enter, a line, Enter and "}"
        QString implemented; // interface the class takes on
    };
    // The class body used by most slots: the caret on an empty, indented line inside the class.
    const QString body = QStringLiteral("public class %1 extends Applet%2 {\r\n\t|\r\n}\r\n");
    // One entry per slot, in slot order; an empty landing means the caret must end just after an
    // opening brace at a line end.
    const Use uses[kSlotCount] = {
        {imports + QStringLiteral("|\r\n"), QStringLiteral("public class "), QStringLiteral("%1"),
         true, QString()},
        {imports + body, QStringLiteral("\tpublic void "), QStringLiteral("draw"), true, QString()},
        {QStringLiteral("|\r\npublic class %1 extends Applet%2 {\r\n\tActionEvent last;\r\n"
                        "\tpublic void paint(Graphics g) { }\r\n}\r\n"),
         QStringLiteral("import java.applet.*; import java.awt.*; import java.awt.event.*;"),
         QString(), false, QString()},
        {imports + body, QString(), QString(), true, QStringLiteral("ActionListener")},
        {imports + body, QString(), QString(), true, QStringLiteral("ItemListener")},
        {imports + body, QString(), QString(), true, QStringLiteral("MouseListener")},
        {imports + body, QString(), QString(), true, QString()},
        {imports + body, QString(), QString(), true, QString()},
        {imports + body, QString(), QString(), true, QString()},
        {imports + body, QString(), QString(), true, QStringLiteral("Runnable")},
        {imports + body, QString(), QString(), true, QString()},
        {imports + QStringLiteral("public class %1 extends Applet%2 {\r\n\tpublic void init() {"
                                  "\r\n\t\tObject o = |\r\n\t}\r\n}\r\n"),
         QStringLiteral("\t\tObject o = new "), QStringLiteral("Object"), false, QString()},
    };

    QTemporaryDir dir;
    Window w(dir.path());
    Form1 &form = *w.form;
    const SettingsValues delivered = deliveredSettings();
    QCOMPARE(form.state().bttext, delivered.bttext); // a first start gives the delivered table
    EditorWidget *editor = form.text1Box().widget();
    QStringList files;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Use &use = uses[slot];
        const QString name = QStringLiteral("Slot%1").arg(slot);
        // Fills %1 with the class name and %2 with an implements clause or nothing.
        QString source = use.source;
        source.replace(QStringLiteral("%1"), name)
            .replace(QStringLiteral("%2"),
                     use.implemented.isEmpty() ? QString() : " implements " + use.implemented);
        // The | marker gives the caret and is removed before the text goes into the editor.
        const int at = source.indexOf(QLatin1Char('|'));
        source.remove(at, 1);
        form.text1().setText(source);
        form.text1().setSelStart(at);
        // Whatever was typed last (Enter, or a closing brace), a fragment comes in whole.
        form.state().lastkey = qint16(slot % 2 ? 125 : 13);

        form.inser(qint16(slot));
        QVERIFY(form.text1().text().contains(form.state().bttext[slot]));
        const QString text = form.text1().text();
        const qint64 caret = form.text1().selStart();
        // The start of the caret's line is one past the last \n before the caret, or 0 if there is
        // none.
        const qint64 lineStart = text.lastIndexOf(QLatin1Char('\n'), int(caret) - 1) + 1;
        const QString landing = text.mid(lineStart, caret - lineStart);
        if (use.landing.isEmpty()) // the caret after an opened block
            QVERIFY2(landing.endsWith(QLatin1Char('{')) && text.at(caret) == QLatin1Char('\r'),
                     qPrintable(landing));
        else
            QCOMPARE(landing, use.landing);

        // %1 in typed becomes the class name, so slot 0 types Slot0 after "public class ".
        QTest::keyClicks(editor, QString(use.typed).replace(QStringLiteral("%1"), name));
        if (use.closesBlock) {
            // End, then Enter, leaves the fragment's opened line; the closing } typed after the
            // body line must drop back to that block's indent.
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("int n = 0;"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("}"));
            // The block closes at the depth it opened at.
            const QString result = form.text1().text();
            const qint64 end = form.text1().selStart();
            // The nearest {\r\n before the caret marks the block just closed.
            const qint64 open = result.lastIndexOf(QStringLiteral("{\r\n"), int(end));
            const qint64 openLine = result.lastIndexOf(QLatin1Char('\n'), int(open)) + 1;
            // indent is the run of leading TABs on the opening line, the text before its first
            // non-TAB character.
            const QString indent = result.mid(openLine).section(QRegularExpression("[^\t]"), 0, 0);
            // For an opening line with one TAB, the text just before the caret must be \r\n\t}.
            QCOMPARE(result.mid(end - indent.size() - 3, indent.size() + 3), "\r\n" + indent + "}");
        }
        const QString path = dir.filePath(name + ".java");
        // Each slot becomes its own file, Slot<n>.java.
        writeBytes(path, form.text1().text().toUtf8());
        files << path;
    }
    // The insertions and typing set dirty; it is cleared before the Window goes.
    form.state().dirty = kFalse;

    QProcess proc;
    // Merged channels put compiler errors into out, which is shown if the check fails.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // All the files compile in one run into a classes folder.
    proc.start(javac,
               QStringList{"-nowarn", "-encoding", "UTF-8", "-d", dir.filePath("classes")} + files);
    // The run may take two minutes at most.
    QVERIFY(proc.waitForFinished(120000));
    const QByteArray out = proc.readAll();
    QVERIFY2(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0, out.constData());
    // Each slot's class must have been written.
    for (int slot = 0; slot < kSlotCount; ++slot)
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("classes/Slot%1.class").arg(slot))));
}

QTEST_MAIN(TstSnippets)
#include "tst_snippets.moc"
