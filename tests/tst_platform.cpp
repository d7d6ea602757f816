/*
 * Runs the text box contract on both the fake and the Qt-backed box, then checks the Qt box's own
 * handling of breaks, typed keys, drops and large texts, the conversion of pipe-separated dialog
 * filters, how dialog properties carry over, and twips-to-pixels arithmetic. Each contract case is
 * a function over a Harness, so contract_data lists every case once per kind, and contract builds
 * a fresh harness of that kind and runs the named case on it. Positions are counted in UTF-16
 * units with CR LF as two: selStart counts from 0 and charAt from 1. A case that calls record()
 * compares the box's key and change notifications against the harness's log.
 */
#include "fakes/fakedialogs.h"
#include "fakes/faketextbox.h"
#include "fakes/support.h"
#include "platform/commondialog.h"
#include "platform/qtdialogs.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace ruko;
using namespace ruko::test;

namespace {

// The same contract cases run on the fake and on the real widget-backed box.
class Harness
{
public:
    // Virtual so that contract() can destroy either harness through the unique_ptr to the base.
    virtual ~Harness() = default;
    virtual TextBox &box() = 0;
    virtual void type(QChar c) = 0; // '\r' is Enter
    virtual void backspace() = 0;
    virtual void pressDelete() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    QStringList log;

    // Replaces any handlers already set, and logs each change with the caret as it stands when the
    // change is reported. Cases call this after their setup steps so that only the step under test
    // appears in the log.
    void record()
    {
        box().onKeyPress = [this](qint16 k) { log << QStringLiteral("key %1").arg(k); };
        box().onChange = [this] { log << QStringLiteral("change %1").arg(box().selStart()); };
    }
};

class FakeHarness : public Harness
{
public:
    FakeTextBox fake;
    TextBox &box() override { return fake; }
    void type(QChar c) override { fake.type(c); }
    void backspace() override { fake.backspace(); }
    void pressDelete() override { fake.pressDelete(); }
    void undo() override { fake.undo(); }
    void redo() override { fake.redo(); }
};

class QtHarness : public Harness
{
public:
    // The box is a child of a shown window and holds the focus before any case sends it keys.
    QtHarness()
    {
        window.resize(400, 300);
        real = std::make_unique<QtTextBox>(&window);
        real->widget()->resize(400, 300);
        window.show();
        real->widget()->setFocus();
    }
    // Clears both callbacks while the harness is still whole, so a notification raised when the
    // box is destroyed afterwards cannot run a lambda that calls back into this object.
    ~QtHarness() override
    {
        real->onChange = nullptr;
        real->onKeyPress = nullptr;
    }
    QWidget window;
    std::unique_ptr<QtTextBox> real;
    TextBox &box() override { return *real; }
    // Enter is sent as a Return key, and every other character as typed text.
    void type(QChar c) override
    {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(real->widget(), Qt::Key_Return);
        else
            QTest::keyClicks(real->widget(), QString(c));
    }
    void backspace() override { QTest::keyClick(real->widget(), Qt::Key_Backspace); }
    void pressDelete() override { QTest::keyClick(real->widget(), Qt::Key_Delete); }
    void undo() override { real->widget()->undo(); }
    void redo() override { real->widget()->redo(); }
};

using Case = std::function<void(Harness &)>;

// Six units long: "c" is at caret position 4, after the two units of the break.
const QString kTwoLines = QStringLiteral("ab\r\ncd");

// Built again on every call, so each row of contract() gets its own case by name, and no case can
// carry state into the next one.
QMap<QString, Case> contractCases()
{
    QMap<QString, Case> cases;
    // Setting the whole text reports exactly one change and leaves the caret at 0 with nothing
    // selected.
    cases["set text"] = [](Harness &h) {
        h.record();
        h.box().setText(kTwoLines);
        QCOMPARE(h.log, QStringList{"change 0"});
        QCOMPARE(h.box().text(), kTwoLines);
        QCOMPARE(h.box().length(), 6);
        QCOMPARE(h.box().selStart(), 0);
        QCOMPARE(h.box().selLength(), 0);
    };
    // charAt(i) is text()[i - 1], and both ends outside the text give a null character. For
    // "ab\r\ncd\r\n\r\nx" that means charAt(3) is '\r' and charAt(12) is null.
    cases["characters across a line break"] = [](Harness &h) {
        h.box().setText(QStringLiteral("ab\r\ncd\r\n\r\nx"));
        const QString expected = h.box().text();
        QCOMPARE(expected.size(), h.box().length());
        for (qint64 i = 1; i <= expected.size(); ++i)
            QCOMPARE(h.box().charAt(i), expected.at(i - 1));
        QCOMPARE(h.box().charAt(0), QChar());
        QCOMPARE(h.box().charAt(expected.size() + 1), QChar());
    };
    // Setting selStart drops the selection, as at 702–703. A selection may cover the two units of
    // a break or part of either line, as at 704–708.
    cases["caret and selection"] = [](Harness &h) {
        h.box().setText(kTwoLines);
        h.box().setSelStart(4);
        QCOMPARE(h.box().selStart(), 4);
        h.box().setSelLength(2);
        QCOMPARE(h.box().selText(), QStringLiteral("cd"));
        h.box().setSelStart(2);
        QCOMPARE(h.box().selLength(), 0);
        h.box().setSelLength(2);
        QCOMPARE(h.box().selText(), QStringLiteral("\r\n"));
        h.box().setSelStart(1);
        h.box().setSelLength(4);
        QCOMPARE(h.box().selText(), QStringLiteral("b\r\nc"));
    };
    // The caret ends after the inserted text: 4 + 4 units of "X\r\nY" = 8. The single change is
    // reported with the caret already there.
    cases["insert at the caret"] = [](Harness &h) {
        h.box().setText(kTwoLines);
        h.box().setSelStart(4);
        h.record();
        h.box().setSelText(QStringLiteral("X\r\nY"));
        QCOMPARE(h.box().text(), QStringLiteral("ab\r\nX\r\nYcd"));
        QCOMPARE(h.log, QStringList{"change 8"});
        QCOMPARE(h.box().selStart(), 8);
        QCOMPARE(h.box().selLength(), 0);
    };
    // Selecting from 1 for 4 takes "b\r\nc", leaving "a-d" with the caret after the dash at 2.
    // Removing that dash with an empty text leaves the caret at 1.
    cases["replace a selection"] = [](Harness &h) {
        h.box().setText(kTwoLines);
        h.box().setSelStart(1);
        h.box().setSelLength(4);
        h.box().setSelText(QStringLiteral("-"));
        QCOMPARE(h.box().text(), QStringLiteral("a-d"));
        QCOMPARE(h.box().selStart(), 2);
        h.box().setSelStart(1);
        h.box().setSelLength(1);
        h.box().setSelText(QString());
        QCOMPARE(h.box().text(), QStringLiteral("ad"));
        QCOMPARE(h.box().selStart(), 1);
    };
    cases["remove a line break"] = [](Harness &h) {
        h.box().setText(kTwoLines);
        h.box().setSelStart(2);
        h.box().setSelLength(2);
        h.box().setSelText(QString());
        QCOMPARE(h.box().text(), QStringLiteral("abcd"));
    };
    // The handler inserts "!" only when the character just before the caret (charAt is 1-based) is
    // the typed x. The depth guard stops the inner change from going further. The log shows that
    // the inner change is reported inside the outer handler, before its "after" line.
    cases["nested change notification"] = [](Harness &h) {
        h.box().setText(QStringLiteral("ab"));
        h.box().setSelStart(2);
        int depth = 0;
        h.box().onChange = [&] {
            h.log << QStringLiteral("change %1 at depth %2").arg(h.box().selStart()).arg(depth);
            if (depth == 0 && h.box().charAt(h.box().selStart()) == QLatin1Char('x')) {
                ++depth;
                h.box().setSelText(QStringLiteral("!"));
                --depth;
                h.log << QStringLiteral("after %1").arg(h.box().selStart());
            }
        };
        h.box().onKeyPress = [&](qint16 k) { h.log << QStringLiteral("key %1").arg(k); };
        h.type(QLatin1Char('x'));
        QCOMPARE(h.box().text(), QStringLiteral("abx!"));
        QCOMPARE(h.log,
                 (QStringList{"key 120", "change 3 at depth 0", "change 4 at depth 1", "after 4"}));
    };
    // Enter inserts CR LF as one edit: one key 13 and one change with the caret after both units.
    cases["enter is one change"] = [](Harness &h) {
        h.box().setText(QStringLiteral("ab"));
        h.box().setSelStart(2);
        h.record();
        h.type(QLatin1Char('\r'));
        QCOMPARE(h.box().text(), QStringLiteral("ab\r\n"));
        QCOMPARE(h.log, (QStringList{"key 13", "change 4"}));
    };
    // Enter over the selection "bc" leaves "a\r\nd" with the caret at 3, after the break.
    cases["enter replaces the selection"] = [](Harness &h) {
        h.box().setText(QStringLiteral("abcd"));
        h.box().setSelStart(1);
        h.box().setSelLength(2);
        h.record();
        h.type(QLatin1Char('\r'));
        QCOMPARE(h.box().text(), QStringLiteral("a\r\nd"));
        QCOMPARE(h.log, (QStringList{"key 13", "change 3"}));
    };
    // Backspace from 4 removes both units of the break at once. Delete then removes "c". Only
    // Backspace appears as key 8, and Delete is logged as a change alone.
    cases["backspace and delete"] = [](Harness &h) {
        h.box().setText(QStringLiteral("ab\r\ncd"));
        h.box().setSelStart(4);
        h.record();
        h.backspace();
        QCOMPARE(h.box().text(), QStringLiteral("abcd"));
        h.pressDelete();
        QCOMPARE(h.box().text(), QStringLiteral("abd"));
        QCOMPARE(h.log, (QStringList{"key 8", "change 2", "change 2"}));
    };
    // The face is a surrogate pair, so the length is 1 + 2 + 2 + 1 = 6, and charAt(2) and
    // charAt(3) return its halves. Position 3 lies after the pair.
    cases["characters beyond the basic plane count as two"] = [](Harness &h) {
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        h.box().setText(QStringLiteral("a") + face + QStringLiteral("\r\nb"));
        QCOMPARE(h.box().length(), 6);
        QCOMPARE(h.box().charAt(2), face.at(0));
        QCOMPARE(h.box().charAt(3), face.at(1));
        h.box().setSelStart(3);
        h.box().setSelLength(3);
        QCOMPARE(h.box().selText(), QStringLiteral("\r\nb"));
    };
    // Undo back to the point where the mark was cleared clears it again, redo sets it, and a
    // written setSelText counts as an edit just like typing.
    cases["modified mark"] = [](Harness &h) {
        QVERIFY(!h.box().isModified());
        h.box().setText(kTwoLines);
        QVERIFY(h.box().isModified());
        h.box().setModified(false);
        QVERIFY(!h.box().isModified());
        h.box().setSelStart(6);
        h.type(QLatin1Char('x'));
        QVERIFY(h.box().isModified());
        h.undo();
        QCOMPARE(h.box().text(), kTwoLines);
        QVERIFY(!h.box().isModified());
        h.redo();
        QCOMPARE(h.box().text(), kTwoLines + QStringLiteral("x"));
        QVERIFY(h.box().isModified());
        h.box().setModified(false);
        h.box().setSelText(QStringLiteral("y"));
        QVERIFY(h.box().isModified());
        h.undo();
        QVERIFY(!h.box().isModified());
        h.box().setModified(true);
        QVERIFY(h.box().isModified());
    };
    return cases;
}

} // namespace

class TstPlatform : public QObject
{
    Q_OBJECT
private slots:
    void contract_data();
    void contract();
    void qtShiftEnterAndPasteGiveOrdinaryBreaks();
    void qtDropHandsOverFilesOnly();
    void qtTypedCharacterIsReportedWhateverTheModifiers_data();
    void qtTypedCharacterIsReportedWhateverTheModifiers();
    void qtPositionsInALargeDocument();
    void filterConversion_data();
    void filterConversion();
    void dialogPropertiesAreSticky();
    void qtFileDialogs();
    void twips();
};

// Rows are named "kind: case", and the map gives them in key order. The 12 cases run twice, as 24
// rows.
void TstPlatform::contract_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    const auto cases = contractCases();
    for (const QString &kind : {QStringLiteral("fake"), QStringLiteral("qt")})
        for (auto it = cases.cbegin(); it != cases.cend(); ++it)
            QTest::newRow(qPrintable(kind + QStringLiteral(": ") + it.key())) << kind << it.key();
}

// A harness built fresh for each row, so one case's text, callbacks or window never reach another.
void TstPlatform::contract()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    std::unique_ptr<Harness> h;
    if (kind == QStringLiteral("fake"))
        h = std::make_unique<FakeHarness>();
    else
        h = std::make_unique<QtHarness>();
    contractCases().value(name)(*h);
}

// Shift+Return gives the same CR LF and the same key and change log as plain Return.
void TstPlatform::qtShiftEnterAndPasteGiveOrdinaryBreaks()
{
    QtHarness h;
    h.box().setText(QStringLiteral("ab"));
    h.box().setSelStart(2);
    h.record();
    QTest::keyClick(h.real->widget(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(h.box().text(), QStringLiteral("ab\r\n"));
    QCOMPARE(h.log, (QStringList{"key 13", "change 4"}));

    h.log.clear();
    // The widget's own separators never enter the text: every position agrees with text().
    QGuiApplication::clipboard()->setText(
        QStringLiteral("1\n2\r3\r\n4") + QChar(QChar::LineSeparator) + QStringLiteral("5") +
        QChar(QChar::ParagraphSeparator) + QStringLiteral("6") + QChar(0xFDD0) + QChar(0xFDD1));
    h.real->widget()->paste();
    // LF, CR, CR LF, U+2028 and U+2029 each become CR LF, and the two noncharacters are dropped.
    // That gives 4 + 5 × 3 + 1 = 20 units, which matches the caret in the change reported below.
    QCOMPARE(h.box().text(), QStringLiteral("ab\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6"));
    QCOMPARE(h.box().length(), qint64(h.box().text().size()));
    QCOMPARE(h.box().charAt(h.box().length()), QChar(u'6'));
    // paste() called as a slot, outside any event: reported from the event loop.
    QTRY_COMPARE(h.log, QStringList{"change 20"});

    // The same holds for what the program writes, such as a snippet from st.dat.
    h.box().setText(QStringLiteral("ab"));
    // The caret sits inside "ab", so the inserted "1\r\n2\r\n3" (7 units after conversion) moves
    // it from 1 to 8.
    h.box().setSelStart(1);
    h.box().setSelText(QStringLiteral("1") + QChar(QChar::LineSeparator) + QStringLiteral("2") +
                       QChar(QChar::ParagraphSeparator) + QStringLiteral("3") + QChar(0xFDD0));
    QCOMPARE(h.box().text(), QStringLiteral("a1\r\n2\r\n3b"));
    QCOMPARE(h.box().length(), qint64(h.box().text().size()));
    QCOMPARE(h.box().selStart(), 8);
    QCOMPARE(h.box().charAt(h.box().length()), QChar(u'b'));
}

void TstPlatform::qtTypedCharacterIsReportedWhateverTheModifiers_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("none") << int(Qt::NoModifier);
    QTest::newRow("shift") << int(Qt::ShiftModifier);
    QTest::newRow("alt") << int(Qt::AltModifier);
    // AltGr arrives as Ctrl+Alt on Windows: "}" on many European keyboards.
    QTest::newRow("altgr") << int(Qt::ControlModifier | Qt::AltModifier);
}

// A character that enters the text was announced by the key notification first.
void TstPlatform::qtTypedCharacterIsReportedWhateverTheModifiers()
{
    // Whether '}' reaches the text depends on the modifiers and the platform. Either it arrives
    // with key 125 logged before its change, or nothing at all is logged.
    QFETCH(int, modifiers);
    QtHarness h;
    h.record();
    QTest::keyClick(h.real->widget(), '}', Qt::KeyboardModifiers(modifiers));
    if (h.box().text() == QStringLiteral("}"))
        QCOMPARE(h.log, (QStringList{"key 125", "change 1"}));
    else
        QCOMPARE(h.log, QStringList());
}

// The drop carries both file URLs and text. The box accepts it but keeps its text, and hands the
// paths over only once control is back in the event loop.
void TstPlatform::qtDropHandsOverFilesOnly()
{
    QtHarness h;
    h.box().setText(QStringLiteral("keep"));
    QStringList dropped;
    h.box().onDrop = [&](const QStringList &paths) { dropped = paths; };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/A.java")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/B.java"))});
    data.setText(QStringLiteral("should not be inserted"));
    QWidget *viewport = h.real->widget()->viewport();
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // Handed over after the drop has ended, never inside it.
    QVERIFY(dropped.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(dropped, (QStringList{"/tmp/A.java", "/tmp/B.java"}));
    QCOMPARE(h.box().text(), QStringLiteral("keep"));
}

// Each line "line N\t{\r\n" is at least 10 units long, so the picks include both sides of a break.
// On the first line, text[8] is '\r', so setSelStart(9) lands between CR and LF and reads back as
// 8, while position 10, after the LF, stays 10.
void TstPlatform::qtPositionsInALargeDocument()
{
    QtHarness h;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1\t{\r\n").arg(i);
    h.box().setText(text);
    QCOMPARE(h.box().length(), text.size());
    for (qint64 pos : {qint64(1), qint64(9), qint64(10), qint64(text.size() / 2),
                       qint64(text.size() - 1), qint64(text.size())}) {
        QCOMPARE(h.box().charAt(pos), text.at(pos - 1));
        h.box().setSelStart(pos);
        const qint64 expected = text.at(pos - 1) == QLatin1Char('\r') ? pos - 1 : pos;
        QCOMPARE(h.box().selStart(), expected);
    }
    QCOMPARE(h.box().text(), text);
}

// Each "description|patterns" pair becomes "description (patterns)", pairs are joined with ";;",
// and ';' between patterns becomes a space. The description is kept as written even when it
// already shows the pattern.
void TstPlatform::filterConversion_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("java") << QStringLiteral("Javaソースファイル(*.java)|*.java")
                          << QStringLiteral("Javaソースファイル(*.java) (*.java)");
    QTest::newRow("tool") << "javac|javac"
                          << "javac (javac)";
    QTest::newRow("two") << "A|*.a|B|*.b;*.c"
                         << "A (*.a);;B (*.b *.c)";
    QTest::newRow("empty") << ""
                           << "";
}

void TstPlatform::filterConversion()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(filterToQt(filter), qt);
}

// fileAnswers are given in order, with nullopt as a cancel. With CancelError set, the canceled
// ShowSave returns false and leaves FileName and the other properties as the open dialog left
// them.
void TstPlatform::dialogPropertiesAreSticky()
{
    ScriptedDialogs script;
    CommonDialog dialog(&script);
    dialog.Filter = QStringLiteral("x|*.x");
    dialog.CancelError = true;
    script.fileAnswers = {QStringLiteral("/a/b.java"), std::nullopt};
    QVERIFY(dialog.ShowOpen());
    QVERIFY(!dialog.ShowSave());
    // The second dialog started from the first one's choice; the cancel changed nothing.
    QCOMPARE(script.shown.at(1).fileName, QStringLiteral("/a/b.java"));
    QCOMPARE(dialog.FileName, QStringLiteral("/a/b.java"));
    QVERIFY(dialog.CancelError);
}

void TstPlatform::qtFileDialogs()
{
    // The real dialogs, answered as a user would: the type reads as its description.
    QtDialogBackend backend;
    CommonDialog dialog(&backend);
    dialog.Filter = QStringLiteral("Javaソースファイル(*.java)|*.java");
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("Hello.java"));
    QStringList types;
    // The zero timer fires inside the dialog's own event loop, once the dialog is modal. accept is
    // captured by value because the timer runs after answer() has returned, while types and chosen
    // live on until the end of the test.
    auto answer = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *combo = fd->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(combo);
            types.clear();
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
            if (accept) {
                fd->selectFile(chosen);
                QMetaObject::invokeMethod(fd, "accept");
            } else {
                fd->reject();
            }
        });
    };
    answer(true);
    QVERIFY(dialog.ShowSave());
    QCOMPARE(types, QStringList{QStringLiteral("Javaソースファイル(*.java)")});
    QCOMPARE(dialog.FileName, chosen);
    // The chosen path names an existing file before the open dialog shows. Rejecting that dialog
    // then leaves FileName as the save dialog set it.
    writeBytes(chosen, "x");
    answer(false);
    QVERIFY(!dialog.ShowOpen());
    QCOMPARE(types, QStringList{QStringLiteral("Javaソースファイル(*.java)")});
    QCOMPARE(dialog.FileName, chosen);
}

// A twip is 1/1440 inch, so pixels are twips × dpi / 1440, rounded: 6624 × 96 / 1440 = 441.6,
// which gives 442, and 15 twips at 96 dpi is exactly 1 pixel.
void TstPlatform::twips()
{
    QCOMPARE(twipsToPixels(1440, 96), 96);
    QCOMPARE(twipsToPixels(15, 96), 1);
    QCOMPARE(twipsToPixels(6624, 96), 442);
    QCOMPARE(twipsToPixels(1440, 144), 144);
    QCOMPARE(pixelsToTwips(96, 96), 1440.0);
}

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
