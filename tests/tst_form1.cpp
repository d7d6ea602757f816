/*
 * Tests the Java editor's main window, Form1, and the parts around it: the splash window, recovery
 * files, the file watcher and the input method guard. Each test builds a Window fixture that holds
 * the form together with scripted message boxes in msg and file dialogs in dialogs. Answers are
 * queued before an action, and the test then checks what was shown, the text in the box, the
 * form's state fields and the bytes on disk. Functions ending in _data fill rows that Qt Test runs
 * the function of the same name with, once per row. Tests that check written files or a recovery
 * folder make their own QTemporaryDir, so nothing carries over between them.
 */
#include "app/application.h"
#include "app/editing.h"
#include "app/filewatch.h"
#include "app/form1.h"
#include "app/layout.h"
#include "app/recoverykeeper.h"
#include "app/splash.h"
#include "app/statusbar1.h"
#include "compile/form4.h"
#include "compile/javabuild.h"
#include "editor/document.h"
#include "fakes/support.h"
#include "platform/codemarks.h"
#include "platform/compositionguard.h"
#include "platform/filechangedbar.h"
#include "platform/findbar.h"
#include "platform/qttextbox.h"
#include "platform/sessionend.h"
#include "platform/twips.h"
#include "snippets/form3.h"

#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <csignal>

using namespace ruko;
using namespace ruko::test;

namespace {

// Reads either kind of box the tests type into: a QLineEdit directly, and anything else as a
// QPlainTextEdit.
QString textOf(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    return qobject_cast<QPlainTextEdit *>(box)->toPlainText();
}

// Sends one input method event straight to the box. A non-empty preedit shows a composition. An
// empty preedit with a commit string inserts that text. An empty preedit with no commit ends the
// composition without adding text, and the tests use that as a cancel.
void sendInputMethod(QWidget *box, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QApplication::sendEvent(box, &e);
}

// True when the drop was taken.
bool dropFile(QWidget *viewport, const QString &path)
{
    // The mime data stays on the stack through both events, which only point at it. The enter
    // event goes first so the viewport can accept the drag before the drop arrives.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Only the drop's acceptance is returned. What the window then does with the file can come
    // later, which is why replacingAnEditedTextAsks processes events after a drop.
    return drop.isAccepted();
}

} // namespace

// Each private slot is one test, run in the order declared; a slot ending in _data supplies the
// rows for its namesake.
class TstForm1 : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, on the application object that QTEST_MAIN created.
    void initTestCase() { setUpApplication(*qApp); }
    void startsEmpty();
    void startsWithACommandLineFile();
    void menus_data();
    void menus();
    void toolbar();
    void closeSequence_data();
    void closeSequence();
    void replacingAnEditedTextAsks_data();
    void replacingAnEditedTextAsks();
    void compositionIsNoEditUntilCommitted();
    void ctrlSSavesAndCtrlYRedoes();
    void ctrlCCompilesAndCopiesNothing();
    void fileKeysFromTheEditor_data();
    void fileKeysFromTheEditor();
    void ctrlEClosesFromTheEditor();
    void typingMarksTheTextChanged();
    void typedSlipsAreMarkedAsTheCheckNamesThem();
    void layoutFollowsTheWindow();
    void cancelledCompositionResetsTheInputMethod_data();
    void cancelledCompositionResetsTheInputMethod();
    void splash();
    void recoveryAfterAnEditorDied_data();
    void recoveryAfterAnEditorDied();
    void recoveryGoesWithANormalClose_data();
    void recoveryGoesWithANormalClose();
    void sessionEndWritesAtOnce();
    void commandLineFileAfterTheQuestion();
    void fileChangedOnDisk();
    void ownSavesAreNoChangeOnDisk();
    void fileRemovedOnDiskIsSavedBack();
    void aFileJustOpenedClosesWithoutAQuestion_data();
    void aFileJustOpenedClosesWithoutAQuestion();
    void replacingIsKept_data();
    void replacingIsKept();
    void restoreOfAFileChangedOnDiskOpensACopy();
    void refusedRecoveryFolderShowsInTheStatusBar();

private:
    // Shared folder for tests that only need a place for the window's own files, such as st.dat.
    QTemporaryDir m_dir;
};

void TstForm1::startsEmpty()
{
    // A fresh window with no command line shows the bare title, an empty text and a clean state.
    Window w(m_dir.path());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Ruko Java"));
    QCOMPARE(w.form->text1().text(), QString());
    QCOMPARE(w.form->state().dirty, kFalse);
    w.form->show();
    // An unchanged window closes at once, and the empty msg.shown proves nothing was asked.
    QVERIFY(w.form->close());
    QVERIFY(w.msg.shown.isEmpty());
}

void TstForm1::startsWithACommandLineFile()
{
    // The file is written without a line end; the load adds one, so the box reads the class
    // followed by CR LF.
    const QString file = m_dir.filePath("Hello.java");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("class Hello {}");
    f.close();
    // The second argument is the command line, here the path in double quotes.
    Window w(m_dir.path(), QStringLiteral("\"%1\"").arg(file));
    QCOMPARE(w.form->text1().text(), QStringLiteral("class Hello {}\r\n"));
    QCOMPARE(w.form->windowTitle(), file + " - Ruko Java");
    QCOMPARE(w.form->state().dirty, kFalse);
    // fhave is 1 once a file is loaded, the same value closeSequence sets by hand for a text that
    // has a file.
    QCOMPARE(w.form->state().fhave, 1);
    const auto panels = w.form->statusBar1()->findChildren<QLabel *>();
    // The status bar has exactly four label panels.
    QCOMPARE(panels.size(), 4);
    // Panel 3, emptied by the load, then follows the caret; panel 4 counts errors.
    QCOMPARE(panels.at(2)->text(), QStringLiteral("1 行 1 列"));
    QCOMPARE(panels.at(3)->text(), QString());
    // The first two panels are only required to show something.
    QVERIFY(!panels.at(0)->text().isEmpty());
    QVERIFY(!panels.at(1)->text().isEmpty());
}

void TstForm1::menus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");
    // Each row names an action by object name and gives its caption, its shortcut in portable text
    // (empty for none) and whether it is enabled. Every row expects it enabled.
    QTest::newRow("fnew") << "fnew"
                          << "新規作成"
                          << "Ctrl+N" << true;
    QTest::newRow("IDLOAD") << "IDLOAD"
                            << "開く"
                            << "Ctrl+O" << true;
    QTest::newRow("IDSAVE") << "IDSAVE"
                            << "名前をつけて保存"
                            << "" << true;
    QTest::newRow("ffsave") << "ffsave"
                            << "上書き保存"
                            << "Ctrl+S" << true;
    QTest::newRow("fprin") << "fprin"
                           << "印刷"
                           << "" << true;
    QTest::newRow("comp") << "comp"
                          << "コンパイル"
                          << "Ctrl+C" << true;
    QTest::newRow("ext") << "ext"
                         << "実行"
                         << "" << true;
    QTest::newRow("exit") << "exit"
                          << "終了"
                          << "Ctrl+E" << true;
    QTest::newRow("ffont") << "ffont"
                           << "フォント"
                           << "" << true;
    QTest::newRow("fcor") << "fcor"
                          << "フォントカラー"
                          << "" << true;
    QTest::newRow("fcolo") << "fcolo"
                           << "背景カラー"
                           << "" << true;
    QTest::newRow("fsize") << "fsize"
                           << "アプレットサイズ"
                           << "" << true;
    QTest::newRow("thyo") << "thyo"
                          << "表示"
                          << "" << true;
    QTest::newRow("tcha") << "tcha"
                          << "変更"
                          << "" << true;
    QTest::newRow("javac") << "javac"
                           << "javac"
                           << "" << true;
    QTest::newRow("viewer") << "viewer"
                            << "appletviewer"
                            << "" << true;
    QTest::newRow("ver") << "ver"
                         << "バージョン情報"
                         << "" << true;
    // The 編集 menu and 設定 › 表示, beside the menus above.
    const char *const added[][3] = {
        {"editUndo", "元に戻す", "Ctrl+Z"},
        {"editRedo", "やり直し", "Ctrl+Y"},
        {"editCut", "切り取り", "Ctrl+X"},
        {"editCopy", "コピー", "Ctrl+Ins"},
        {"editPaste", "貼り付け", "Ctrl+V"},
        {"editSelectAll", "すべて選択", "Ctrl+A"},
        {"editFind", "検索", "Ctrl+F"},
        {"editFindNext", "次を検索", "F3"},
        {"editFindPrevious", "前を検索", "Shift+F3"},
        {"editReplace", "置換", "Ctrl+H"},
        {"editGoToLine", "行へ移動", "Ctrl+G"},
        {"editNextError", "次のエラー", "F8"},
        {"editPreviousError", "前のエラー", "Shift+F8"},
        {"viewColours", "色分け", ""},
        {"viewLineNumbers", "行番号", ""},
        {"viewFullWidthSpace", "全角スペースを表示", ""},
        {"viewLiveErrors", "入力中にエラーを表示", ""},
    };
    // The seventeen added entries join the seventeen rows above, 34 rows in all. Their captions
    // pass through fromUtf8 because the array holds plain char strings.
    for (const auto &a : added)
        QTest::newRow(a[0]) << a[0] << QString::fromUtf8(a[1]) << a[2] << true;
}

void TstForm1::menus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    Window w(m_dir.path());
    // action() looks the entry up by object name; a null result fails QVERIFY before anything is
    // read from it.
    QAction *act = w.form->action(name);
    QVERIFY(act);
    QCOMPARE(act->text(), caption);
    // PortableText gives the same names on every platform, such as "Ctrl+Ins" or "Shift+F3", which
    // matches the strings in the rows.
    QCOMPARE(act->shortcut().toString(QKeySequence::PortableText), shortcut);
    QCOMPARE(act->isEnabled(), enabled);

    // The menu bar checks do not depend on the row, so every row repeats them.
    QStringList top;
    for (QAction *m : w.form->menuBar()->actions())
        top << m->text();
    QCOMPARE(top, (QStringList{"ファイル", "編集", "設定", "ヘルプ"}));
    // Lists the entries of the top menu at that index, with each separator written as "-".
    auto entries = [&](int menu) {
        QStringList list;
        for (QAction *a : w.form->menuBar()->actions().at(menu)->menu()->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    // The ファイル menu has two separators: one after 最近使ったファイル and one before 終了.
    QCOMPARE(entries(0),
             (QStringList{"新規作成", "開く", "最近使ったファイル", "-", "名前をつけて保存",
                          "上書き保存", "印刷", "コンパイル", "実行", "-", "終了"}));
    QCOMPARE(entries(1), (QStringList{"元に戻す", "やり直し", "切り取り", "コピー", "貼り付け",
                                      "すべて選択", "-", "検索", "次を検索", "前を検索", "置換",
                                      "行へ移動", "-", "次のエラー", "前のエラー"}));
    QCOMPARE(entries(2), (QStringList{"テキスト", "表示", "アプレットサイズ", "ツールフォーム", "-",
                                      "Java File"}));
}

void TstForm1::toolbar()
{
    Window w(m_dir.path());
    QStringList keys, tips;
    // Separators are recorded as "|" and carry an empty tooltip.
    for (QAction *a : w.form->toolbar1()->actions()) {
        keys << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        tips << a->toolTip();
    }
    // The separators sit at indexes 3 and 6, which is why the tooltip checks below skip those
    // indexes.
    QCOMPARE(keys, (QStringList{"bnew", "open", "sabu", "|", "compa", "jikko", "|", "rint"}));
    QCOMPARE(tips.at(0), QStringLiteral("新規作成"));
    QCOMPARE(tips.at(1), QStringLiteral("ファイルを開く"));
    QCOMPARE(tips.at(2), QStringLiteral("上書き保存"));
    QCOMPARE(tips.at(4), QStringLiteral("コンパイル"));
    QCOMPARE(tips.at(5), QStringLiteral("実行"));
    QCOMPARE(tips.at(7), QStringLiteral("印刷"));

    // ButtonClick counts buttons from 1: button 1 gives the new template and button 3 asks for a
    // save name below. So 4 and 7 fall on the two separators, and the text stays empty.
    w.form->Toolbar1_ButtonClick(4);
    w.form->Toolbar1_ButtonClick(7);
    QCOMPARE(w.form->text1().text(), QString());
    w.form->Toolbar1_ButtonClick(1);
    QCOMPARE(w.form->text1().text(), newDocumentTemplate());
    // One cancelled answer for the Save dialog, so the save asks for a name and then writes
    // nothing.
    w.dialogs.fileAnswers = {std::nullopt};
    w.form->Toolbar1_ButtonClick(3); // save without a file asks for a name
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("save"));
    // Marks the unsaved template as unchanged before the window goes out of scope.
    w.form->state().dirty = kFalse;
}

void TstForm1::closeSequence_data()
{
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // "" cancels the Save dialog
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    // Every close request writes st.dat, also one that ends with the window open.
    const int yes = int(MsgAnswer::Yes), no = int(MsgAnswer::No), cancel = int(MsgAnswer::Cancel);
    // Each row gives, in order: the text is changed, it has a file, the question's answer, the
    // Save dialog's name, whether the question shows, whether close succeeds, and whether the text
    // reached the file.
    QTest::newRow("clean") << false << false << yes << "" << false << true << false;
    QTest::newRow("dirty, no") << true << false << no << "" << true << true << false;
    QTest::newRow("dirty, cancel") << true << false << cancel << "" << true << false << false;
    // With a file, Yes saves to Own.java without showing any dialog.
    QTest::newRow("dirty file, yes") << true << true << yes << "" << true << true << true;
    QTest::newRow("dirty, yes, named")
        << true << false << yes << "Saved.java" << true << true << true;
    QTest::newRow("dirty, yes, dialog cancelled")
        << true << false << yes << "" << true << false << false;
    // "blocker" is a plain file created in the test, so a path inside it cannot be written. The
    // save fails and the window stays open.
    QTest::newRow("dirty, yes, save fails")
        << true << false << yes << "blocker/X.java" << true << false << false;
}

void TstForm1::closeSequence()
{
    QFETCH(bool, dirty);
    QFETCH(bool, hasFile);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, asks);
    QFETCH(bool, closes);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    // Creates the empty file that makes "blocker/X.java" unwritable.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Window w(dir.path());
    w.form->show();
    w.form->text1().setText(QStringLiteral("text"));
    w.form->state().dirty = dirty ? kTrue : kFalse;
    // Without a file, the target is wherever the Save dialog's answer points.
    const QString target = hasFile ? dir.filePath("Own.java") : dir.filePath(saveAs);
    if (hasFile) {
        w.form->state().fhave = 1;
        w.form->state().fpath = target;
    }
    w.msg.answers = {MsgAnswer(answer)};
    // An empty saveAs queues a cancelled Save dialog.
    w.dialogs.fileAnswers = {saveAs.isEmpty() ? std::nullopt : std::optional(target)};
    // st.dat is removed first so that its presence after close proves this close wrote it. aph is
    // set to 77 so its value can be found in the file as " 77 " on a line of its own.
    QVERIFY(QFile::remove(dir.filePath("st.dat")));
    w.form->state().aph = 77;

    QCOMPARE(w.form->close(), closes);
    QVERIFY(readBytes(dir.filePath("st.dat")).contains("\r\n 77 \r\n"));
    QCOMPARE(!w.msg.shown.isEmpty(), asks);
    if (asks) {
        const auto &m = w.msg.shown.first();
        QCOMPARE(m.text, QStringLiteral(
                             "製作中のファイルは保存されていません。\nファイルを保存しますか？"));
        QCOMPARE(m.title, QStringLiteral("Ruko Java －　警告"));
        QCOMPARE(m.buttons, MsgButtons::YesNoCancel);
        QCOMPARE(m.icon, MsgIcon::Exclamation);
    }
    // A successful save writes the text with CR LF added, so "text" becomes "text\r\n".
    QCOMPARE(readBytes(target) == QByteArray("text\r\n"), saved);
    QCOMPARE(w.form->isVisible(), !closes);
    // A refused close leaves the text still marked as changed.
    if (!closes)
        QCOMPARE(w.form->state().dirty, kTrue);
}

void TstForm1::replacingAnEditedTextAsks_data()
{
    QTest::addColumn<QString>("operation"); // "new", "open" or "drop"
    QTest::addColumn<QString>("edit");      // "none", "typed" or "undone"
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("saveAs"); // for Yes: "saved", "cancelled" or "fails"
    struct Answer
    {
        const char *name;
        MsgAnswer answer;
        const char *saveAs;
    };
    // The five answers are: Yes that saves, No, Cancel, Yes with the Save dialog cancelled, and
    // Yes whose write fails.
    const Answer answers[] = {{"yes", MsgAnswer::Yes, "saved"},
                              {"no", MsgAnswer::No, ""},
                              {"cancel", MsgAnswer::Cancel, ""},
                              {"yes, save as cancelled", MsgAnswer::Yes, "cancelled"},
                              {"yes, write fails", MsgAnswer::Yes, "fails"}};
    // Three operations times three edits times five answers gives 45 rows.
    for (const char *operation : {"new", "open", "drop"})
        for (const char *edit : {"none", "typed", "undone"})
            for (const Answer &a : answers)
                QTest::addRow("%s, %s, %s", operation, edit, a.name)
                    << QString::fromLatin1(operation) << QString::fromLatin1(edit) << a.answer
                    << QString::fromLatin1(a.saveAs);
}

// The text starts as the template, unsaved; another text is to replace it.
void TstForm1::replacingAnEditedTextAsks()
{
    QFETCH(QString, operation);
    QFETCH(QString, edit);
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, saveAs);

    QTemporaryDir dir;
    const QString other = dir.filePath("Other.java");
    const QString saved = dir.filePath("Saved.java");
    writeBytes(other, "class Other {}\r\n");
    Window w(dir.path());
    w.form->show();
    QWidget *editor = w.form->text1Box().widget();
    // After fnew the template has "new" selected at positions 133 to 135, as
    // compositionIsNoEditUntilCommitted checks. Typing X therefore replaces those three
    // characters.
    w.form->action(QStringLiteral("fnew"))->trigger();
    QVERIFY(w.msg.shown.isEmpty());
    // The text after typing X: the template with the three characters from 133 replaced by X.
    const QString edited = newDocumentTemplate().replace(133, 3, QStringLiteral("X"));
    if (edit != "none")
        QTest::keyClicks(editor, QStringLiteral("X"));
    if (edit == "undone") {
        // Undo brings back the exact template, and no question is expected afterwards, so an
        // undone edit counts as no edit.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.form->text1().text(), newDocumentTemplate());
    }
    // Only a typed edit left in place makes the replacement ask.
    const bool asks = edit == "typed";
    const QString before = w.form->text1().text();
    QCOMPARE(before, asks ? edited : newDocumentTemplate());

    w.msg.answers = {answer};
    w.dialogs.fileAnswers.clear();
    // For Yes, the Save dialog is answered first: with a cancel, with Saved.java, or with a path
    // under Other.java. Other.java is a file, so that last write fails.
    if (asks && answer == MsgAnswer::Yes)
        w.dialogs.fileAnswers.push_back(
            saveAs == "cancelled" ? std::nullopt
                                  : std::optional(saveAs == "saved" ? saved : other + "/X.java"));
    // The Open dialog's answer comes last; new and drop never use it.
    w.dialogs.fileAnswers.push_back(other);
    if (operation == "new")
        w.form->action(QStringLiteral("fnew"))->trigger();
    else if (operation == "open")
        w.form->action(QStringLiteral("IDLOAD"))->trigger();
    else {
        QVERIFY(dropFile(w.form->text1Box().widget()->viewport(), other));
        // The drop has ended before anything is asked or read.
        QVERIFY(w.msg.shown.isEmpty());
        QCOMPARE(w.form->text1().text(), before);
        // Only after events are processed does the dropped file go through the question and the
        // load.
        QCoreApplication::processEvents();
    }

    const bool savesFirst = asks && answer == MsgAnswer::Yes;
    // A failed write says so, after the question.
    QCOMPARE(w.msg.shown.size(), (asks ? 1 : 0) + (savesFirst && saveAs == "fails" ? 1 : 0));
    if (asks) {
        const auto &m = w.msg.shown.first();
        QCOMPARE(m.text, kSaveQuestion);
        QCOMPARE(m.title, kSaveQuestionTitle);
        QCOMPARE(m.buttons, MsgButtons::YesNoCancel);
        QCOMPARE(m.icon, MsgIcon::Exclamation);
    }
    // The replacement goes ahead when nothing was asked, when No drops the edit, or when the save
    // before it worked. Cancel, a cancelled Save dialog or a failed write keep the old text.
    const bool goesOn = !asks || answer == MsgAnswer::No || (savesFirst && saveAs == "saved");
    QStringList dialogs;
    for (const auto &shown : w.dialogs.shown)
        dialogs << shown.kind;
    QStringList expectedDialogs;
    if (savesFirst)
        expectedDialogs << "save";
    if (goesOn && operation == "open")
        expectedDialogs << "open";
    QCOMPARE(dialogs, expectedDialogs);
    // readBytes gives "<missing>" for a file never written. Saved.java holds the edited text plus
    // CR LF only after a successful save.
    QCOMPARE(readBytes(saved),
             savesFirst && saveAs == "saved" ? edited.toUtf8() + "\r\n" : QByteArray("<missing>"));

    // Open and drop both load Other.java; new brings back the template.
    const QString replaced =
        operation == "new" ? newDocumentTemplate() : QStringLiteral("class Other {}\r\n");
    QCOMPARE(w.form->text1().text(), goesOn ? replaced : before);
    // A text that was just set or read is no edit: nothing is asked before the next one.
    if (goesOn) {
        w.msg.shown.clear();
        w.form->action(QStringLiteral("fnew"))->trigger();
        QVERIFY(w.msg.shown.isEmpty());
    }
    // Marks the text unchanged so the window goes without a question.
    w.form->state().dirty = kFalse;
}

// A composition shown in the line is no edit; its committed text is.
void TstForm1::compositionIsNoEditUntilCommitted()
{
    Window w(m_dir.path());
    w.form->show();
    QWidget *editor = w.form->text1Box().widget();
    w.form->action(QStringLiteral("fnew"))->trigger();
    // The template's "new" spans 133 to 135, so 136 puts the caret just after it with nothing
    // selected.
    w.form->text1().setSelStart(136); // after "new", nothing selected
    sendInputMethod(editor, QStringLiteral("なまえ"));
    // A preedit cleared without a commit leaves the text as it was, so the fnew that follows asks
    // nothing.
    sendInputMethod(editor, QString());
    w.form->action(QStringLiteral("fnew"))->trigger();
    QVERIFY(w.msg.shown.isEmpty());

    w.form->text1().setSelStart(136);
    sendInputMethod(editor, QStringLiteral("なまえ"));
    QVERIFY(!w.form->text1().isModified());
    // The commit inserts 名前 at the caret, and only the commit sets the modified flag.
    sendInputMethod(editor, QString(), QStringLiteral("名前"));
    QVERIFY(w.form->text1().isModified());
    // Cancel keeps the edited text, which the contains check then finds.
    w.msg.answers = {MsgAnswer::Cancel};
    w.form->action(QStringLiteral("fnew"))->trigger();
    QCOMPARE(w.msg.shown.size(), 1);
    QVERIFY(w.form->text1().text().contains(QStringLiteral("class new名前 extends")));

    // Over a selection, the selected text stays until the commit replaces it.
    w.msg.answers = {MsgAnswer::No};
    // No drops the edit, and fnew restores the template with "new" selected again.
    w.form->action(QStringLiteral("fnew"))->trigger();
    QCOMPARE(w.form->text1().selText(), QStringLiteral("new"));
    sendInputMethod(editor, QStringLiteral("なまえ"));
    // While composing over the selection the text stays unchanged; the preedit is not written into
    // it.
    QCOMPARE(w.form->text1().text(), newDocumentTemplate());
    sendInputMethod(editor, QString());
    QCOMPARE(w.form->text1().text(), newDocumentTemplate());
    QCOMPARE(w.form->text1().selText(), QStringLiteral("new"));
    QVERIFY(!w.form->text1().isModified());
    sendInputMethod(editor, QStringLiteral("なまえ"));
    sendInputMethod(editor, QString(), QStringLiteral("名前"));
    // The commit replaces "new" at 133 with the two characters of 名前, leaving the caret at 133 + 2
    // = 135.
    QCOMPARE(w.form->text1().text(), newDocumentTemplate().replace(133, 3, QStringLiteral("名前")));
    QCOMPARE(w.form->text1().selStart(), 135);
    w.form->state().dirty = kFalse;
}

// Window keys beside the menu's: Ctrl+S saves, Ctrl+Y redoes.
void TstForm1::ctrlSSavesAndCtrlYRedoes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("A.java");
    // The file already ends in CR LF, so the text after loading matches its bytes exactly.
    writeBytes(file, "class A {\r\n}\r\n");
    Window w(dir.path(), QStringLiteral("\"%1\"").arg(file));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QWidget *editor = w.form->text1Box().widget();
    editor->setFocus();
    // "class A" is seven characters, so position 7 is just after A, and Bc goes in there.
    w.form->text1().setSelStart(7);
    QTest::keyClicks(editor, QStringLiteral("Bc"));
    // One Ctrl+Z takes back both typed characters.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.form->text1().text(), QStringLiteral("class A {\r\n}\r\n"));
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.form->text1().text(), QStringLiteral("class ABc {\r\n}\r\n"));
    // lastkey holds 25 after Ctrl+Y, which is the control code of Y, the 25th letter.
    QCOMPARE(w.form->state().lastkey, qint16(25));

    // Ctrl+S writes to the open file without a dialog or message, and clears both the state's
    // dirty value and the box's modified flag.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readBytes(file), QByteArray("class ABc {\r\n}\r\n"));
    QCOMPARE(w.form->state().dirty, kFalse);
    QVERIFY(!w.form->text1().isModified());
    QCOMPARE(w.form->text1().text(), QStringLiteral("class ABc {\r\n}\r\n"));
    QVERIFY(w.dialogs.shown.isEmpty());
    QVERIFY(w.msg.shown.isEmpty());

    // Without a file, Ctrl+S asks for a name, as 上書き保存 does.
    w.form->action(QStringLiteral("fnew"))->trigger();
    w.dialogs.fileAnswers = {dir.filePath("B.java")};
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("save"));
    // The template written by the save gains CR LF at its end.
    QCOMPARE(readBytes(dir.filePath("B.java")), newDocumentTemplate().toUtf8() + "\r\n");
}

void TstForm1::ctrlCCompilesAndCopiesNothing()
{
    Window w(m_dir.path());
    w.form->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->text1Box().widget()->setFocus();
    QAction *comp = w.form->action(QStringLiteral("comp"));
    // Counts triggers of the comp action, so the check can tell that Ctrl+C ran it.
    QSignalSpy triggered(comp, &QAction::triggered);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.form->text1().setText(QStringLiteral("selected"));
    // Selects all eight letters of "selected", which a plain copy would put on the clipboard.
    w.form->text1().setSelLength(8);

    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    // The clipboard still holds "before", so the key copied nothing.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // The compile saves first: a text without a file asks for a name.
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("save"));
    w.form->state().dirty = kFalse;
}

void TstForm1::fileKeysFromTheEditor_data()
{
    QTest::addColumn<QString>("name"); // the menu entry the key runs
    QTest::addColumn<int>("key");
    // Each row gives an action and the letter pressed with Ctrl to run it.
    QTest::newRow("Ctrl+N 新規作成") << "fnew" << int(Qt::Key_N);
    QTest::newRow("Ctrl+O 開く") << "IDLOAD" << int(Qt::Key_O);
}

// The keys of the ファイル menu work while the text box has the focus, and type nothing
// (Ctrl+S: ctrlSSavesAndCtrlYRedoes).
void TstForm1::fileKeysFromTheEditor()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Other.java"));
    writeBytes(file, "class Other {}\r\n");
    Window w(dir.path());
    w.form->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QWidget *editor = w.form->text1Box().widget();
    editor->setFocus();
    QSignalSpy triggered(w.form->action(name), &QAction::triggered);
    // One file answer: the Open dialog reads Other.java, and fnew never asks.
    w.dialogs.fileAnswers = {file};
    QTest::keyClick(editor, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    if (name == "fnew") {
        QCOMPARE(w.form->text1().text(), newDocumentTemplate());
        QVERIFY(w.dialogs.shown.isEmpty());
    } else {
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("open"));
        QCOMPARE(w.form->text1().text(), QStringLiteral("class Other {}\r\n"));
    }
    QVERIFY(w.msg.shown.isEmpty());
    w.form->state().dirty = kFalse;
}

void TstForm1::ctrlEClosesFromTheEditor()
{
    Window w(m_dir.path());
    w.form->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->text1Box().widget()->setFocus();
    // Ctrl+E runs 終了 from the editor. With no edits, the window hides without a question.
    QTest::keyClick(w.form->text1Box().widget(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!w.form->isVisible());
}

void TstForm1::typingMarksTheTextChanged()
{
    Window w(m_dir.path());
    w.form->show();
    QCOMPARE(w.form->state().dirty, kFalse);
    // Typing marks the state changed, and lastkey holds the code of the last character.
    QTest::keyClicks(w.form->text1Box().widget(), QStringLiteral("ab"));
    QCOMPARE(w.form->state().dirty, kTrue);
    QCOMPARE(w.form->state().lastkey, qint16('b'));
    w.form->state().dirty = kFalse;
}

// The main window gives its text box the check's scan: a curly quote typed in
// code is marked with the check's words, one in a comment is not.
void TstForm1::typedSlipsAreMarkedAsTheCheckNamesThem()
{
    Window w(m_dir.path());
    w.form->show();
    QWidget *editor = w.form->text1Box().widget();
    editor->setFocus();
    // Typed through the input method, as Japanese text is.
    QTest::keyClicks(editor, QStringLiteral("// "));
    // U+201D typed after "// " falls inside a line comment, so no mark shows.
    sendInputMethod(editor, QString(), QString::fromUtf16(u"\u201D"));
    QVERIFY(w.form->text1Box().codeMarks()->shownMarks().empty());
    QTest::keyClick(editor, Qt::Key_Return);
    // On the next line the same character follows "s = " in code. That gives exactly one mark,
    // whose tip quotes the character and its code point.
    QTest::keyClicks(editor, QStringLiteral("s = "));
    sendInputMethod(editor, QString(), QString::fromUtf16(u"\u201D"));
    const auto shown = w.form->text1Box().codeMarks()->shownMarks();
    QCOMPARE(int(shown.size()), 1);
    QCOMPARE(shown[0].tip, QString::fromUtf16(u"「\u201D」（U+201D）\nJava で使えない文字です"));
    w.form->state().dirty = kFalse;
}

void TstForm1::layoutFollowsTheWindow()
{
    Window w(m_dir.path());
    w.form->show();
    QWidget *inner = w.form->innerArea();
    w.form->resize(600, 500);
    // QTRY because the layout follows the resize through events; the width always equals the inner
    // area's width.
    QTRY_COMPARE(w.form->text1Box().widget()->width(), inner->width());
    // Below the toolbar (336), above the status bar (252) and a margin (40).
    QCOMPARE(w.form->text1Box().widget()->height(),
             twipsToPixels(pixelsToTwips(inner->height()) - 628));
    // The top is fixed at kText1TopTwips, converted to pixels.
    QCOMPARE(w.form->text1Box().widget()->y(), twipsToPixels(kText1TopTwips));
    const int kept = w.form->text1Box().widget()->height();
    // The new window height leaves the inner area 30 pixels tall, which the test expects to be
    // under 628 twips. No height is then given, and the box keeps the height it had.
    w.form->resize(300, w.form->height() - inner->height() + 30);
    QTRY_COMPARE(w.form->text1Box().widget()->width(), inner->width());
    QCOMPARE(w.form->text1Box().widget()->height(), kept);

    // The rule itself: the height needs 628 twips of inner height.
    QCOMPARE(layoutText1(1000, 628).height, std::optional<double>(0));
    // One twip short gives no height at all rather than a negative one.
    QVERIFY(!layoutText1(1000, 627).height);
    // A zero width still gives a width of zero.
    QCOMPARE(layoutText1(0, 0).width, std::optional<double>(0));
}

void TstForm1::cancelledCompositionResetsTheInputMethod_data()
{
    QTest::addColumn<QString>("box");
    // The main text box, the two snippet editor boxes, and the height and width boxes of the size
    // window.
    for (const char *box : {"Text1", "fragment", "label", "height", "width"})
        QTest::newRow(box) << QString::fromLatin1(box);
}

// The application's filter sees what each of our text boxes is sent.
void TstForm1::cancelledCompositionResetsTheInputMethod()
{
    QFETCH(QString, box);
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.show();
    QWidget *widget = nullptr;
    if (box == "Text1") {
        widget = form.text1Box().widget();
    } else if (box == "fragment" || box == "label") {
        // tcha_Click shows the snippet editor: its Text1 is the fragment box and its Text2 the
        // label box.
        form.tcha_Click();
        widget = box == "fragment" ? form.snippetEditor()->Text1() : form.snippetEditor()->Text2();
    } else {
        // fsize shows the Form4 of javaBuild: its Text2 is the height box and its Text3 the width
        // box.
        form.action(QStringLiteral("fsize"))->trigger();
        Form4 *f4 = form.javaBuild().form4();
        widget = box == "height" ? f4->Text2() : f4->Text3();
    }
    // The size window outlives the main window: it goes with the test.
    const auto closeForm4 = qScopeGuard([&form] { delete form.javaBuild().form4(); });
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->clear();
    else
        form.text1().setText(QString());
    widget->setFocus();
    form.state().dirty = kFalse;

    // The guard is looked up among the application object's children; QVERIFY fails the test if
    // there is none.
    auto *guard = qApp->findChild<CompositionGuard *>();
    QVERIFY(guard);
    int resets = 0;
    // std::exchange swaps in a counter and keeps the real reset. The scope guard puts the real one
    // back even when a QCOMPARE returns early.
    const auto realReset = std::exchange(guard->resetInputMethod, [&] { ++resets; });
    const auto restore = qScopeGuard([&] { guard->resetInputMethod = realReset; });

    // Composed, then cancelled: the composition leaves, and the input method is reset.
    sendInputMethod(widget, QStringLiteral("にほんご"));
    QCOMPARE(resets, 0);
    // Clearing a composition that is showing counts as a cancel: one reset, no text left, and the
    // state stays unchanged.
    sendInputMethod(widget, QString());
    QCOMPARE(resets, 1);
    QCOMPARE(textOf(widget), QString());
    QCOMPARE(form.state().dirty, kFalse);
    // With nothing shown, clearing again (as after a reset) asks for nothing.
    sendInputMethod(widget, QString());
    QCOMPARE(resets, 1);

    // Composed and committed: the text goes in once, and nothing is reset.
    sendInputMethod(widget, QStringLiteral("にほんご"));
    sendInputMethod(widget, QString(), QStringLiteral("日本語"));
    // After a commit nothing is composing, so the empty event that follows resets nothing.
    sendInputMethod(widget, QString());
    QCOMPARE(textOf(widget), QStringLiteral("日本語"));
    QCOMPARE(resets, 1);
    // A commit that leaves the next part composed keeps it: cleared later, it resets.
    sendInputMethod(widget, QStringLiteral("です"), QStringLiteral("は"));
    QCOMPARE(textOf(widget), QStringLiteral("日本語は"));
    QCOMPARE(resets, 1);
    sendInputMethod(widget, QString());
    QCOMPARE(resets, 2);
    QCOMPARE(textOf(widget), QStringLiteral("日本語は"));
    form.state().dirty = kFalse;
}

void TstForm1::splash()
{
    // versionText joins the three numbers with dots after "Ver. ".
    QCOMPARE(frmSplash::versionText(1, 0, 0), QStringLiteral("Ver. 1.0.0"));
    auto *s = new frmSplash;
    QCOMPARE(s->lblVersion()->text(), QStringLiteral("Ver. 1.0.0"));
    QCOMPARE(s->lblPlatform()->text(), QStringLiteral("Windows95,98"));
    QCOMPARE(s->timer1()->interval(), 3000);
    QVERIFY(s->timer1()->isActive());
    // The size is given in twips, 6468 by 3492, and compared after conversion to pixels.
    QCOMPARE(s->size(), QSize(twipsToPixels(6468), twipsToPixels(3492)));
    QSignalSpy closed(s, &frmSplash::closed);
    // The QPointer turns null once the splash is deleted, which the QTRY below waits for.
    QPointer<frmSplash> alive(s);
    // Another window has the focus: the splash must take it, or no key reaches it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    s->show();
    QTRY_VERIFY(s->isActiveWindow());
    // Shift alone produces no character, so the splash stays.
    QTest::keyClick(s, Qt::Key_Shift); // no character: stays
    QCOMPARE(closed.count(), 0);
    // A key with a character closes it: closed is emitted once, and the splash is then deleted.
    QTest::keyClick(s, Qt::Key_A);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(alive.isNull());

    // Left alone, the 3000 ms timer closes the second splash; the 5000 ms wait leaves room for it.
    auto *timed = new frmSplash;
    QSignalSpy timedClosed(timed, &frmSplash::closed);
    timed->show();
    QVERIFY(timedClosed.wait(5000));
}

namespace {

QStringList filesIn(const QString &folder)
{
    // Hidden entries are counted too; folders are not.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Waits until the editor's recovery file holds what its text box holds.
bool recoveryHolds(Form1 &form, RecoveryRecord *record)
{
    // Reads the recovery file once. It is true only when the read reports no fault and the stored
    // text equals the box's text. Callers repeat it through QTRY macros until it holds, and record
    // keeps the last read.
    QString error;
    return readRecoveryFile(form.recoveryKeeper().filePath(), record, &error) ==
               RecoveryFault::None &&
           record->text == form.text1().text();
}

} // namespace

void TstForm1::recoveryAfterAnEditorDied_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("restore");
    QTest::newRow("file, 復元 then 上書き保存") << true << true;
    QTest::newRow("new text, 復元 then 上書き保存") << false << true;
    QTest::newRow("file, 破棄") << true << false;
}

void TstForm1::recoveryAfterAnEditorDied()
{
    QFETCH(bool, withFile);
    QFETCH(bool, restore);
    QTemporaryDir dir;
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    const QString file = dir.filePath(QStringLiteral("Hello.java"));
    // Typed text goes in at the caret, at the start of the file's text, so the later save gives
    // "int x;漢字class Hello {\n}\n".
    writeBytes(file, "class Hello {\n}\n"); // LF: kept as such
    RecoveryRecord kept;
    {
        Window first(dir.path(), withFile ? QStringLiteral("\"%1\"").arg(file) : QString(),
                     recovery);
        first.form->show();
        QWidget *box = first.form->text1Box().widget();
        QTest::keyClicks(box, QStringLiteral("int x;"));
        sendInputMethod(box, QStringLiteral("か")); // a preedit is no text yet
        // Waits up to 30 s for the recovery write. The text without か shows that only committed
        // text is kept.
        QTRY_VERIFY_WITH_TIMEOUT(recoveryHolds(*first.form, &kept), 30000);
        QCOMPARE(kept.text.contains(QStringLiteral("か")), false);
        sendInputMethod(box, QString(), QStringLiteral("漢字"));
        QTRY_VERIFY_WITH_TIMEOUT(
            recoveryHolds(*first.form, &kept) && kept.text.contains(QStringLiteral("漢字")), 30000);
        QCOMPARE(kept.path, withFile ? file : QString());
        // The record keeps the file's LF line ends; a new text records CR LF.
        QCOMPARE(kept.lineEnds.end, withFile ? LineEnd::Lf : LineEnd::CrLf);
        // Recovery writes never touch the edited file itself.
        QCOMPARE(readBytes(file), QByteArray("class Hello {\n}\n"));
        // What an editor killed now would leave behind.
        QVERIFY(QFile::copy(first.form->recoveryKeeper().filePath(),
                            recovery + QStringLiteral("/1-died.recovery")));
    }
    // After the first window has gone only the copy is left, so the window's own recovery file
    // went with it.
    QCOMPARE(filesIn(recovery), QStringList{QStringLiteral("1-died.recovery")});

    // The callback scripts the recovery question before the window starts: choice 0 restores, 1
    // discards, and Yes confirms a discard.
    Window second(dir.path(), QString(), recovery, [restore](ScriptedMsgBox &msg) {
        msg.choices = {restore ? 0 : 1};
        msg.answers = {MsgAnswer::Yes}; // 破棄 asks once more
    });
    // offered records each choice question; its second value is the default index.
    QCOMPARE(second.msg.offered.size(), 1);
    QCOMPARE(second.msg.offered.first().second, 0); // 復元 is the default
    QCOMPARE(second.msg.shown.first().title, QStringLiteral("復元の確認"));
    QVERIFY(second.msg.shown.first().text.contains(withFile ? QStringLiteral("ファイル：Hello.java")
                                                            : QStringLiteral("ファイル：無題")));
    // A discard shows a second, confirming message, leaves an empty, unchanged text and an empty
    // folder.
    if (!restore) {
        QCOMPARE(second.msg.shown.size(), 2);
        QCOMPARE(second.form->text1().text(), QString());
        QCOMPARE(second.form->state().dirty, kFalse);
        QCOMPARE(filesIn(recovery), QStringList());
        return;
    }
    // The restored text is marked changed, both in the state and in the box.
    QCOMPARE(second.form->text1().text(), kept.text);
    QCOMPARE(second.form->state().dirty, kTrue);
    QVERIFY(second.form->text1().isModified());
    QCOMPARE(second.form->state().fpath, withFile ? file : QString());
    QCOMPARE(second.form->state().fhave, withFile ? 1 : 0);
    // This editor keeps the text now; the dead one's file is gone.
    QCOMPARE(filesIn(recovery),
             QStringList{QFileInfo(second.form->recoveryKeeper().filePath()).fileName()});
    // A new text has no file, so the save asks for a name, answered with New.java.
    const QString target = withFile ? file : dir.filePath(QStringLiteral("New.java"));
    second.dialogs.fileAnswers = {target};
    second.form->action(QStringLiteral("ffsave"))->trigger();
    // The file's text is saved as it stands, with its LF ends. The new text gains CR LF at its
    // end.
    QCOMPARE(readBytes(target), withFile ? QStringLiteral("int x;漢字class Hello {\n}\n").toUtf8()
                                         : QStringLiteral("int x;漢字\r\n").toUtf8());
    // Once the text is saved, the recovery file goes; the wait allows for that to happen later.
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(recovery), QStringList(), 30000);
}

void TstForm1::recoveryGoesWithANormalClose_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("No") << MsgAnswer::No << false;
    QTest::newRow("Cancel: the editor stays") << MsgAnswer::Cancel << true;
}

void TstForm1::recoveryGoesWithANormalClose()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    Window w(dir.path(), QString(), recovery);
    w.form->show();
    QTest::keyClicks(w.form->text1Box().widget(), QStringLiteral("abc"));
    RecoveryRecord record;
    QTRY_VERIFY_WITH_TIMEOUT(recoveryHolds(*w.form, &record), 30000);
    w.msg.answers = {answer};
    // No closes, and the recovery file goes with it; Cancel keeps both the window and its file.
    QCOMPARE(w.form->close(), !kept);
    QCOMPARE(filesIn(recovery).size(), kept ? 1 : 0);
}

void TstForm1::sessionEndWritesAtOnce()
{
    QTemporaryDir dir;
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    {
        Window w(dir.path(), QString(), recovery);
        // No pause would write for ten minutes: only the session's end can.
        w.form->recoveryKeeper().setIntervals(600000, 600000);
        w.form->show();
        QTest::keyClicks(w.form->text1Box().widget(), QStringLiteral("abc"));
        // Processing events once does not write, as the folder check shows.
        QCoreApplication::processEvents();
        QCOMPARE(filesIn(recovery), QStringList());
        bool ended = false;
        // The callback given to watchSessionEnd runs at the session's end. Here it ends the form's
        // session and records that it ran.
        watchSessionEnd([&] {
            w.form->endSession();
            ended = true;
        });
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // The callback is replaced with an empty one before w goes out of scope, so a later
        // session end calls nothing that refers to it.
        watchSessionEnd([] {});
        RecoveryRecord record;
        QVERIFY(recoveryHolds(*w.form, &record));
        QCOMPARE(record.text, QStringLiteral("abc"));
        // The write at the session's end asked nothing.
        QVERIFY(w.msg.shown.isEmpty());
    }
    // Kept for the next start, which offers it.
    QCOMPARE(filesIn(recovery).size(), 1);
    // With no choice scripted, the next start offers the text once and ends with it restored.
    Window next(dir.path(), QString(), recovery);
    QCOMPARE(next.msg.offered.size(), 1);
    QCOMPARE(next.form->text1().text(), QStringLiteral("abc"));
}

void TstForm1::commandLineFileAfterTheQuestion()
{
    QTemporaryDir dir;
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    const QString file = dir.filePath(QStringLiteral("Hello.java"));
    const QString other = dir.filePath(QStringLiteral("Other.java"));
    writeBytes(file, "class Hello {}\r\n");
    writeBytes(other, "class Other {}\r\n");
    // Writes a recovery record for Hello.java with an edited text and pid 1, creating the private
    // folder first.
    auto leave = [&] {
        RecoveryRecord r;
        r.pid = 1;
        r.changed = QDateTime::currentDateTimeUtc();
        r.path = file;
        r.text = QStringLiteral("class Hello { int kept; }\r\n");
        QString error;
        QVERIFY(makePrivateFolder(recovery));
        QVERIFY(writeRecoveryFile(recovery + QStringLiteral("/1-x.recovery"), r, &error));
    };
    // The restored text is the newer one of the file named: it stays.
    leave();
    {
        // When Hello.java is named on the command line, the only message is the recovery question,
        // and the box shows the restored text.
        Window w(dir.path(), QStringLiteral("\"%1\"").arg(file), recovery);
        QCOMPARE(w.form->text1().text(), QStringLiteral("class Hello { int kept; }\r\n"));
        QCOMPARE(w.msg.shown.size(), 1);
    }
    // Another file: the restored text is saved beside its file and named, and the other
    // opens; nothing asks to save a text the user has not seen.
    leave();
    Window w(dir.path(), QStringLiteral("\"%1\"").arg(other), recovery);
    // The first message announces that the text will be saved to a file; the second names the
    // copy's path.
    QCOMPARE(w.msg.shown.size(), 2);
    QVERIFY(
        w.msg.shown.at(0).text.contains(QStringLiteral("この内容を次のファイルに保存します。")));
    // The copy lies in one folder beside the file, named Hello.recovered- plus a suffix, under the
    // file's own name.
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Hello.recovered-*")});
    QCOMPARE(copies.size(), 1);
    const QString copy = dir.filePath(copies.first() + QStringLiteral("/Hello.java"));
    QCOMPARE(readBytes(copy), QByteArray("class Hello { int kept; }\r\n"));
    QVERIFY(w.msg.shown.at(1).text.contains(QDir::toNativeSeparators(copy)));
    QCOMPARE(w.form->text1().text(), QStringLiteral("class Other {}\r\n"));
    QCOMPARE(w.form->state().fpath, other);
    // The named file is untouched and the recovery folder is empty.
    QCOMPARE(readBytes(file), QByteArray("class Hello {}\r\n"));
    QCOMPARE(filesIn(recovery), QStringList());
}

void TstForm1::replacingIsKept_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("すべて置換") << true;
    QTest::newRow("置換") << false;
}

void TstForm1::replacingIsKept()
{
    QFETCH(bool, all);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hello.java"));
    writeBytes(file, "int total = 1;\r\n");
    Window w(dir.path(), QStringLiteral("\"%1\"").arg(file));
    w.form->show();
    // Nothing typed: the replacement alone is the edit to keep.
    FindBar *bar = w.form->editing().findBar();
    // Opens the bar in replace mode and fills its two fields.
    bar->openReplace();
    bar->findField()->setText(QStringLiteral("total"));
    bar->replaceField()->setText(QStringLiteral("sum"));
    if (all) {
        bar->replaceAll();
    } else {
        // findNext selects the first match, and replaceOne replaces that selection.
        bar->findNext();
        bar->replaceOne();
    }
    RecoveryRecord record;
    // The recovery file catches up with the replaced text within 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(recoveryHolds(*w.form, &record) &&
                                 record.text == QStringLiteral("int sum = 1;\r\n"),
                             30000);
}

void TstForm1::restoreOfAFileChangedOnDiskOpensACopy()
{
    QTemporaryDir dir;
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    const QString file = dir.filePath(QStringLiteral("Lf.java"));
    writeBytes(file, "public class Lf {\r\n}\r\n");
    RecoveryRecord kept;
    {
        Window first(dir.path(), QStringLiteral("\"%1\"").arg(file), recovery);
        first.form->show();
        QTest::keyClicks(first.form->text1Box().widget(), QStringLiteral("int x;"));
        QTRY_VERIFY_WITH_TIMEOUT(recoveryHolds(*first.form, &kept), 30000);
        // Copies the record under another name, as an editor that died would leave it.
        QVERIFY(QFile::copy(first.form->recoveryKeeper().filePath(),
                            recovery + QStringLiteral("/1-died.recovery")));
    }
    // Someone else changes the file before the next start.
    const QByteArray newer = "public class Lf { int newer; }\r\n";
    writeBytes(file, newer);
    // Starts with no command line, so the offer is the only way back to the text.
    Window second(dir.path(), QString(), recovery);
    QCOMPARE(second.msg.offered.size(), 1);
    QVERIFY(second.msg.shown.first().text.contains(
        QStringLiteral("このファイルは、編集のあとで変更されています。")));
    // The newer bytes of the file stay; the restore does not overwrite them.
    QCOMPARE(readBytes(file), newer);
    // The copy is open, under the file's own name in a folder beside it.
    const QFileInfo copy(second.form->state().fpath);
    QCOMPARE(copy.fileName(), QStringLiteral("Lf.java"));
    QVERIFY(copy.absolutePath().startsWith(dir.filePath(QStringLiteral("Lf.recovered-"))));
    QVERIFY(second.msg.shown.first().text.contains(QDir::toNativeSeparators(copy.filePath())));
    // The copy opens with the kept text and is not marked changed.
    QCOMPARE(second.form->text1().text(), kept.text);
    QCOMPARE(second.form->state().dirty, kFalse);
    QCOMPARE(filesIn(recovery), QStringList());
}

void TstForm1::refusedRecoveryFolderShowsInTheStatusBar()
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString recovery = dir.filePath(QStringLiteral("recovery"));
    QVERIFY(QDir().mkpath(elsewhere));
    // The recovery path is a symbolic link to another folder.
    QVERIFY(QFile::link(elsewhere, recovery));
    Window w(dir.path(), QString(), recovery);
    w.form->show();
    // A 50 ms first interval makes the write attempt come soon after typing.
    w.form->recoveryKeeper().setIntervals(50, 100000);
    QTest::keyClicks(w.form->text1Box().widget(), QStringLiteral("abc"));
    // panel(3) is the caret panel, which startsWithACommandLineFile reaches as at(2); the error is
    // added after the caret's place.
    QLabel *panel = w.form->statusBar1()->panel(3);
    QTRY_VERIFY_WITH_TIMEOUT(panel->text().contains(QStringLiteral("復元用ファイルを書けません")),
                             30000);
    QVERIFY(panel->text().contains(QStringLiteral("シンボリックリンク")));
    // The caret's place stays in front of it.
    QVERIFY(panel->text().startsWith(QStringLiteral("1 行 4 列")));
    // Nothing was written through the link into the other folder.
    QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Another program changes the open file: the bar says so, 上書き保存 asks, このまま
// waits for the next change, 再読み込み brings the new bytes.
void TstForm1::fileChangedOnDisk()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Hello.java");
    writeBytes(file, "class Hello {}\r\n");
    // The window works in m_dir, while the watched file lives in dir.
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.show();
    QCOMPARE(form.document().openFile(file), Document::Opened::Yes);
    FileChangedBar *bar = form.fileWatch().bar();
    QVERIFY(!bar->isVisible());
    // The typed X marks the text changed, so saving and reloading below both ask first.
    QTest::keyClick(form.text1Box().widget(), Qt::Key_X);
    writeBytes(file, "class Theirs {}\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
    QCOMPARE(bar->message(), QStringLiteral("このファイルはほかのプログラムで変更されました。"));
    QVERIFY(bar->reloadButton()->isVisible());
    // For a changed file the reload button shows and the save button is hidden; a removed file
    // shows the opposite.
    QVERIFY(!bar->saveButton()->isVisible());
    // Over the text: the text box gives up its top, it is not covered.
    QTRY_VERIFY(form.text1Box().widget()->geometry().top() > bar->geometry().top());
    QVERIFY(form.text1Box().widget()->geometry().top() >= bar->geometry().bottom());

    // No to the overwrite question keeps their bytes on disk and the text still marked changed.
    w.msg.answers = {MsgAnswer::No};
    form.action(QStringLiteral("ffsave"))->trigger();
    QCOMPARE(w.msg.shown.size(), 1);
    QCOMPARE(w.msg.shown[0].text, kOverwriteChangedQuestion);
    QCOMPARE(readBytes(file), QByteArray("class Theirs {}\r\n"));
    QCOMPARE(form.state().dirty, kTrue);

    // Keep hides the bar until the next change; the third write brings it back.
    bar->keepButton()->click();
    QVERIFY(!bar->isVisible());
    writeBytes(file, "class Third {}\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);

    w.msg.answers = {MsgAnswer::Yes}; // the edits here may go
    // Yes to the reload question loads the new bytes, clears the changed mark and hides the bar.
    bar->reloadButton()->click();
    QCOMPARE(w.msg.shown.size(), 2);
    QCOMPARE(w.msg.shown[1].text, kReloadQuestion);
    QCOMPARE(form.text1().text(), QStringLiteral("class Third {}\r\n"));
    QCOMPARE(form.state().dirty, kFalse);
    QVERIFY(!bar->isVisible());
}

// The editor's own save, a rename over the file, raises no bar, and the watcher
// follows the file that the save put in place.
void TstForm1::ownSavesAreNoChangeOnDisk()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Hello.java");
    writeBytes(file, "class Hello {}\r\n");
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.show();
    QCOMPARE(form.document().openFile(file), Document::Opened::Yes);
    FileChangedBar *bar = form.fileWatch().bar();
    // Counts the watcher's checks, so the test can wait for one made after the save.
    QSignalSpy checks(&form.fileWatch(), &FileWatch::checked);
    QTest::keyClick(form.text1Box().widget(), Qt::Key_X);
    form.action(QStringLiteral("ffsave"))->trigger();
    QCOMPARE(readBytes(file), QByteArray("xclass Hello {}\r\n"));
    // The count is taken after the save, so only a later check passes the wait.
    const qsizetype afterSave = checks.size();
    QTRY_VERIFY_WITH_TIMEOUT(checks.size() > afterSave, 30000); // the watcher saw the save
    QVERIFY(!bar->isVisible());
    QVERIFY(w.msg.shown.isEmpty());

    // Written in place by another program: only a watch on the new file sees it.
    writeBytes(file, "class Theirs {}\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
    QCOMPARE(bar->message(), QStringLiteral("このファイルはほかのプログラムで変更されました。"));
}

void TstForm1::fileRemovedOnDiskIsSavedBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Hello.java");
    writeBytes(file, "class Hello {}\r\n");
    Window w(m_dir.path());
    Form1 &form = *w.form;
    form.show();
    QCOMPARE(form.document().openFile(file), Document::Opened::Yes);
    FileChangedBar *bar = form.fileWatch().bar();
    QVERIFY(QFile::remove(file));
    // Looked at again when the user comes back to the window.
    QEvent activate(QEvent::WindowActivate);
    // The activation event is sent directly, and the check runs on it, so the bar shows without
    // any wait.
    QCoreApplication::sendEvent(&form, &activate);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->message(), QStringLiteral("このファイルはほかのプログラムで削除されました。"));
    QVERIFY(bar->saveButton()->isVisible());
    QVERIFY(!bar->reloadButton()->isVisible());
    // Saving writes the box's text back, so the file gets its old bytes again.
    bar->saveButton()->click();
    QCOMPARE(readBytes(file), QByteArray("class Hello {}\r\n"));
    QVERIFY(!bar->isVisible());
    QVERIFY(w.msg.shown.isEmpty());
}

void TstForm1::aFileJustOpenedClosesWithoutAQuestion_data()
{
    QTest::addColumn<QString>("how"); // "command line" or "drop"
    QTest::addColumn<bool>("edited");
    // Two ways of opening times two edits gives four rows.
    for (const char *how : {"command line", "drop"}) {
        QTest::addRow("%s, closed at once", how) << QString::fromLatin1(how) << false;
        QTest::addRow("%s, one key typed", how) << QString::fromLatin1(how) << true;
    }
}

// Opened from the file manager or dropped, a file is as after 開く: only an edit asks.
void TstForm1::aFileJustOpenedClosesWithoutAQuestion()
{
    QFETCH(QString, how);
    QFETCH(bool, edited);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hello.java"));
    // Written without a line end, so the loaded text gains CR LF while the file stays shorter.
    writeBytes(file, "class Hello {}");
    // An old time: any rewrite of the file, even of the same bytes, shows.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file's time is set three days back, so any rewrite, even of the same bytes, moves
        // it.
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The drop rows start with no file and open one only through the drop below.
    Window w(dir.path(), how == "drop" ? QString() : QStringLiteral("\"%1\"").arg(file));
    w.form->show();
    QPlainTextEdit *editor = w.form->text1Box().widget();
    if (how == "drop") {
        QVERIFY(dropFile(editor->viewport(), file));
        // The dropped file loads later, through events, so the path is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->state().fpath, file, 30000);
    }
    QCOMPARE(w.form->text1().text(), QStringLiteral("class Hello {}\r\n"));
    QCOMPARE(w.form->state().dirty, kFalse);
    // The title does not start with '*', so the loaded text does not show as changed.
    QVERIFY(!w.form->windowTitle().startsWith(QLatin1Char('*')));
    if (edited)
        QTest::keyClicks(editor, QStringLiteral("x"));
    // No answers the save question if it comes.
    w.msg.answers = {MsgAnswer::No};
    QVERIFY(w.form->close());
    QCOMPARE(w.msg.shown.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(w.msg.shown.first().text, kSaveQuestion);
    // The bytes and the time are both unchanged, so the close never rewrote the file, even after
    // an edit answered with No.
    QCOMPARE(readBytes(file), QByteArray("class Hello {}"));
    QCOMPARE(QFileInfo(file).lastModified().toUTC(), old);
}

// QTEST_MAIN gives main, which creates the application and runs every slot. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
