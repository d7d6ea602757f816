/*
 * Qt Test cases for the Java build tools' windows, driven through an Editor built in a temporary
 * folder. The javac and viewer actions open a file dialog and store the chosen file's folder. The
 * fsize action creates or refills one Form4 window and shows it modeless with no parent. Form4's
 * button hands its two boxes to dandan, which stores aph and apw or keeps the window open after an
 * overflow message. The window is also shown to outlive the Editor that opened it.
 */
#include "fakes/compilesupport.h"

using namespace ruko;
using namespace ruko::test;

class TstCompileTools : public QObject
{
    Q_OBJECT
private slots:
    void toolDialogs_data();
    void toolDialogs();
    void form4Layout();
    void fsizeFillsAndRaises();
    void dandan_data();
    void dandan();
    void dandanTakesInputMethodText();
    void form4OutlivesTheMainWindow();
};

void TstCompileTools::toolDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("filter");
    // Each row names the action under test and the filter string its open dialog must receive
    // verbatim.
    QTest::newRow("javac") << "javac"
                           << "javac|javac";
    QTest::newRow("viewer") << "viewer"
                            << "appletviewer|appletviewer";
}

void TstCompileTools::toolDialogs()
{
    QFETCH(QString, entry);
    QFETCH(QString, filter);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    const bool javac = entry == "javac";
    // These lambdas read the folder and flag that belong to the tool under test, so one test body
    // serves both rows.
    auto folder = [&] { return javac ? e.st().jdir : e.st().vdir; };
    auto flag = [&] { return javac ? e.st().jset : e.st().vset; };
    // Both tools' flags and folders are cleared, and fname is set to a marker, so each later
    // change is attributable to this action.
    e.st().jset = e.st().vset = 0;
    e.st().jdir = e.st().vdir = QString();
    e.st().fname = QStringLiteral("before");
    QAction *act = e.form->action(entry);
    QVERIFY(act->isEnabled());

    // A nullopt answer is the user cancelling. The dialog is asked to report cancel as an error,
    // and nothing may change.
    e.dialogs.fileAnswers = {std::nullopt};
    act->trigger();
    QCOMPARE(e.dialogs.shown.size(), 1);
    QCOMPARE(e.dialogs.shown[0].kind, QStringLiteral("open"));
    QCOMPARE(e.dialogs.shown[0].filter, filter);
    QVERIFY(e.dialogs.shown[0].cancelError);
    QCOMPARE(flag(), quint8(0));
    QVERIFY(folder().isEmpty());
    QCOMPARE(e.st().fname, QStringLiteral("before"));

    // The folder of whatever file was chosen.
    const QString chosen =
        QStringLiteral("/opt/jdk-1.8.0/bin/") + (javac ? "javac" : "appletviewer");
    // The stored folder is the chosen file's parent; the flag becomes 1 and fname records the full
    // path.
    e.dialogs.fileAnswers = {chosen};
    act->trigger();
    QCOMPARE(folder(), QStringLiteral("/opt/jdk-1.8.0/bin"));
    QCOMPARE(flag(), quint8(1));
    QCOMPARE(e.st().fname, chosen);
    // Any file is accepted, not only javac or appletviewer: "/j/x" stores "/j" and shows no
    // message.
    e.dialogs.fileAnswers = {QStringLiteral("/j/x")};
    act->trigger();
    QCOMPARE(folder(), QStringLiteral("/j"));
    QCOMPARE(e.msg.shown.size(), 0);
    // Only the tool under test was ever set, so exactly one of the two flags is 1.
    QCOMPARE(e.st().jset + e.st().vset, 1); // the other tool is left alone
}

void TstCompileTools::form4Layout()
{
    Form4 f;
    QCOMPARE(f.windowTitle(), QStringLiteral("アプレットサイズの変更"));
    QVERIFY(!f.parentWidget());
    QVERIFY(f.isWindow());
    // Minimum and maximum sizes are equal and fixed in twips converted to pixels, so the window
    // cannot be resized.
    QCOMPARE(f.minimumSize(), QSize(twipsToPixels(2364), twipsToPixels(1248)));
    QCOMPARE(f.maximumSize(), f.minimumSize());
    const Qt::WindowFlags flags = f.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!f.windowIcon().isNull());
    // Turns a rectangle given in twips into pixels, the way every control's geometry is checked
    // below.
    auto twipsRect = [](int l, int t, int w, int h) {
        return QRect(twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h));
    };
    QCOMPARE(f.Label1(0)->text(), QStringLiteral("Height"));
    QCOMPARE(f.Label1(0)->geometry(), twipsRect(120, 120, 732, 252));
    QCOMPARE(f.Text2()->geometry(), twipsRect(840, 120, 1452, 300));
    QCOMPARE(f.Label1(1)->text(), QStringLiteral("Width"));
    QCOMPARE(f.Label1(1)->geometry(), twipsRect(120, 480, 732, 252));
    QCOMPARE(f.Text3()->geometry(), twipsRect(840, 480, 1452, 300));
    // The button caption holds two ideographic spaces (U+3000) between its characters.
    QCOMPARE(f.Command1()->text(), QStringLiteral("変\u3000\u3000更"));
    QCOMPARE(f.Command1()->geometry(), twipsRect(120, 840, 2172, 372));
    for (QWidget *w : std::initializer_list<QWidget *>{f.Label1(0), f.Text2(), f.Label1(1),
                                                       f.Text3(), f.Command1()}) {
        QCOMPARE(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(w->font().pointSizeF(), 10.2);
    }
    // Neither default nor auto-default, so Enter in a text box cannot click the button.
    QVERIFY(!f.Command1()->isDefault());
    QVERIFY(!f.Command1()->autoDefault());

    // Enter and Esc in a box do not press the button.
    QSignalSpy clicked(f.Command1(), &QPushButton::clicked);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.Text2()->setFocus();
    QTest::keyClick(f.Text2(), Qt::Key_Return);
    // The keypad Enter and Esc are sent straight to the boxes, whether or not they have focus.
    QTest::keyClick(f.Text3(), Qt::Key_Enter);
    QTest::keyClick(f.Text2(), Qt::Key_Escape);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(f.isVisible());
}

void TstCompileTools::fsizeFillsAndRaises()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    // Stored values, including a negative one, are shown unchanged as text.
    e.st().aph = 200;
    e.st().apw = -20;
    // No Form4 exists until fsize is first triggered.
    QVERIFY(!e.form->javaBuild().form4());
    e.form->show();
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    QCOMPARE(f->windowModality(), Qt::NonModal);
    // With no parent, closing or deleting the main window does not take Form4 with it (see
    // form4OutlivesTheMainWindow).
    QVERIFY(!f->parentWidget()); // no owner
    QCOMPARE(f->Text2()->text(), QStringLiteral("200"));
    QCOMPARE(f->Text3()->text(), QStringLiteral("-20"));
    // The cursor is put at the start of the height box.
    QCOMPARE(f->Text2()->cursorPosition(), 0);
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTRY_COMPARE(QApplication::focusWidget(), f->Text2());

    // The main window stays usable, and a second call refills the same window.
    e.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    // The edit and the focus moved to Text3 are both overwritten by the second trigger.
    f->Text2()->setText(QStringLiteral("999"));
    f->Text3()->setFocus();
    e.st().apw = 42;
    e.form->action(QStringLiteral("fsize"))->trigger();
    // The second trigger reuses the same object and refills both boxes from the stored values.
    QCOMPARE(e.form->javaBuild().form4(), f.data());
    QCOMPARE(f->Text2()->text(), QStringLiteral("200"));
    QCOMPARE(f->Text3()->text(), QStringLiteral("42"));
    QTRY_VERIFY(f->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), f->Text2());

    // The close box changes nothing and unloads it.
    f->Text2()->setText(QStringLiteral("1"));
    f->close();
    QTRY_VERIFY(f.isNull());
    QCOMPARE(e.st().aph, qint16(200));
    // A later trigger builds a new Form4, filled from the unchanged stored height.
    e.form->action(QStringLiteral("fsize"))->trigger();
    QVERIFY(e.form->javaBuild().form4());
    QCOMPARE(e.form->javaBuild().form4()->Text2()->text(), QStringLiteral("200"));
    // Deleted here because no parent owns it.
    delete e.form->javaBuild().form4();
}

void TstCompileTools::dandan_data()
{
    // Height goes to aph and width to apw; both must fit qint16, from -32768 to 32767.
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("aph"); // expected; unchanged on overflow
    QTest::addColumn<int>("apw");
    QTest::addColumn<QString>("overflow"); // the box the message names
    QTest::newRow("plain") << "200"
                           << "300" << 200 << 300 << "";
    // Halves round to even: 150.5 gives 150 and 151.5 gives 152.
    QTest::newRow("halves to even") << "150.5"
                                    << "151.5" << 150 << 152 << "";
    // A leading number is taken and the rest ignored: "12px" gives 12, while an empty box or
    // letters give 0.
    QTest::newRow("12px, empty") << "12px"
                                 << "" << 12 << 0 << "";
    QTest::newRow("spaces, letters") << "  150"
                                     << "abc" << 150 << 0 << "";
    // An ASCII exponent is read: "1e3" gives 1000.
    QTest::newRow("negative, exponent") << "-20"
                                        << "1e3" << -20 << 1000 << "";
    // -32768.4 rounds to -32768, which fits, but 32767.5 rounds to 32768, which does not, so Width
    // is named.
    QTest::newRow("half rounds out of range") << "-32768.4"
                                              << "32767.5" << 0 << 0 << "Width";
    QTest::newRow("height too big") << "40000"
                                    << "300" << 0 << 0 << "Height";
    QTest::newRow("width too small") << "200"
                                     << "-32769" << 0 << 0 << "Width";
    QTest::newRow("limits") << "32767"
                            << "-32768" << 32767 << -32768 << "";
    // As an input method in Japanese mode types them.
    QTest::newRow("full-width digits") << "２００"
                                       << "２0０" << 200 << 200 << "";
    QTest::newRow("full-width signs") << "－２０"
                                      << "＋１５" << -20 << 15 << "";
    QTest::newRow("full-width spaces, point, halves") << "\u3000\u3000１５０．５"
                                                      << " \u3000１５１．５" << 150 << 152 << "";
    // A full-width E is not an exponent: "１Ｅ３" stops after the 1. The units after "２００" are
    // dropped as in ASCII.
    QTest::newRow("full-width exponent, units") << "１Ｅ３"
                                                << "２００ｐｘ" << 1 << 200 << "";
    // The prolonged sound mark ー is not read as a minus: leading, it gives 0; trailing, it is
    // ignored.
    QTest::newRow("prolonged mark is no minus") << "ー２０"
                                                << "２０ー" << 0 << 20 << "";
    QTest::newRow("full-width out of range") << "４００００"
                                             << "300" << 0 << 0 << "Height";
}

void TstCompileTools::dandan()
{
    QFETCH(QString, height);
    QFETCH(QString, width);
    QFETCH(int, aph);
    QFETCH(int, apw);
    QFETCH(QString, overflow);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    // Marker values that no row expects, so an unchanged store is easy to detect.
    e.st().aph = 11;
    e.st().apw = 7;
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    f->Text2()->setText(height);
    f->Text3()->setText(width);

    QTest::mouseClick(f->Command1(), Qt::LeftButton);
    // After an overflow, neither value is stored, not even the one that fit.
    QCOMPARE(e.st().aph, qint16(overflow.isEmpty() ? aph : 11));
    QCOMPARE(e.st().apw, qint16(overflow.isEmpty() ? apw : 7));
    if (overflow.isEmpty()) {
        QVERIFY(e.msg.shown.isEmpty());
        QTRY_VERIFY(f.isNull()); // unloaded
        return;
    }
    QCOMPARE(e.msg.shown.size(), 1);
    // The message begins with the name of the box that overflowed, followed by a space.
    QVERIFY(e.msg.shown[0].text.startsWith(overflow + " "));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QVERIFY(f && f->isVisible()); // kept open to be mended
    // Mended, it stores both.
    (overflow == "Height" ? f->Text2() : f->Text3())->setText(QStringLiteral("5"));
    e.form->dandan();
    QCOMPARE(e.msg.shown.size(), 1);
    QTRY_VERIFY(f.isNull());
    // Both values are now stored in one call, with no further message.
    QVERIFY(e.st().aph != 11 && e.st().apw != 7);
}

void TstCompileTools::dandanTakesInputMethodText()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e.form->javaBuild().form4();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f));
    f->Text3()->setFocus();
    f->Text3()->clear();
    // Preedit text is not yet part of the box; only the committed string "400" is.
    QInputMethodEvent preedit(QStringLiteral("４００"), {});
    QApplication::sendEvent(f->Text3(), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("400"));
    QApplication::sendEvent(f->Text3(), &commit);
    QCOMPARE(f->Text3()->text(), QStringLiteral("400"));
    e.form->dandan();
    // The committed ASCII text is what dandan stores.
    QCOMPARE(e.st().apw, qint16(400));
}

void TstCompileTools::form4OutlivesTheMainWindow()
{
    QTemporaryDir dir;
    auto e = std::make_unique<Editor>(dir.filePath("ruko"));
    e->form->action(QStringLiteral("fsize"))->trigger();
    QPointer<Form4> f = e->form->javaBuild().form4();
    // Destroying the Editor does not destroy Form4, because Form4 has no parent.
    e.reset();
    QVERIFY(f && f->isVisible());
    // With no main window left to take the size, the button closes it.
    QTest::mouseClick(f->Command1(), Qt::LeftButton);
    QTRY_VERIFY(f.isNull());
}

QTEST_MAIN(TstCompileTools)
#include "tst_compile_tools.moc"
