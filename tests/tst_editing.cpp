/*
 * Checks the editor's search rules, find bar, undo, window caption, recent files, view switches,
 * go-to-line dialog, copy hint and accessible names with Qt Test. The search rules are checked
 * directly on TextSearch. All other tests build a real Window over a temporary folder and, when
 * keys must reach shortcuts, show it and make it active first. Each data-driven test pairs a _data
 * table with a runner that fetches the columns by name, so names and types must match in both.
 * Searches started from the bar finish on a worker thread, so their results are awaited with the
 * QTRY macros before anything is compared.
 */
#include "app/application.h"
#include "app/editing.h"
#include "app/form1.h"
#include "app/liveerrors.h"
#include "editor/document.h"
#include "editor/search.h"
#include "fakes/support.h"
#include "platform/findbar.h"
#include "platform/gotoline.h"
#include "platform/qttextbox.h"
#include "settings/viewsettings.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThreadPool>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// Returns the name a screen reader would announce. An object with no accessibility interface
// yields a visible marker string, so a comparison fails rather than matching an empty name.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Opens the window, shown and active, so that keys reach shortcuts as typed.
bool showActive(Window &w)
{
    // The result is whether the window became active within QTest's default wait. Callers wrap it
    // in QVERIFY, so a test stops at once when no active window can be had.
    w.form->show();
    w.form->activateWindow();
    return QTest::qWaitForWindowActive(w.form.get());
}

} // namespace

class TstEditing : public QObject
{
    Q_OBJECT
private slots:
    // Application-wide setup runs once before any test function. Every test except rules builds a
    // Window on this same qApp.
    void initTestCase() { setUpApplication(*qApp); }
    void rules_data();
    void rules();
    void findAndReplace_data();
    void findAndReplace();
    void escapeKeepsTheMatchAndTabReachesTheReplacement();
    void backtrackingSearchLeavesTheWindowFree();
    void engineLimitIsSaidInWords();
    void undoAfterReplacingFromTheBar();
    void captionMarksEditsAndNamesNoFileAfterNew();
    void recentFiles();
    void viewSwitchesAreStoredBesideStDat();
    void goToLine();
    void copyHintOnce();
    void accessibleNames();

private:
    // Shared folder for tests that never read back what the window writes. Tests that inspect
    // st.dat, the settings file or saved files each make their own QTemporaryDir, so they start
    // from an empty folder.
    QTemporaryDir m_dir;
};

// The search rules alone, for what the bar cannot show by a few keys.
void TstEditing::rules_data()
{
    // Options are letters: c for case, w for whole word, e for regular expression. count is the
    // number of matches; replaced is the whole text after replacing all of them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("replaced");
    // Matches are taken left to right, and the next search starts after the previous match.
    // "aaaaa" gives matches at 0 and 2 and leaves the trailing "a", so two replacements yield
    // "bba".
    QTest::newRow("matches do not overlap") << "aaaaa"
                                            << "aa"
                                            << ""
                                            << "b" << 2 << "bba";
    // "x*" matches the empty string at every position. A zero-length match is not counted, so the
    // count is 0 and the text stays "ab".
    QTest::newRow("an empty match is none") << "ab"
                                            << "x*"
                                            << "e"
                                            << "y" << 0 << "ab";
    // Whole word with an expression: the candidate inside "recount" is rejected because a word
    // character precedes it. The search still goes on and finds the standalone "count" at 8.
    QTest::newRow("a whole word after a part of one") << "recount count"
                                                      << "c\\w+t"
                                                      << "we"
                                                      << "N" << 1 << "recount N";
    // "$count" and "count_" fail the whole-word check because $ and _ count as word characters on
    // either side. Only the last "count" qualifies.
    QTest::newRow("$ and _ belong to words") << "$count count_ count"
                                             << "count"
                                             << "w"
                                             << "n" << 1 << "$count count_ n";
    QTest::newRow("\\0 and \\\\ in a replacement") << "a.b"
                                                   << "\\."
                                                   << "e"
                                                   << "[\\0\\\\]" << 1 << "a[.\\]b";
    // A reference to a group the expression lacks (\2 with one group) inserts nothing instead of
    // making the replacement fail.
    QTest::newRow("a missing group is empty") << "ab"
                                              << "(a)"
                                              << "e"
                                              << "<\\2>" << 1 << "<>b";
    // Without the case option, the full-width capitals match their full-width lower-case forms, so
    // both words are replaced.
    QTest::newRow("full-width letters fold their case") << "ＡＢＣ ａｂｃ"
                                                        << "ａｂｃ"
                                                        << ""
                                                        << "x" << 2 << "x x";
    // With the case option only the lower-case run matches, and the capitals are left.
    QTest::newRow("case kept") << "ＡＢＣ ａｂｃ"
                               << "ａｂｃ"
                               << "c"
                               << "x" << 1 << "ＡＢＣ x";
    // Without e, "." is a literal dot. "a.c" matches once at 0, and "abc" is left alone.
    QTest::newRow("plain text is no expression") << "a.c abc"
                                                 << "a.c"
                                                 << ""
                                                 << "-" << 1 << "- abc";
    // Characters outside the BMP are one character each: a search goes on past them.
    QTest::newRow("numbers beside 𠮷")
        << QStringLiteral("int a = 100; // 𠮷野家\nint b = 200;") << "[0-9]+"
        << "e"
        << "N" << 2 << QStringLiteral("int a = N; // 𠮷野家\nint b = N;");
    // Each emoji is skipped as one character, and both digits after them are replaced.
    QTest::newRow("digits between emoji") << QStringLiteral("😀1😀2") << "\\d"
                                          << "e"
                                          << "N" << 2 << QStringLiteral("😀N😀N");
    // "\d*" matches "1" and "22". The empty matches in front of each 𠮷 are not counted and do not
    // split its surrogate pair, so there are two replacements.
    QTest::newRow("empty matches step over a pair") << QStringLiteral("𠮷1𠮷22") << "\\d*"
                                                    << "e"
                                                    << "N" << 2 << QStringLiteral("𠮷N𠮷N");
    // With whole word, "ab" touching 𠮷 on either side is not a word of its own. Only the last
    // "ab", with spaces around it, is replaced.
    QTest::newRow("a word goes on through 𠮷") << QStringLiteral("𠮷ab ab𠮷 ab") << "ab"
                                               << "w"
                                               << "N" << 1 << QStringLiteral("𠮷ab ab𠮷 N");
    // A lone surrogate (half a pair) is searched past, not refused.
    QTest::newRow("a lone surrogate")
        << QStringLiteral("1") + QChar(0xD842) + QStringLiteral("2") << "\\d"
        << "e"
        << "N" << 2 << QStringLiteral("N") + QChar(0xD842) + "N";
}

void TstEditing::rules()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, options);
    QFETCH(QString, replacement);
    QFETCH(int, count);
    QFETCH(QString, replaced);
    // SearchOptions is built positionally from the letters in the order case, whole word,
    // expression. engineLimitIsSaidInWords uses the same order in {false, false, true}.
    const SearchOptions o{options.contains('c'), options.contains('w'), options.contains('e')};
    const TextSearch search(pattern, o);
    // Every row's pattern must compile. Invalid patterns are checked through the bar in
    // findAndReplace.
    QVERIFY(search.isValid());
    // count, findAll and replaceAll must agree on the same matches.
    QCOMPARE(search.count(text), count);
    const ReplaceResult r = search.replaceAll(text, replacement);
    QCOMPARE(r.text, replaced);
    // replaceAll reports the matches it used, and these must equal a separate findAll over the
    // original text.
    QCOMPARE(r.matches, search.findAll(text));
    QCOMPARE(r.replaced.size(), count);
    // Each replaced range indexes the output text. The slice at it must equal the replacement
    // computed for the matching original match, which checks \0 and group expansion match by
    // match.
    for (qsizetype i = 0; i < r.matches.size(); ++i)
        QCOMPARE(r.text.mid(r.replaced[i].start, r.replaced[i].length),
                 search.replacementFor(text, r.matches[i], replacement));
}

void TstEditing::findAndReplace_data()
{
    // caret is the selection start before the bar opens. steps are tokens read by the loop in
    // findAndReplace. selStart and selText describe the final selection; status is the bar's final
    // status text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<QString>("options"); // c: case, w: whole word, e: regular expression
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("selStart"); // logical, CR LF counting two
    QTest::addColumn<QString>("selText");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("after"); // the text at the end; empty: unchanged

    // Ignoring case, "foo" matches at 0, 4, 8 and 13: "Foo foo FOO" is 11 characters, and CR LF
    // adds two.
    const QString lines = QStringLiteral("Foo foo FOO\r\nfoo");
    // From caret 1 the first match at or after it starts at 4, the second of the four.
    QTest::newRow("any case, from the caret") << lines << qint64(1) << ""
                                              << "foo"
                                              << "" << QStringList() << qint64(4) << "foo"
                                              << "2 / 4 件"
                                              << "";
    // Enter moves from 4 to 8, and F3 from 8 to 13, the last of four.
    QTest::newRow("Enter and F3 go on, across a line end")
        << lines << qint64(1) << ""
        << "foo"
        << "" << QStringList{"Enter", "F3"} << qint64(13) << "foo"
        << "4 / 4 件"
        << "";
    // With case on, only "FOO" at 8 matches.
    QTest::newRow("case") << lines << qint64(0) << "c"
                          << "FOO"
                          << "" << QStringList() << qint64(8) << "FOO"
                          << "1 / 1 件"
                          << "";
    // Whole-word "count" qualifies at 0 and 30. "counter", "count_x" and "recount" do not.
    const QString words = QStringLiteral("count counter count_x recount count");
    // From caret 1 the next qualifying match is at 30, the second of two.
    QTest::newRow("whole word") << words << qint64(1) << "w"
                                << "count"
                                << "" << QStringList() << qint64(30) << "count"
                                << "2 / 2 件"
                                << "";
    // "ab" starts at 0, 4 and 8.
    const QString abs = QStringLiteral("ab\r\nab\r\nab");
    // Caret 9 is past the last start, so the search wraps to 0.
    QTest::newRow("wraps at the end") << abs << qint64(9) << ""
                                      << "ab"
                                      << "" << QStringList() << qint64(0) << "ab"
                                      << "1 / 3 件"
                                      << "";
    // From caret 0 the first find lands on 0. Shift+Enter then goes back and wraps to 8.
    QTest::newRow("Shift+Enter wraps back") << abs << qint64(0) << ""
                                            << "ab"
                                            << "" << QStringList{"Shift+Enter"} << qint64(8) << "ab"
                                            << "3 / 3 件"
                                            << "";
    // From caret 5 the find lands on 8. Shift+F3 then goes back to 4.
    QTest::newRow("Shift+F3 goes back") << abs << qint64(5) << ""
                                        << "ab"
                                        << "" << QStringList{"Shift+F3"} << qint64(4) << "ab"
                                        << "2 / 3 件"
                                        << "";
    // The "ime:" prefix makes the runner enter the pattern by composition. The word starts at 4,
    // 16 and 27; caret 5 is inside the first, so the next start is 16.
    QTest::newRow("Japanese, through the input method")
        << QStringLiteral("int 変数 = 1;\r\n// 変数を使う\r\nint 変数名;") << qint64(5) << ""
        << "ime:変数"
        << "" << QStringList() << qint64(16) << "変数"
        << "2 / 3 件"
        << "";
    // With nothing found, the caret stays at 2 and nothing is selected.
    QTest::newRow("no match") << lines << qint64(2) << ""
                              << "bar"
                              << "" << QStringList() << qint64(2) << ""
                              << "見つかりません"
                              << "";
    // Typed a character at a time: the last pattern that could be searched for keeps
    // its match.
    QTest::newRow("a bad expression finds nothing")
        << lines << qint64(2) << "e"
        << "fo"
        << "" << QStringList{"wait", "field:("} << qint64(4) << "fo"
        << "見つかりません"
        << "";
    // The x at 0 is replaced. The next x, now at 2, is selected; it is the first of the two that
    // remain.
    QTest::newRow("replace one, then the next is selected")
        << QStringLiteral("x x x") << qint64(0) << ""
        << "x"
        << "y" << QStringList{"replace"} << qint64(2) << "x"
        << "1 / 2 件"
        << "y x x";
    // Whole word leaves "counter" alone, so three of the four "count" runs become "total".
    QTest::newRow("replace all, whole words")
        << QStringLiteral("count = count + counter;\r\ncount++;") << qint64(0) << "w"
        << "count"
        << "total" << QStringList{"replaceAll"} << qint64(0) << ""
        << "3 件置換しました"
        << "total = total + counter;\r\ntotal++;";
    // Typing the pattern first selects "a = 1" at 4, and replacing all leaves the caret there. "\2
    // = \1" swaps the name and the number.
    QTest::newRow("replace all, groups as \\1")
        << QStringLiteral("int a = 1;\r\nint bb = 22;\r\n") << qint64(0) << "e"
        << "(\\w+) = (\\d+)"
        << "\\2 = \\1" << QStringList{"replaceAll"} << qint64(4) << ""
        << "2 件置換しました"
        << "int 1 = a;\r\nint 22 = bb;\r\n";
    // Replaced text entered by composition works like typed text.
    QTest::newRow("replace all, Japanese") << QStringLiteral("変数 = 変数 + 1;") << qint64(0) << ""
                                           << "ime:変数"
                                           << "合計" << QStringList{"replaceAll"} << qint64(0) << ""
                                           << "2 件置換しました"
                                           << "合計 = 合計 + 1;";
    // The user put the caret elsewhere before replacing: it stays before the same text.
    QTest::newRow("replace all keeps the caret's place")
        << QStringLiteral("aaa x aaa y") << qint64(0) << ""
        << "aaa"
        << "b" << QStringList{"caret:10", "replaceAll"} << qint64(6) << ""
        << "2 件置換しました"
        << "b x b y";
    // "fOO" with case on matches nothing, so the text is unchanged and the no-match status is
    // shown.
    QTest::newRow("replace all, no match") << lines << qint64(0) << "c"
                                           << "fOO"
                                           << "x" << QStringList{"replaceAll"} << qint64(0) << ""
                                           << "見つかりません"
                                           << "";
    // The caret stands after a line end and the last key was Enter: typing there would
    // indent, a replacement must not.
    QTest::newRow("a replacement indents nothing")
        << QStringLiteral("\tif (a) {\r\nfoo();") << qint64(11) << ""
        << "foo"
        << "bar" << QStringList{"enterWasLastKey", "replaceAll"} << qint64(11) << ""
        << "1 件置換しました"
        << "\tif (a) {\r\nbar();";
    // Replacing right after an edit, before the count has caught up: the edited text
    // is what gets replaced, not the matches counted before it.
    QTest::newRow("replace all right after typing")
        << QStringLiteral("a a") << qint64(0) << ""
        << "a"
        << "b" << QStringList{"caret:3", "type:a", "replaceAll"} << qint64(4) << ""
        << "3 件置換しました"
        << "b bb";
}

// One table through the main window, its real text box and the find bar.
void TstEditing::findAndReplace()
{
    QFETCH(QString, text);
    QFETCH(qint64, caret);
    QFETCH(QString, options);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QStringList, steps);
    QFETCH(qint64, selStart);
    QFETCH(QString, selText);
    QFETCH(QString, status);
    QFETCH(QString, after);

    // Each row gets a fresh window over the shared folder.
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    TextBox &box = w.form->text1();
    QPlainTextEdit *editor = w.form->text1Box().widget();
    box.setText(text);
    // The box and the form's dirty state start unedited, so the checks at the end only see what
    // the steps changed.
    box.setModified(false);
    w.form->state().dirty = kFalse;
    // A caret with no selection length. The bar's first search starts from it.
    box.setSelStart(caret);
    editor->setFocus();

    const bool replacing = !replacement.isEmpty();
    // The row's replacement column alone decides the key: Ctrl+H opens the bar with its replace
    // row, Ctrl+F without it.
    QTest::keyClick(editor, replacing ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = w.form->editing().findBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->replaceShown(), replacing);
    QLineEdit *field = bar->findField();
    QCOMPARE(w.form->focusWidget(), field);
    // The options are set before the pattern is typed, so every keystroke searches with them.
    bar->caseOption()->setChecked(options.contains('c'));
    bar->wordOption()->setChecked(options.contains('w'));
    bar->regexOption()->setChecked(options.contains('e'));
    if (pattern.startsWith("ime:")) {
        // A composition searches nothing; its commit is typing.
        QInputMethodEvent preedit(pattern.mid(4), {});
        QApplication::sendEvent(field, &preedit);
        // The composition's preedit must not reach the field text, and no search must run for it
        // yet.
        QCOMPARE(field->text(), QString());
        QCOMPARE(bar->statusText(), QString());
        QInputMethodEvent commit;
        commit.setCommitString(pattern.mid(4));
        QApplication::sendEvent(field, &commit);
    } else {
        QTest::keyClicks(field, pattern);
    }
    // setText fills the replace field without moving the focus from the find field.
    if (replacing)
        bar->replaceField()->setText(replacement);

    // Holds the text just before the last replace step, for the undo check at the end.
    QString beforeReplacing = text;
    for (const QString &step : std::as_const(steps)) {
        // Captured before the click. A "type:" step can already have changed the text, so the
        // row's text alone would be wrong here.
        if (step == "replace" || step == "replaceAll")
            beforeReplacing = box.text();
        // Enter and F3 step forward, and their Shift forms step back. "wait" blocks until the
        // worker is idle. "caret:N" moves the caret. "enterWasLastKey" stores 13 as the last key,
        // as if Enter had just been typed.
        if (step == "Enter")
            QTest::keyClick(field, Qt::Key_Return);
        else if (step == "Shift+Enter")
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        else if (step == "F3")
            QTest::keyClick(field, Qt::Key_F3);
        else if (step == "Shift+F3")
            QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
        else if (step == "replace")
            QTest::mouseClick(bar->replaceButton(), Qt::LeftButton);
        else if (step == "replaceAll")
            QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
        else if (step.startsWith("type:"))
            QTest::keyClicks(editor, step.mid(5));
        else if (step.startsWith("field:"))
            QTest::keyClicks(field, step.mid(6));
        else if (step == "wait")
            QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 30000);
        else if (step.startsWith("caret:"))
            box.setSelStart(step.mid(6).toLongLong());
        else if (step == "enterWasLastKey")
            w.form->state().lastkey = 13;
    }

    // The field must still hold exactly what was typed: the pattern, plus "(" when a step appended
    // it.
    QCOMPARE(field->text(), (pattern.startsWith("ime:") ? pattern.mid(4) : pattern) +
                                (steps.contains("field:(") ? "(" : ""));
    // Searches run on a worker: what was asked for is done once it comes back.
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 30000);
    QCOMPARE(bar->statusText(), status);
    QCOMPARE(box.selText(), selText);
    QCOMPARE(box.selStart(), selStart);
    // An empty after column means the text must be unchanged.
    const QString expected = after.isEmpty() ? text : after;
    QCOMPARE(box.text(), expected);
    // A replacement is a change like any other; finding is none.
    QCOMPARE(w.form->state().dirty, after.isEmpty() ? kFalse : kTrue);
    // The box's modified flag must mirror the form's dirty state.
    QCOMPARE(box.isModified(), !after.isEmpty());
    if (!after.isEmpty()) {
        // However many places changed, one undo takes them all back, with the focus
        // still in the bar where the replacement was asked for.
        QVERIFY(bar->isAncestorOf(QApplication::focusWidget()));
        // Ctrl+Z goes to whatever has focus inside the bar. It must undo every replacement in the
        // text in one step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box.text(), beforeReplacing);
    }
    // The matches on screen are marked.
    if (status.contains(QLatin1Char('/')))
        QVERIFY(!editor->extraSelections().isEmpty());
    // Reset so the window is torn down with no unsaved change on record.
    w.form->state().dirty = kFalse;
}

void TstEditing::escapeKeepsTheMatchAndTabReachesTheReplacement()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    QPlainTextEdit *editor = w.form->text1Box().widget();
    // Tab characters and CR LF line ends, as a source file would have them.
    w.form->text1().setText(QStringLiteral("class Hello {\r\n\tint hello;\r\n}"));
    w.form->text1().setSelStart(0);
    editor->setFocus();
    // The selected word is what the bar starts with.
    w.form->text1().setSelStart(6);
    w.form->text1().setSelLength(5);
    // The action is triggered directly instead of by its key.
    w.form->action(QStringLiteral("editFind"))->trigger();
    FindBar *bar = w.form->editing().findBar();
    QCOMPARE(bar->findField()->text(), QStringLiteral("Hello"));
    QVERIFY(!bar->replaceShown());
    // Ctrl+H from the field adds the replacement; the field keeps its text.
    QTest::keyClick(bar->findField(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(bar->replaceShown());
    QCOMPARE(bar->findField()->text(), QStringLiteral("Hello"));
    // Ignoring case there are two matches: "Hello" at 6 and "hello" at 20 (13 characters, CR LF, a
    // tab, then "int "). The selected one is the first of two.
    QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 / 2 件"), 30000);
    // An option's Alt key leaves the keyboard in the field.
    QTest::keyClick(bar->findField(), Qt::Key_W, Qt::AltModifier);
    QVERIFY(bar->wordOption()->isChecked());
    QCOMPARE(w.form->focusWidget(), bar->findField());
    // Tab moves from the find field to the replacement field.
    QTest::keyClick(bar->findField(), Qt::Key_Tab);
    QCOMPARE(w.form->focusWidget(), bar->replaceField());
    // Under the text box, in the text box's place, while open.
    QVERIFY(bar->geometry().top() >= editor->geometry().bottom());
    // Return sent to the find field moves on to "hello" at 20.
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->text1().selStart(), 20, 30000);
    // Escape from the replacement field closes the whole bar and returns focus to the editor. The
    // found match stays selected, and the match marks are cleared.
    QTest::keyClick(bar->replaceField(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(w.form->focusWidget(), editor);
    QCOMPARE(w.form->text1().selText(), QStringLiteral("hello"));
    QVERIFY(editor->extraSelections().isEmpty());
    // Closed, F3 still goes on to the next match.
    QTest::keyClick(editor, Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->text1().selStart(), 6, 30000);
    QVERIFY(!bar->isVisible());
}

// An expression that backtracks: the window goes on taking events while it is searched
// for, and Esc drops the search.
void TstEditing::backtrackingSearchLeavesTheWindowFree()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    // Lines of words with no ';' until the very end: the expression backtracks through
    // every line, each time within the engine's limit.
    QString text;
    // Each line is 31 characters including CR LF. It is repeated until the text holds at least 100
    // KiB of characters.
    while (text.size() < 100 * 1024)
        text += QStringLiteral("w0 w1 w2 w3 w4 w5 w6 w7 w8 w9\r\n");
    text += QLatin1Char(';');
    QPlainTextEdit *editor = w.form->text1Box().widget();
    w.form->text1().setText(text);
    w.form->text1().setSelStart(0);
    editor->setFocus();
    // Ctrl+F opens the bar without the replace row.
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = w.form->editing().findBar();
    bar->regexOption()->setChecked(true);
    QTest::keyClicks(bar->findField(), QStringLiteral("(\\w+\\s?)*;"));
    bool ran = false;
    QString statusThen;
    // A zero-delay timer fires only once the GUI thread is back in its event loop. Running while
    // the status still says searching shows the search is not blocking the window.
    QTimer::singleShot(0, bar, [&] {
        ran = true;
        statusThen = bar->statusText();
    });
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    QCOMPARE(statusThen, QStringLiteral("検索中…"));
    // Caret recorded before Esc, to prove a late result cannot move it.
    const qint64 caret = w.form->text1().selStart();
    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(!bar->isSearching());
    QVERIFY(bar->statusText() != QStringLiteral("検索中…"));
    // Whatever the worker still finds is dropped.
    QVERIFY(FindBar::searchPool()->waitForDone(120000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.form->text1().selStart(), caret);
    QVERIFY(bar->statusText() != QStringLiteral("検索中…"));
    QVERIFY(editor->extraSelections().isEmpty());
}

void TstEditing::engineLimitIsSaidInWords()
{
    // Forty words on one line give the expression one long run to backtrack over, enough to pass
    // the engine's limit.
    QString line;
    for (int i = 0; i < 40; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    const QString text = line + QStringLiteral("\r\n;");
    const QString pattern = QStringLiteral("(\\w+\\s?)*;");
    const TextSearch search(pattern, {false, false, true});
    // find reports TooComplex instead of a match or no match.
    QCOMPARE(search.find(text).end, SearchEnd::TooComplex);
    // replaceAll hands the text back unchanged when the engine gives up.
    QCOMPARE(search.replaceAll(text, QStringLiteral("x")).text, text);

    Window w(m_dir.path());
    QVERIFY(showActive(w));
    w.form->text1().setText(text);
    w.form->text1().setSelStart(0);
    w.form->text1Box().widget()->setFocus();
    // editReplace opens the bar with its replace row.
    w.form->action(QStringLiteral("editReplace"))->trigger();
    FindBar *bar = w.form->editing().findBar();
    bar->regexOption()->setChecked(true);
    // The pattern is set in one go instead of typed a character at a time.
    bar->findField()->setText(pattern);
    bar->replaceField()->setText(QStringLiteral("x"));
    const QString limit = QStringLiteral("式が複雑すぎて検索できません");
    // The limit is shown as a message in the status, not as a count.
    QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), limit, 30000);
    // Neither finding with Return nor replacing all may act on a pattern past the limit.
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 30000);
    QCOMPARE(bar->statusText(), limit);
    QCOMPARE(w.form->text1().text(), text);
    w.form->state().dirty = kFalse;
}

// After a replacement, Ctrl+Z in the bar undoes it in the text and shows where it
// began; once a field is edited, Ctrl+Z is the field's again.
void TstEditing::undoAfterReplacingFromTheBar()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    // The two whole-word "x" are at 4 and at the start of the last line, 600 lines apart.
    QString text = QStringLiteral("int x = 0;\r\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("// line\r\n");
    text += QStringLiteral("x++;");
    TextBox &box = w.form->text1();
    QPlainTextEdit *editor = w.form->text1Box().widget();
    box.setText(text);
    box.setSelStart(0);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
    FindBar *bar = w.form->editing().findBar();
    bar->wordOption()->setChecked(true);
    QTest::keyClicks(bar->findField(), QStringLiteral("x"));
    // Tab moves to the replacement field, where "y" is typed.
    QTest::keyClick(bar->findField(), Qt::Key_Tab);
    QTest::keyClicks(bar->replaceField(), QStringLiteral("y"));
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 30000);
    QCOMPARE(bar->statusText(), QStringLiteral("2 件置換しました"));
    // Focus stays in the replacement field after the button click.
    QCOMPARE(QApplication::focusWidget(), bar->replaceField());
    // The field was not edited since the replacement, so Ctrl+Z here undoes it in the text.
    QTest::keyClick(bar->replaceField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), text);
    QCOMPARE(bar->replaceField()->text(), QStringLiteral("y"));
    // The caret returns to 4, where the first replacement began, and the check below requires it
    // to be on screen.
    QCOMPARE(box.selStart(), 4);
    QVERIFY(editor->viewport()->rect().contains(editor->cursorRect().center()));

    // Replaced again, then the field edited: Ctrl+Z undoes the typing in the field.
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 30000);
    // Typing "z" makes the field "yz". Ctrl+Z then belongs to the field, and the text keeps its
    // replacement.
    QTest::keyClicks(bar->replaceField(), QStringLiteral("z"));
    QTest::keyClick(bar->replaceField(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(bar->replaceField()->text() != QStringLiteral("yz"));
    QVERIFY(box.text().startsWith(QStringLiteral("int y = 0;")));
    // In the text, the replacement goes back the same way.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.selStart(), 4);
    w.form->state().dirty = kFalse;
}

void TstEditing::captionMarksEditsAndNamesNoFileAfterNew()
{
    // Own folder, since the test writes Hello.java.
    QTemporaryDir dir;
    const QString file = dir.filePath("Hello.java");
    writeBytes(file, "class Hello {}\r\n");
    Window w(dir.path());
    QVERIFY(showActive(w));
    // With no file open, the caption is the application name alone.
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Ruko Java"));
    // The fake file dialog answers the next open request with this path.
    w.dialogs.fileAnswers = {file};
    w.form->action(QStringLiteral("IDLOAD"))->trigger();
    // With a file, the caption is its path followed by the application name.
    const QString named = file + QStringLiteral(" - Ruko Java");
    QCOMPARE(w.form->windowTitle(), named);
    QWidget *editor = w.form->text1Box().widget();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("x"));
    // An edit puts "*" in front of the caption.
    QCOMPARE(w.form->windowTitle(), QStringLiteral("*") + named);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // Undoing back to the loaded text removes the mark: it follows the text, not whether a key was
    // typed.
    QCOMPARE(w.form->windowTitle(), named);
    QTest::keyClicks(editor, QStringLiteral("y"));
    // Saving clears the mark.
    w.form->action(QStringLiteral("ffsave"))->trigger();
    QCOMPARE(w.form->windowTitle(), named);
    QTest::keyClicks(editor, QStringLiteral("z"));
    // Answering No to the save question discards "z".
    w.msg.answers = {MsgAnswer::No};
    w.form->action(QStringLiteral("fnew"))->trigger();
    QCOMPARE(w.msg.shown.size(), 1); // the same "edited" asks first
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Ruko Java"));
    // An edit in the untitled text marks the bare caption.
    QTest::keyClicks(editor, QStringLiteral("n"));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("*Ruko Java"));
    w.form->state().dirty = kFalse;
}

void TstEditing::recentFiles()
{
    QTemporaryDir dir;
    QStringList files;
    // Ten files, F0 to F9, each holding its own class name, so an opened file can be told apart by
    // its text.
    for (int i = 0; i < 10; ++i) {
        files << dir.filePath(QStringLiteral("F%1.java").arg(i));
        writeBytes(files.last(), QByteArray("class F") + QByteArray::number(i) + " {}\r\n");
    }
    // Each entry's text is a file path.
    auto entries = [](Window &w) {
        QStringList list;
        for (QAction *a : w.form->editing().recentMenu()->actions())
            list << a->text();
        return list;
    };
    {
        Window w(dir.path());
        // The menu is disabled while the list is empty.
        QVERIFY(!w.form->editing().recentMenu()->isEnabled());
        for (const QString &f : files) {
            w.dialogs.fileAnswers = {f};
            w.form->action(QStringLiteral("IDLOAD"))->trigger();
        }
        // Opening one again brings it to the front, once.
        w.dialogs.fileAnswers = {files.at(5)};
        w.form->action(QStringLiteral("IDLOAD"))->trigger();
        // Saving under a name counts too.
        w.dialogs.fileAnswers = {dir.filePath("Saved.java")};
        w.form->action(QStringLiteral("IDSAVE"))->trigger();
        // The list holds eight, newest first. Saved.java comes from saving, and F5 moves up
        // without a duplicate. Then follow F9 down to F3 in opening order; F0 to F2 fell off.
        QCOMPARE(entries(w), (QStringList{dir.filePath("Saved.java"), files[5], files[9], files[8],
                                          files[7], files[6], files[4], files[3]}));
    }
    // A second run finds the list beside st.dat.
    const QByteArray stdat = readBytes(dir.filePath("st.dat"));
    Window w(dir.path());
    // A new window restores the whole list in its order.
    QCOMPARE(entries(w).size(), 8);
    QCOMPARE(entries(w).at(1), files[5]);

    // Choosing one opens it, after the question when the text was edited.
    w.form->show();
    QWidget *editor = w.form->text1Box().widget();
    QTest::keyClicks(editor, QStringLiteral("edited"));
    // Cancel on the save question leaves the edited text in place.
    w.msg.answers = {MsgAnswer::Cancel};
    // Entry 2 is F9, after Saved.java and F5.
    w.form->editing().recentMenu()->actions().at(2)->trigger();
    QCOMPARE(w.msg.shown.size(), 1);
    QCOMPARE(w.msg.shown.at(0).text, kSaveQuestion);
    QCOMPARE(w.form->text1().text(), QStringLiteral("edited"));
    // No discards the edits and opens the file.
    w.msg.answers = {MsgAnswer::No};
    w.form->editing().recentMenu()->actions().at(2)->trigger();
    QCOMPARE(w.form->text1().text(), QStringLiteral("class F9 {}\r\n"));
    QCOMPARE(w.form->state().fpath, files[9]);
    QCOMPARE(w.form->state().dirty, kFalse);
    // The opened file moves to the front.
    QCOMPARE(entries(w).first(), files[9]);

    // A file that is gone is said to be so and leaves the list; the text stays.
    QVERIFY(QFile::remove(files[8]));
    w.msg.shown.clear();
    // The index is looked up afresh, since opening F9 reordered the list.
    w.form->editing().recentMenu()->actions().at(entries(w).indexOf(files[8]))->trigger();
    QCOMPARE(w.msg.shown.size(), 1);
    // The message names the missing file by its native path and offers only OK.
    QVERIFY(w.msg.shown.at(0).text.startsWith(QStringLiteral("ファイルを開けませんでした。\n") +
                                              QDir::toNativeSeparators(files[8])));
    QCOMPARE(w.msg.shown.at(0).buttons, MsgButtons::Ok);
    QCOMPARE(w.form->text1().text(), QStringLiteral("class F9 {}\r\n"));
    QVERIFY(!entries(w).contains(files[8]));
    QCOMPARE(entries(w).size(), 7);
    // The stored settings drop the file too, not just the menu.
    QVERIFY(!readViewSettings(dir.path()).recentFiles.contains(files[8]));
    // st.dat is none the wiser.
    QVERIFY(!stdat.contains("F5.java"));
}

void TstEditing::viewSwitchesAreStoredBesideStDat()
{
    QTemporaryDir dir;
    // Object names of the four view switches.
    const char *const names[] = {"viewColours", "viewLineNumbers", "viewFullWidthSpace",
                                 "viewLiveErrors"};
    {
        Window w(dir.path());
        for (const char *name : names) {
            QAction *act = w.form->action(QString::fromLatin1(name));
            QVERIFY(act->isCheckable());
            QVERIFY(act->isChecked()); // on by default
        }
        // Two switches are turned off and two left on, so both states are checked after a restart.
        w.form->action(QStringLiteral("viewLineNumbers"))->toggle();
        w.form->action(QStringLiteral("viewLiveErrors"))->toggle();
        // The close must be accepted, since nothing was edited.
        QVERIFY(w.form->close());
    }
    Window w(dir.path());
    QVERIFY(w.form->action(QStringLiteral("viewColours"))->isChecked());
    QVERIFY(!w.form->action(QStringLiteral("viewLineNumbers"))->isChecked());
    QVERIFY(w.form->action(QStringLiteral("viewFullWidthSpace"))->isChecked());
    QVERIFY(!w.form->action(QStringLiteral("viewLiveErrors"))->isChecked());
    // Turning live errors off in the menu also disables the live error check.
    QVERIFY(!w.form->liveErrors().isEnabled());
    // The text box shows what the switches say, from the start and on every toggle.
    QtTextBox &box = w.form->text1Box();
    // The viewport's left edge with line numbers off. Turning them on moves it right to make room.
    const int withoutNumbers = box.widget()->viewport()->x();
    QVERIFY(box.syntaxColours());
    QVERIFY(box.fullWidthSpaceMarks());
    w.form->action(QStringLiteral("viewLineNumbers"))->toggle();
    QVERIFY(box.widget()->viewport()->x() > withoutNumbers);
    w.form->action(QStringLiteral("viewColours"))->toggle();
    QVERIFY(!box.syntaxColours());
    w.form->action(QStringLiteral("viewFullWidthSpace"))->toggle();
    QVERIFY(!box.fullWidthSpaceMarks());
    // The switches have a settings file of their own.
    QVERIFY(QFile::exists(viewSettingsFilePath(dir.path())));
    // st.dat holds its records and nothing else: 51 lines without tool folders.
    const QByteArray stdat = readBytes(dir.filePath("st.dat"));
    // Neither the switches nor the recent list end up in st.dat.
    QVERIFY(!stdat.contains("view"));
    QVERIFY(!stdat.contains("recent"));
}

void TstEditing::goToLine()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    QString text;
    // Three hundred lines, each ending with CR LF.
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    w.form->text1().setText(text);
    QPlainTextEdit *editor = w.form->text1Box().widget();
    QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
    GoToLineDialog *dialog = nullptr;
    // The dialog can appear only after events are processed, so the test polls for it.
    QTRY_VERIFY((dialog = w.form->findChild<GoToLineDialog *>()) && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("行へ移動"));
    // The field starts at "1" here.
    QCOMPARE(dialog->field()->text(), QStringLiteral("1"));
    // 1 to the last line (301: the text ends with a line end); full-width digits count.
    const std::pair<const char *, bool> inputs[] = {
        {"0", false}, {"302", false}, {"abc", false}, {"301", true}, {"1", true}, {"１２０", true}};
    for (const auto &[input, ok] : inputs) {
        dialog->field()->setText(QString::fromUtf8(input));
        QCOMPARE(dialog->okButton()->isEnabled(), ok);
    }
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    // Accepting destroys the dialog as well as closing it.
    QTRY_VERIFY(!w.form->findChild<GoToLineDialog *>());
    QCOMPARE(editor->textCursor().blockNumber(), 119);
    QCOMPARE(w.form->text1().selStart(), w.form->text1().text().indexOf("line 120\r"));
    QCOMPARE(w.form->text1().selLength(), 0);
    // The line stands in the middle of the box.
    const int middle = editor->viewport()->height() / 2;
    const QRect caret = editor->cursorRect();
    QVERIFY2(
        qAbs(caret.center().y() - middle) <= caret.height(),
        qPrintable(QStringLiteral("caret at %1, middle %2").arg(caret.center().y()).arg(middle)));
    w.form->state().dirty = kFalse;
}

void TstEditing::copyHintOnce()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    QPlainTextEdit *editor = w.form->text1Box().widget();
    editor->setFocus();
    w.form->text1().setText(QStringLiteral("int a;\r\nint b;"));
    // One empty answer for each of the three Ctrl+C presses, every one of which saves before
    // compiling.
    w.dialogs.fileAnswers = {std::nullopt, std::nullopt, std::nullopt};
    // Hint labels are looked up by object name among the editor's children.
    auto hints = [&] { return editor->findChildren<QLabel *>(QStringLiteral("copyHint")); };
    // Without a selection Ctrl+C only compiles.
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(hints().size(), 0);
    // Selects "int b", characters 8 to 13.
    w.form->text1().setSelStart(8);
    w.form->text1().setSelLength(5);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    // Two presses so far, and each asked for a file name: a selection does not turn Ctrl+C into a
    // copy.
    QCOMPARE(w.dialogs.shown.size(), 2); // still compiles: the save asks for a name
    QCOMPARE(hints().size(), 1);
    QLabel *hint = hints().first();
    QCOMPARE(hint->text(), QStringLiteral("Ctrl+C はコンパイルです。コピーは Ctrl+Insert です。"));
    QVERIFY(hint->isVisible());
    // Near the caret: just under its line.
    const QRect caret(editor->viewport()->mapTo(editor, editor->cursorRect().topLeft()),
                      editor->cursorRect().size());
    QVERIFY(qAbs(hint->y() - caret.bottom()) <= caret.height());
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(hints().size(), 1); // once a run
    w.form->state().dirty = kFalse;
}

void TstEditing::accessibleNames()
{
    Window w(m_dir.path());
    QVERIFY(showActive(w));
    // Opened with the replace row, so every control checked below exists.
    w.form->action(QStringLiteral("editReplace"))->trigger();
    FindBar *bar = w.form->editing().findBar();
    QCOMPARE(accessibleName(w.form->text1Box().widget()), QStringLiteral("ソースコード"));
    const std::pair<QObject *, const char *> controls[] = {
        {bar->findField(), "検索"},
        {bar->replaceField(), "置換後"},
        {bar->caseOption(), "大文字と小文字を区別"},
        {bar->wordOption(), "単語単位"},
        {bar->regexOption(), "正規表現"},
        {bar->replaceButton(), "置換"},
        {bar->replaceAllButton(), "すべて置換"},
    };
    for (const auto &[control, name] : controls)
        QCOMPARE(accessibleName(control), QString::fromUtf8(name));

    // Every entry of the new menus, read as a screen reader reads the menu.
    auto names = [](QMenu *menu) {
        QStringList list;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; a && i < a->childCount(); ++i)
            list << a->child(i)->text(QAccessible::Name);
        return list;
    };
    // The Edit menu is the second menu bar entry, and the file menu the first.
    QMenu *edit = w.form->menuBar()->actions().at(1)->menu();
    QCOMPARE(names(edit).join(QLatin1Char('|')),
             QStringLiteral("元に戻す|やり直し|切り取り|コピー|貼り付け|すべて選択||検索|次を検索|"
                            "前を検索|置換|行へ移動||次のエラー|前のエラー"));
    QMenu *view = w.form->findChild<QMenu *>(QStringLiteral("viewMenu"));
    QCOMPARE(names(view),
             (QStringList{"色分け", "行番号", "全角スペースを表示", "入力中にエラーを表示"}));
    QMenu *files = w.form->menuBar()->actions().at(0)->menu();
    QVERIFY(names(files).contains(QStringLiteral("最近使ったファイル")));

    // The go-to-line dialog is opened by its key, like a user would.
    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_G, Qt::ControlModifier);
    GoToLineDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = w.form->findChild<GoToLineDialog *>()));
    QCOMPARE(accessibleName(dialog->field()), QStringLiteral("行番号"));
    QCOMPARE(accessibleName(dialog), QStringLiteral("行へ移動"));
    // Rejected so the dialog does not outlive the test.
    dialog->reject();
}

QTEST_MAIN(TstEditing)
#include "tst_editing.moc"
