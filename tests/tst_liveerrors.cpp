// javac's errors as the text is typed, with a checker standing in for the warm
// compiler: when a check is asked, which answers count, and the waves, the panel and
// the moves between errors in the real text box.
#include "app/application.h"
#include "app/form1.h"
#include "app/liveerrors.h"
#include "app/statusbar1.h"
#include "editor/document.h"
#include "fakes/support.h"
#include "platform/codemarks.h"
#include "platform/qttextbox.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

using Finding = CompileService::Finding;

// Keeps what was asked, and answers when the test says so.
struct FakeChecker
{
    QList<CompileService::CheckRequest> requests;
    QList<CompileService::CheckAnswer> answers;
    LiveErrors::Checker checker()
    {
        return [this](const CompileService::CheckRequest &request,
                      CompileService::CheckAnswer answer) {
            requests.append(request);
            answers.append(std::move(answer));
        };
    }
};

Finding error(int start, int end, const QString &message, bool isError = true)
{
    Finding f;
    f.error = isError;
    f.start = start;
    f.end = end;
    f.message = message;
    return f;
}

void sendInputMethod(QWidget *box, const QString &preedit, const QString &commit = QString())
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QApplication::sendEvent(box, &e);
}

// A JDK folder as the editor looks at it: bin with java and javac.
QString makeJdk(const QString &home)
{
    QDir().mkpath(home + "/bin");
    for (const char *tool : {"/bin/java", "/bin/javac"}) {
        QFile f(home + tool);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return home;
}

const QString kSource = QStringLiteral("public class A {\r\n"
                                       "\tint x = \"a\";\r\n"
                                       "\tint y = \"b\";\r\n"
                                       "}\r\n");

// The main window checking through a fake, with a JDK chosen.
struct Checked
{
    Window w;
    FakeChecker fake;
    explicit Checked(const QTemporaryDir &dir) : w(dir.path())
    {
        w.form->liveErrors().setChecker(fake.checker());
        w.form->state().jset = 1;
        w.form->state().jdir = makeJdk(dir.filePath("jdk")) + "/bin";
    }
    QtTextBox &box() { return w.form->text1Box(); }
    QString panel() { return w.form->statusBar1()->panel(4)->text(); }
    QList<CodeMarks::Span> marks() { return box().codeMarks()->outsideMarks(); }
    QString marked(const CodeMarks::Span &span)
    {
        QTextCursor c(box().widget()->document());
        c.setPosition(span.start);
        c.setPosition(span.end, QTextCursor::KeepAnchor);
        return c.selectedText();
    }
    // Sets the text as an edit and answers its check with `findings`.
    bool answer(const QString &text, const QList<Finding> &findings)
    {
        w.form->text1().setText(text);
        const qsizetype asked = fake.requests.size();
        if (!QTest::qWaitFor([&] { return fake.requests.size() > asked; }, 30000))
            return false;
        fake.answers.last()(findings);
        return true;
    }
};

} // namespace

class TstLiveErrors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void answersForAChangedTextAreDropped();
    void compositionIsNoChangeUntilCommitted();
    void wavesStayOnTheirCharacters();
    void errorKeysMoveBetweenErrors();
    void aSpanOverLinesIsWavedOnJavacsLine();
    void notChecked_data();
    void notChecked();
    void checkedFileName_data();
    void checkedFileName();

private:
    QTemporaryDir m_dir;
};

void TstLiveErrors::answersForAChangedTextAreDropped()
{
    QString text = QStringLiteral("class A { int x = \"a\"; }");
    LiveErrors::Source source;
    source.length = [&] { return text.size(); };
    source.text = [&] { return text; };
    source.untouchedTemplate = [] { return false; };
    source.filePath = [] { return QStringLiteral("/work/A.java"); };
    source.jdkHome = [] { return QStringLiteral("/jdk"); };
    source.options = [](const QString &folder) { return QStringList{"-sourcepath", folder}; };
    FakeChecker fake;
    LiveErrors errors(source, fake.checker());
    QSignalSpy shown(&errors, &LiveErrors::errorsChanged);

    errors.textChanged();
    QVERIFY(errors.pausePending());
    QVERIFY(fake.requests.isEmpty()); // nothing before the pause
    errors.checkNow();
    QCOMPARE(fake.requests.size(), 1);
    QCOMPARE(fake.requests[0].home, QStringLiteral("/jdk"));
    QCOMPARE(fake.requests[0].fileName, QStringLiteral("A.java"));
    QCOMPARE(fake.requests[0].text, text);
    QCOMPARE(fake.requests[0].options, (QStringList{"-sourcepath", "/work"}));

    // Typed on while javac was busy: its answer is for another text.
    text += u' ';
    errors.textChanged();
    fake.answers[0](QList<Finding>{error(18, 21, "old")});
    QCOMPARE(shown.size(), 0);
    errors.checkNow();
    fake.answers[1](QList<Finding>{error(18, 21, "incompatible"), error(0, 5, "a warning", false)});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(errors.errors(), (QList<Finding>{error(18, 21, "incompatible")}));
    // Not checked (a newer check asked, the service busy): what is shown stays.
    errors.checkNow();
    fake.answers[2](std::nullopt);
    QCOMPARE(errors.errors().size(), 1);
    // An answer after the service went away is dropped, and nothing is shown.
    errors.checkNow();
    errors.serviceReadyChanged(false);
    QVERIFY(errors.errors().isEmpty());
    fake.answers[3](QList<Finding>{error(18, 21, "late")});
    QVERIFY(errors.errors().isEmpty());
    // Ready again: the text is checked at once.
    errors.serviceReadyChanged(true);
    QCOMPARE(fake.requests.size(), 5);
}

void TstLiveErrors::compositionIsNoChangeUntilCommitted()
{
    Checked c(m_dir);
    LiveErrors &errors = c.w.form->liveErrors();
    QVERIFY(c.answer(kSource, {}));
    QVERIFY(!errors.pausePending());
    QWidget *editor = c.box().widget();
    c.w.form->text1().setSelStart(16);
    sendInputMethod(editor, QStringLiteral("なまえ"));
    QVERIFY(!errors.pausePending());
    sendInputMethod(editor, QStringLiteral("名前"));
    QVERIFY(!errors.pausePending());
    sendInputMethod(editor, QString(), QStringLiteral("名前"));
    QVERIFY(errors.pausePending());
    QTRY_COMPARE_WITH_TIMEOUT(c.fake.requests.size(), 2, 30000);
    QVERIFY(c.fake.requests[1].text.startsWith(QStringLiteral("public class A {名前\r\n")));
    // A key typed is a change too.
    QTest::keyClick(editor, Qt::Key_Space);
    QVERIFY(errors.pausePending());
}

void TstLiveErrors::wavesStayOnTheirCharacters()
{
    Checked c(m_dir);
    c.w.form->resize(600, 400);
    c.w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.w.form.get()));
    const int a = int(kSource.indexOf(u"\"a\""));
    const int lineEnd = int(kSource.indexOf(u"\r\n"));
    QVERIFY(c.answer(kSource, {error(a, a + 3, "incompatible types"),
                               error(lineEnd, lineEnd, "';' expected"),
                               error(0, 6, "some warning", false)}));
    QCOMPARE(c.panel(), QStringLiteral("エラー 2 件"));
    QList<CodeMarks::Span> marks = c.marks();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(c.marked(marks[0]), QStringLiteral("\"a\""));
    QCOMPARE(marks[0].tip, QStringLiteral("incompatible types"));
    // A place without a span: the line's end.
    QCOMPARE(marks[1].start, 16);
    QCOMPARE(marks[1].end, 17);

    // Drawn where the characters are, with the message as the tooltip.
    QPlainTextEdit *editor = c.box().widget();
    auto waveOf = [&](const QString &tip) {
        QRect found;
        for (const CodeMarks::Shown &s : c.box().codeMarks()->shownMarks()) {
            if (s.tip == tip)
                found = found.united(s.rect);
        }
        return found;
    };
    auto caretX = [&](int pos) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(pos);
        return editor->cursorRect(cursor).center().x();
    };
    auto checkWave = [&](const CodeMarks::Span &span) {
        const QRect wave = waveOf(span.tip);
        QVERIFY(!wave.isEmpty());
        QVERIFY(qAbs(wave.left() - caretX(span.start)) <= 2);
        QVERIFY(qAbs(wave.right() - caretX(span.end)) <= 2);
        QCOMPARE(c.box().codeMarks()->tipAt(wave.center()), span.tip);
    };
    checkWave(marks[0]);
    QVERIFY(!waveOf("';' expected").isEmpty());
    QVERIFY(waveOf("some warning").isEmpty());

    // Typed before and right after the span: it stays on its characters.
    QTextCursor cursor(editor->document());
    cursor.setPosition(marks[0].start);
    cursor.insertText(QStringLiteral("  "));
    cursor.setPosition(marks[0].end + 2);
    cursor.insertText(QStringLiteral("+ 1"));
    marks = c.marks();
    QCOMPARE(c.marked(marks[0]), QStringLiteral("\"a\""));
    checkWave(marks[0]);
    // Right after a scroll too.
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("\t// line\r\n");
    cursor.setPosition(0);
    cursor.insertText(lines);
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
    QTextCursor at(editor->document());
    at.setPosition(c.marks()[0].start);
    editor->setTextCursor(at);
    editor->ensureCursorVisible();
    checkWave(c.marks()[0]);
    // Its characters gone, the wave goes; the panel counts until the next answer.
    at.setPosition(c.marks()[0].end, QTextCursor::KeepAnchor);
    at.removeSelectedText();
    QCOMPARE(c.marks().size(), 1);
    QCOMPARE(c.panel(), QStringLiteral("エラー 2 件"));
    // The check after the last edit answers.
    QTRY_VERIFY_WITH_TIMEOUT(!c.w.form->liveErrors().pausePending() &&
                                 c.fake.requests.last().text == c.w.form->text1().text(),
                             30000);
    c.fake.answers.last()(QList<Finding>{});
    QVERIFY(c.marks().isEmpty());
    QCOMPARE(c.panel(), QString());
}

void TstLiveErrors::errorKeysMoveBetweenErrors()
{
    Checked c(m_dir);
    const int a = int(kSource.indexOf(u"\"a\""));
    const int b = int(kSource.indexOf(u"\"b\""));
    QVERIFY(c.answer(kSource,
                     {error(b, b + 3, "second"), error(0, 6, "first"), error(a, a + 3, "middle")}));
    QCOMPARE(c.panel(), QStringLiteral("エラー 3 件"));
    QCOMPARE(c.w.form->action("editNextError")->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(c.w.form->action("editPreviousError")->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F8));
    QPlainTextEdit *editor = c.box().widget();
    auto go = [&](const char *action) {
        c.w.form->action(QString::fromLatin1(action))->trigger();
        // Nothing selected: a key typed next replaces nothing.
        return editor->textCursor().hasSelection() ? -1 : editor->textCursor().position();
    };
    const int first = 0, middle = a - 1, last = b - 2; // CR LF counts one in the widget
    QCOMPARE(go("editNextError"), middle);
    QCOMPARE(go("editNextError"), last);
    QCOMPARE(go("editNextError"), first); // wraps
    QCOMPARE(go("editPreviousError"), last);
    QCOMPARE(go("editPreviousError"), middle);
    // From inside an error, back to its start.
    QTextCursor inside = editor->textCursor();
    inside.setPosition(middle + 2);
    editor->setTextCursor(inside);
    QCOMPARE(go("editPreviousError"), middle);
    // A text put in whole (another file, the template) keeps none of the waves.
    c.w.form->text1().setText(kSource);
    QVERIFY(c.marks().isEmpty());
}

void TstLiveErrors::aSpanOverLinesIsWavedOnJavacsLine()
{
    Checked c(m_dir);
    // javac's span of "A is not abstract and does not override ...": the whole class,
    // its place the class's name.
    Finding whole = error(0, int(kSource.size()) - 2, "not abstract");
    whole.line = 1;
    whole.column = 14;
    Finding inner = error(18, int(kSource.indexOf(u"\r\n}")), "two lines");
    inner.line = 3;
    inner.column = 2;
    QVERIFY(c.answer(kSource, {whole, inner}));
    const QList<CodeMarks::Span> marks = c.marks();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(c.marked(marks[0]), QStringLiteral("A {"));
    QCOMPARE(c.marked(marks[1]), QStringLiteral("int y = \"b\";"));
}

void TstLiveErrors::notChecked_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("over 1 MB") << "big";
    QTest::newRow("over 1 MB in UTF-8, not in characters") << "japanese";
    QTest::newRow("a new text from the template") << "template";
    QTest::newRow("switched off") << "off";
    QTest::newRow("no JDK") << "nojdk";
}

void TstLiveErrors::notChecked()
{
    QFETCH(QString, what);
    Checked c(m_dir);
    QVERIFY(c.answer(kSource, {error(0, 6, "shown")}));
    QCOMPARE(c.marks().size(), 1);
    QAction *view = c.w.form->action("viewLiveErrors");
    QVERIFY(view->isCheckable() && view->isChecked());
    if (what == "big")
        c.w.form->text1().setText(kSource + QString(LiveErrors::kMaxCheckedLength, u'/'));
    else if (what == "japanese")
        c.w.form->text1().setText(kSource + "// " +
                                  QString(LiveErrors::kMaxCheckedLength / 3 + 1, u'あ'));
    else if (what == "template") {
        c.w.msg.answers = {MsgAnswer::No}; // the edited text is let go
        c.w.form->action("fnew")->trigger();
        QCOMPARE(c.w.form->text1().text(), newDocumentTemplate());
    } else if (what == "off")
        view->setChecked(false);
    else
        c.w.form->state().jset = 0;
    // At the end of the pause: nothing asked, nothing shown.
    const qsizetype asked = c.fake.requests.size();
    c.w.form->liveErrors().checkNow();
    QCOMPARE(c.fake.requests.size(), asked);
    QVERIFY(c.marks().isEmpty());
    QCOMPARE(c.panel(), QString());
    // Typing in a new text checks it; switched on again, the text is checked at once.
    if (what == "template") {
        QTest::keyClick(c.box().widget(), Qt::Key_A);
        QTRY_COMPARE_WITH_TIMEOUT(c.fake.requests.size(), asked + 1, 30000);
        QCOMPARE(c.fake.requests.last().fileName, QStringLiteral("a.java"));
    } else if (what == "off") {
        QTest::keyClick(c.box().widget(), Qt::Key_A);
        QVERIFY(!c.w.form->liveErrors().pausePending());
        view->setChecked(true);
        QCOMPARE(c.fake.requests.size(), asked + 1);
    }
}

void TstLiveErrors::checkedFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a file") << "/home/me/hello.java"
                            << "public class Hello {}"
                            << "hello.java";
    QTest::newRow("untitled") << ""
                              << "import java.applet.*;\r\npublic class Game extends Applet {}"
                              << "Game.java";
    QTest::newRow("a public class in a comment") << ""
                                                 << "// public class Old\r\n"
                                                    "class Helper {}\r\npublic final class New {}"
                                                 << "New.java";
    QTest::newRow("no public class") << ""
                                     << "class Helper {}"
                                     << "無題.java";
}

void TstLiveErrors::checkedFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LiveErrors::checkedFileName(path, text), expected);
}

QTEST_MAIN(TstLiveErrors)
#include "tst_liveerrors.moc"
