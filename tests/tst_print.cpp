/*
 * Tests the print, font and colour commands against scripted dialogs, a printer fake that records
 * each call as a line of text, and the real Qt dialogs and PDF printer. printdoc takes a
 * CommonDialog, a text box and a printer surface: it shows the printer dialog, then sends a fixed
 * five-call preamble, one Tab(6) call per line and EndDoc, or KillDoc after a failing call. Window
 * fixtures share m_dir as their settings directory, so state saved by one window is read back by
 * the next one built on that directory. The PDF tests use the pdffonts and pdftotext tools to
 * check the fonts, the text and the word positions in the output.
 */
#include "app/application.h"
#include "editor/appearance.h"
#include "editor/printing.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeprinter.h"
#include "fakes/faketextbox.h"
#include "fakes/support.h"
#include "platform/qtdialogs.h"
#include "platform/qtprintersurface.h"
#include "platform/qttextbox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// Calls printdoc sends before the first line, matching the font set in printdocLines. Underline is
// set there but never sent, and strikethru is never sent either.
const QStringList kHead = {"FontName DejaVu Serif", "FontBold 1", "FontItalic 0", "FontSize 13.2",
                           "Print \\r\\r\\r"};

// Runs a tool and returns its standard output. A timeout or a nonzero exit gives a "<program
// failed>" string instead, so the later contains checks fail and print that string.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void printdocLines_data();
    void printdocLines();
    void printerCancelPrintsNothing();
    void failureGivesUpTheDocument_data();
    void failureGivesUpTheDocument();
    void largeTextPrintsInOnePass();
    void printsToPdf();
    void interruptedPdfIsNotWritten_data();
    void interruptedPdfIsNotWritten();
    void fontConfirmedUnchangedKeepsTheFont();
    void fontPickedAppliesAllSix();
    void colourAppliesToOneRole_data();
    void colourAppliesToOneRole();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void appearanceSurvivesARestart();
    void qtFontDialogConfirmedUnchanged_data();
    void qtFontDialogConfirmedUnchanged();
    void qtFontDialogPicks();
    void qtPrintDialogPrintsToPdf();

private:
    // Settings directory shared by every Window built on m_dir across the tests.
    QTemporaryDir m_dir;
};

// Must run before any Window or dialog is created.
void TstPrint::initTestCase()
{
    // Japanese dialogs and the substitutes for the Windows font names, as in the program.
    setUpApplication(*qApp);
}

// Lines split at CR. A single LF right after a CR is dropped, and any other LF or TAB stays in the
// line, shown escaped as \n or \t by the fake. Empty text, or text ending in CR, still gives one
// final empty line.
void TstPrint::printdocLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{"Tab(6) "};
    QTest::newRow("no CR") << "int x;" << QStringList{"Tab(6) int x;"};
    QTest::newRow("ends in CR LF") << "a\r\nb\r\n"
                                   << QStringList{"Tab(6) a", "Tab(6) b", "Tab(6) "};
    QTest::newRow("3 breaks, 4 lines")
        << "a\r\nbb\r\n\r\nc" << QStringList{"Tab(6) a", "Tab(6) bb", "Tab(6) ", "Tab(6) c"};
    QTest::newRow("lone CR keeps the next char")
        << "ab\rcd" << QStringList{"Tab(6) ab", "Tab(6) cd"};
    // The first CR ends "a" and keeps the second CR, because it is not an LF; the second CR and
    // its LF then end an empty line.
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"Tab(6) a", "Tab(6) ", "Tab(6) b"};
    // Only the first LF after the CR is consumed, so the second LF begins the next line.
    QTest::newRow("CR LF LF") << "a\r\n\nb" << QStringList{"Tab(6) a", "Tab(6) \\nb"};
    QTest::newRow("CR last") << "ab\r" << QStringList{"Tab(6) ab", "Tab(6) "};
    QTest::newRow("lone LF") << "a\nb\r\nc" << QStringList{"Tab(6) a\\nb", "Tab(6) c"};
    QTest::newRow("TABs") << "{\r\n\tint x;\t// x\r\n}"
                          << QStringList{"Tab(6) {", "Tab(6) \\tint x;\\t// x", "Tab(6) }"};
}

void TstPrint::printdocLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    FakeTextBox text1;
    text1.setText(text);
    text1.setFontName(QStringLiteral("DejaVu Serif"));
    text1.setFontBold(true);
    text1.setFontSize(13.2f);
    text1.setFontUnderline(true);
    ScriptedDialogs dialogs;
    // One answer, true, accepts the printer dialog.
    dialogs.plainAnswers = {true};
    CommonDialog dialog(&dialogs);
    FakePrinterSurface printer;

    printdoc(dialog, text1, printer);

    QCOMPARE(printer.calls, kHead + lines + QStringList{"EndDoc"});
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.at(0).kind, QStringLiteral("printer"));
    // The dialog is shown with Flags 256 and CancelError set, and both values stay on the
    // CommonDialog afterwards. Printing never changes the text.
    QCOMPARE(dialogs.shown.at(0).flags, 256);
    QVERIFY(dialogs.shown.at(0).cancelError);
    QCOMPARE(dialog.Flags, 256);
    QVERIFY(dialog.CancelError);
    QCOMPARE(text1.text(), text);
}

void TstPrint::printerCancelPrintsNothing()
{
    Window w(m_dir.path());
    w.form->text1().setText(QStringLiteral("a\r\nb"));
    // kTrue is set here only to prove the flag is left untouched, and Flags starts at 3 to prove
    // printing replaces it with 256.
    w.form->state().dirty = kTrue;
    w.form->commonDialog1().Flags = 3;
    // A false answer cancels the printer dialog: nothing reaches the printer, no message box
    // appears, and the text and the dirty flag are unchanged.
    w.dialogs.plainAnswers = {false};
    w.form->action(QStringLiteral("fprin"))->trigger();
    QVERIFY(w.printer.calls.isEmpty());
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown.at(0).flags, 256);
    QCOMPARE(w.form->commonDialog1().Flags, 256);
    QVERIFY(w.form->commonDialog1().CancelError);
    QVERIFY(w.msg.shown.isEmpty());
    QCOMPARE(w.form->text1().text(), QStringLiteral("a\r\nb"));
    QCOMPARE(w.form->state().dirty, kTrue);
    // Puts back the dirty flag this test set to kTrue.
    w.form->state().dirty = kFalse;
}

// failAt is the index of the failing call in the recorded list: 0 to 3 are the font calls, 4 is
// the Print call, 5 to 7 are the lines "a", "b" and "c", and 8 is EndDoc.
void TstPrint::failureGivesUpTheDocument_data()
{
    QTest::addColumn<int>("failAt");
    QTest::newRow("font name") << 0;
    QTest::newRow("font size") << 3;
    QTest::newRow("top item") << 4;
    QTest::newRow("second line") << 6;
    QTest::newRow("last line") << 7;
    QTest::newRow("end of document") << 8;
}

void TstPrint::failureGivesUpTheDocument()
{
    QFETCH(int, failAt);
    FakeTextBox text1;
    text1.setText(QStringLiteral("a\r\nb\r\nc"));
    ScriptedDialogs dialogs;
    dialogs.plainAnswers = {true};
    CommonDialog dialog(&dialogs);
    FakePrinterSurface printer;
    printer.failAt = failAt;

    printdoc(dialog, text1, printer);

    // Nothing more is sent after the failing call, and the document is given up.
    QCOMPARE(printer.calls.size(), failAt + 2);
    QCOMPARE(printer.calls.last(), QStringLiteral("KillDoc"));
    // Only when EndDoc itself fails (index 8) does it appear, followed by KillDoc.
    QCOMPARE(printer.calls.count(QStringLiteral("EndDoc")), failAt == 8 ? 1 : 0);
}

void TstPrint::largeTextPrintsInOnePass()
{
    // 10 MB: many short lines, then one line of 4 MB.
    const QString shortLine = QStringLiteral("\tint value = 42; // x\r\n");
    // shortLine is 23 characters, so lineCount is 6,000,000 / 23 = 260,869 lines, about 6 MB.
    const qsizetype lineCount = 6'000'000 / shortLine.size();
    QString text = shortLine.repeated(lineCount);
    text += QString(4'000'000, QLatin1Char('x'));
    FakeTextBox text1;
    text1.setText(text);
    ScriptedDialogs dialogs;
    dialogs.plainAnswers = {true};
    CommonDialog dialog(&dialogs);
    FakePrinterSurface printer;

    // Each line is sent once, the long one whole.
    printdoc(dialog, text1, printer);
    // Five preamble calls, lineCount short lines, the long line and EndDoc. Index 5 is the first
    // line, and index 5 + lineCount is the 4,000,000-character line, sent in one call.
    QCOMPARE(printer.calls.size(), 5 + lineCount + 2);
    QCOMPARE(printer.calls.at(5), QStringLiteral("Tab(6) \\tint value = 42; // x"));
    QCOMPARE(printer.calls.at(5 + lineCount), QStringLiteral("Tab(6) ") + QString(4'000'000, 'x'));
    QCOMPARE(printer.calls.last(), QStringLiteral("EndDoc"));
}

void TstPrint::printsToPdf()
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    // A real A4 PDF printer, checked afterwards with the poppler tools.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));

    Window w(m_dir.path());
    qreal tabColumns = 0;
    // The surface gets the printer from the first lambda and the tab width in columns from the
    // second. The second lambda also stores that width in tabColumns, which the indent check uses
    // later.
    QtPrinterSurface surface([&] { return &printer; },
                             [&] {
                                 tabColumns = editorTabColumns(*w.form->text1Box().widget());
                                 return tabColumns;
                             });
    // The recording fake forwards each call to the real surface, so the call list and the PDF both
    // come from one printdoc run.
    w.printer.forward = &surface;
    QStringList lines = {QStringLiteral("class Hello {"), QStringLiteral("\tint x;"),
                         QStringLiteral("}")};
    // 83 lines in all: three code lines, then line001 to line080, zero-padded to three digits so
    // each word is unique.
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("line%1").arg(i, 3, 10, QLatin1Char('0'));
    TextBox &t = w.form->text1();
    t.setText(lines.join(QStringLiteral("\r\n")));
    t.setFontName(QStringLiteral("DejaVu Serif"));
    t.setFontBold(true);
    t.setFontItalic(true);
    t.setFontSize(12);
    w.form->state().dirty = kFalse;
    w.dialogs.plainAnswers = {true};

    QVERIFY(w.form->action(QStringLiteral("rint"))->isEnabled());
    // Toolbar button 8 prints; the EndDoc check below shows that the document completed.
    w.form->Toolbar1_ButtonClick(8);

    QCOMPARE(w.printer.calls.last(), QStringLiteral("EndDoc"));
    QVERIFY(QFileInfo::exists(pdf));
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    // The PDF must embed the bold italic face of the chosen family.
    QVERIFY2(fonts.contains(QStringLiteral("DejaVuSerif-BoldItalic")), qPrintable(fonts));

    // The lines, and the page break between line051 and line052 (what fits on A4).
    const QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so at least two pieces means at least two pages.
    QVERIFY2(pages.size() >= 2, qPrintable(pages.join("<FF>")));
    const QStringList first = pages.at(0).split(QLatin1Char('\n'));
    QVERIFY2(first.size() > 4, qPrintable(pages.at(0)));
    QCOMPARE(first.at(0), QStringLiteral("class Hello {"));
    // Under -layout, the TAB becomes a run of at least four spaces.
    QVERIFY2(first.at(1).contains(QRegularExpression(QStringLiteral("^ {4,}int x;$"))),
             qPrintable(first.at(1)));
    QCOMPARE(first.mid(2, 2), (QStringList{"}", "line001"}));
    QVERIFY(pages.at(1).contains(QStringLiteral("line080")));
    QVERIFY(!pages.at(0).contains(QStringLiteral("line080")));

    // Where the words stand, in points from the page's corner: -layout strips the blank
    // space above and beside the text, so the top lines and the indent are read from -bbox.
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    struct Word
    {
        int page;
        qreal x, y;
    };
    QHash<QString, Word> words;
    int page = 0;
    // Each "<page " match starts a new page, so page numbers count from 1. The other alternative
    // captures xMin, yMin and the word text.
    static const QRegularExpression item(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = item.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page "))
            ++page;
        else
            words.insert(m.captured(3), {page, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    QVERIFY2(words.contains("class") && words.contains("int") && words.contains("line051") &&
                 words.contains("line052"),
             qPrintable(boxes.left(2000)));

    // Printer device units per inch converted to points, to compare with the -bbox coordinates,
    // which are in points.
    const qreal toPoints = 72.0 / printer.resolution();
    QFont font;
    font.setFamily(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setItalic(true);
    font.setPointSizeF(12);
    const QFontMetricsF metrics(font, &printer);
    const qreal lineHeight = metrics.lineSpacing() * toPoints;
    // One column is the advance of '0' in the printed font.
    const qreal column = metrics.horizontalAdvance(QLatin1Char('0')) * toPoints;
    // Printable area of the page in points; its top and left are where printing starts.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    // Four blank lines above the first, which starts at column 6; the TAB goes one stop on.
    QCOMPARE(words["class"].page, 1);
    QVERIFY2(qAbs(words["class"].y - (area.top() + 4 * lineHeight)) < lineHeight / 2,
             qPrintable(
                 QStringLiteral("%1 %2 %3").arg(words["class"].y).arg(area.top()).arg(lineHeight)));
    // Column 6 counted from 1 lies five column widths inside the left edge of the printable area.
    QVERIFY2(
        qAbs(words["class"].x - (area.left() + 5 * column)) < column / 2,
        qPrintable(QStringLiteral("%1 %2 %3").arg(words["class"].x).arg(area.left()).arg(column)));
    QVERIFY(tabColumns > 1);
    // The TAB moves "int" one tab stop, tabColumns columns, past where "class" starts.
    QVERIFY(qAbs(words["int"].x - (words["class"].x + tabColumns * column)) < column / 2);
    QCOMPARE(words["line001"].x, words["class"].x);
    // The second page starts at its top, with no blank lines.
    QCOMPARE(words["line051"].page, 1);
    QCOMPARE(words["line052"].page, 2);
    QVERIFY(qAbs(words["line052"].y - area.top()) < lineHeight / 2);
    // The top of line051 plus two line heights passes the bottom margin, so line052 would not have
    // fitted on page 1.
    QVERIFY(words["line051"].y + 2 * lineHeight > area.bottom());
}

void TstPrint::interruptedPdfIsNotWritten_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QString>("file");
    // The first row makes the recording fake fail at the second line. The second row uses no
    // scripted failure (-1) and instead aims the output into a directory that does not exist.
    QTest::newRow("fails at a line") << 6 << "out.pdf";
    QTest::newRow("output cannot be written") << -1 << "missing/out.pdf";
}

void TstPrint::interruptedPdfIsNotWritten()
{
    QFETCH(int, failAt);
    QFETCH(QString, file);
    QTemporaryDir out;
    const QString pdf = out.filePath(file);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    Window w(m_dir.path());
    // The tab width is fixed at 8 columns here, because the layout is not checked.
    QtPrinterSurface surface([&] { return &printer; }, [] { return 8.0; });
    w.printer.forward = &surface;
    w.printer.failAt = failAt;
    w.form->text1().setText(QStringLiteral("a\r\nb\r\nc"));
    w.form->state().dirty = kFalse;
    w.dialogs.plainAnswers = {true};
    w.form->action(QStringLiteral("fprin"))->trigger();
    QCOMPARE(w.printer.calls.last(), QStringLiteral("KillDoc"));
    QVERIFY(!QFileInfo::exists(pdf));
    // Either way the document ends in KillDoc, and no PDF, partial file or stray file remains in
    // the output directory. No message box is shown.
    QVERIFY(QDir(out.path()).isEmpty());
    QVERIFY(w.msg.shown.isEmpty());
}

void TstPrint::fontConfirmedUnchangedKeepsTheFont()
{
    Window w(m_dir.path());
    TextBox &t = w.form->text1();
    t.setFontName(QStringLiteral("DejaVu Sans"));
    t.setFontSize(13.2f);
    t.setFontBold(true);
    t.setFontItalic(false);
    t.setFontUnderline(true);
    // Flags starts at 256, left by the print command, to show that the font command replaces it
    // with 3 for the font dialog.
    w.form->commonDialog1().Flags = 256;
    // Accepting without a pick confirms the current font. Every font property, including
    // underline, comes back unchanged, and the dirty flag stays kFalse.
    w.dialogs.plainAnswers = {true};
    w.form->action(QStringLiteral("ffont"))->trigger();
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("font"));
    QCOMPARE(w.dialogs.shown.at(0).flags, 3);
    QCOMPARE(w.form->commonDialog1().Flags, 3);
    QCOMPARE(t.fontName(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(t.fontSize(), 13.2f);
    QVERIFY(t.fontBold());
    QVERIFY(!t.fontItalic());
    QVERIFY(!t.fontStrikethru());
    QVERIFY(t.fontUnderline());
    QCOMPARE(w.form->state().dirty, kFalse);
}

void TstPrint::fontPickedAppliesAllSix()
{
    Window w(m_dir.path());
    TextBox &t = w.form->text1();
    t.setText(QStringLiteral("abc"));
    w.form->state().dirty = kFalse;
    const qint32 fore = t.foreColor();
    w.dialogs.plainAnswers = {true};
    // The pick callback edits the CommonDialog while the scripted dialog is open, as a user choice
    // would. All six font properties must reach the text box, while the text colour, the text and
    // the dirty flag stay as they were.
    w.dialogs.pick = [](CommonDialog &d) {
        d.FontName = QStringLiteral("DejaVu Serif");
        d.FontSize = 14;
        d.FontBold = true;
        d.FontItalic = true;
        d.FontStrikethru = true;
        d.FontUnderline = true;
    };
    w.form->action(QStringLiteral("ffont"))->trigger();
    QCOMPARE(t.fontName(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(t.fontSize(), 14.0f);
    QVERIFY(t.fontBold());
    QVERIFY(t.fontItalic());
    QVERIFY(t.fontStrikethru());
    QVERIFY(t.fontUnderline());
    QCOMPARE(t.foreColor(), fore);
    QCOMPARE(t.text(), QStringLiteral("abc"));
    QCOMPARE(w.form->state().dirty, kFalse);
}

// "fcor" sets the text (fore) colour and "fcolo" sets the back colour; each leaves the other
// colour and the font alone.
void TstPrint::colourAppliesToOneRole_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("fore");
    QTest::newRow("fcor") << "fcor" << true;
    QTest::newRow("fcolo") << "fcolo" << false;
}

void TstPrint::colourAppliesToOneRole()
{
    QFETCH(QString, menu);
    QFETCH(bool, fore);
    Window w(m_dir.path());
    TextBox &t = w.form->text1();
    t.setForeColor(0x0000FF00);
    t.setBackColor(0x00FFFFFF);
    const QString fontBefore = t.fontName();
    CommonDialog &d = w.form->commonDialog1();
    d.Flags = 256;
    d.Color = 0x00123456;
    w.dialogs.plainAnswers = {true};
    w.dialogs.pick = [](CommonDialog &dlg) {
        // Color was set to 0x00123456 before the menu was triggered, so the dialog must start from
        // that value rather than from either of the box's colours.
        QCOMPARE(dlg.Color, 0x00123456); // opens with the colour chosen last
        dlg.Color = 0x00800000;
    };
    w.form->action(menu)->trigger();
    QCOMPARE(w.dialogs.shown.at(0).kind, QStringLiteral("color"));
    QCOMPARE(w.dialogs.shown.at(0).flags, 256);
    QCOMPARE(t.foreColor(), fore ? 0x00800000 : 0x0000FF00);
    QCOMPARE(t.backColor(), fore ? 0x00FFFFFF : 0x00800000);
    QCOMPARE(t.fontName(), fontBefore);
    QCOMPARE(w.form->state().dirty, kFalse);
}

void TstPrint::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("cancelError");
    // Six rows: each of the three menus, with CancelError both true and false.
    for (const char *menu : {"ffont", "fcor", "fcolo"})
        for (bool cancelError : {true, false})
            QTest::addRow("%s, CancelError %d", menu, cancelError)
                << QString::fromLatin1(menu) << cancelError;
}

void TstPrint::cancelChangesNothing()
{
    QFETCH(QString, menu);
    QFETCH(bool, cancelError);
    Window w(m_dir.path());
    TextBox &t = w.form->text1();
    t.setText(QStringLiteral("x"));
    t.setFontName(QStringLiteral("DejaVu Sans"));
    t.setFontSize(11);
    t.setFontItalic(true);
    t.setForeColor(0x0000FF00);
    t.setBackColor(0x00FFFFFF);
    w.form->state().dirty = kTrue;
    w.form->commonDialog1().CancelError = cancelError;
    w.form->commonDialog1().Color = 0;
    // A false answer cancels the dialog. With CancelError on or off, nothing changes: not the
    // font, the colours, the text or the dirty flag. CancelError itself is not changed and no
    // message box is shown.
    w.dialogs.plainAnswers = {false};
    w.form->action(menu)->trigger();
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(t.fontName(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(t.fontSize(), 11.0f);
    QVERIFY(t.fontItalic());
    QVERIFY(!t.fontBold());
    QCOMPARE(t.foreColor(), 0x0000FF00);
    QCOMPARE(t.backColor(), 0x00FFFFFF);
    QCOMPARE(t.text(), QStringLiteral("x"));
    QCOMPARE(w.form->state().dirty, kTrue);
    QCOMPARE(w.form->commonDialog1().CancelError, cancelError);
    QVERIFY(w.msg.shown.isEmpty());
    // Puts back the dirty flag this test set to kTrue.
    w.form->state().dirty = kFalse;
}

void TstPrint::appearanceSurvivesARestart()
{
    // A private settings directory, so this test's saved appearance does not affect the windows
    // built on m_dir.
    QTemporaryDir dir;
    {
        Window w(dir.path());
        // One true answer for each of the three dialogs. The first pick sets both the font and
        // Color, so "fcor" then applies 0x00FF00FF as the text colour.
        w.dialogs.plainAnswers = {true, true, true};
        w.dialogs.pick = [](CommonDialog &d) {
            d.FontName = QStringLiteral("DejaVu Serif");
            d.FontSize = 14;
            d.FontBold = true;
            d.FontItalic = true;
            d.FontStrikethru = true;
            d.Color = 0x00FF00FF;
        };
        w.form->action(QStringLiteral("ffont"))->trigger();
        w.form->action(QStringLiteral("fcor"))->trigger();
        // Replacing the pick before "fcolo" gives the back colour a different value from the text
        // colour.
        w.dialogs.pick = [](CommonDialog &d) { d.Color = 0x00800000; };
        w.form->action(QStringLiteral("fcolo"))->trigger();
        QCOMPARE(w.form->state().dirty, kFalse);
        w.form->show();
        // Closing the window is expected to write the appearance to dir. The dirty check above and
        // the empty message list show that changing the font does not mark the document as
        // changed.
        QVERIFY(w.form->close());
        QVERIFY(w.msg.shown.isEmpty()); // no save question on account of the font
    }
    // A second window on the same directory has to read back the saved font and colours.
    Window again(dir.path());
    const TextBox &t = again.form->text1();
    QCOMPARE(t.fontName(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(t.fontSize(), 14.0f);
    QVERIFY(t.fontBold());
    QVERIFY(t.fontItalic());
    QVERIFY(!t.fontStrikethru()); // not stored
    QCOMPARE(t.foreColor(), 0x00FF00FF);
    QCOMPARE(t.backColor(), 0x00800000);
}

void TstPrint::qtFontDialogConfirmedUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<float>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("DejaVu Sans 12") << "DejaVu Sans" << 12.0f << false << false;
    QTest::newRow("DejaVu Serif 13.2 bold italic") << "DejaVu Serif" << 13.2f << true << true;
    QTest::newRow("System 13.2") << "System" << 13.2f << false << false;
    // The names include ones that initTestCase maps to substitute fonts, and they must come back
    // as given, not as the substitute.
    QTest::newRow("MS Gothic 10.2 bold") << "ＭＳ ゴシック" << 10.2f << true << false;
}

void TstPrint::qtFontDialogConfirmedUnchanged()
{
    QFETCH(QString, name);
    QFETCH(float, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QtDialogBackend backend;
    CommonDialog dialog(&backend);
    dialog.FontName = name;
    dialog.FontSize = size;
    dialog.FontBold = bold;
    dialog.FontItalic = italic;
    dialog.FontUnderline = true;
    bool seen = false;
    QStringList effects; // what the dialog offers besides family, style and size
    // ShowFont blocks in the dialog's modal loop, so a 10 ms timer polls for the active
    // QFontDialog from inside that loop and accepts it.
    QTimer accept;
    connect(&accept, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QFontDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            // Only check boxes visible in the dialog count, so hidden effect options are ignored.
            for (const QCheckBox *box : d->findChildren<QCheckBox *>())
                if (box->isVisibleTo(d))
                    effects << box->text();
            d->accept();
        }
    });
    accept.start(10);
    QVERIFY(dialog.ShowFont());
    QVERIFY(seen);
    QCOMPARE(effects, QStringList());
    QCOMPARE(dialog.FontName, name);
    QCOMPARE(dialog.FontSize, size);
    QCOMPARE(dialog.FontBold, bold);
    QCOMPARE(dialog.FontItalic, italic);
    // Underline is not offered by the dialog, yet it survives the round trip; strikethru stays
    // false.
    QVERIFY(dialog.FontUnderline);
    QVERIFY(!dialog.FontStrikethru);
}

void TstPrint::qtFontDialogPicks()
{
    QtDialogBackend backend;
    CommonDialog dialog(&backend);
    dialog.FontName = QStringLiteral("System");
    dialog.FontSize = 13.2f;
    QTimer accept;
    connect(&accept, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QFontDialog *>(QApplication::activeModalWidget())) {
            QFont f(QStringLiteral("DejaVu Serif"), 14);
            // Bold is chosen through the style name, and FontBold must come out true from it.
            f.setStyleName(QStringLiteral("Bold"));
            d->setCurrentFont(f);
            d->accept();
        }
    });
    accept.start(10);
    QVERIFY(dialog.ShowFont());
    QCOMPARE(dialog.FontName, QStringLiteral("DejaVu Serif"));
    QCOMPARE(dialog.FontSize, 14.0f);
    QVERIFY(dialog.FontBold);
}

void TstPrint::qtPrintDialogPrintsToPdf()
{
    // Qt's own printer dialog and the surface that Form1 makes for it.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("qt.pdf"));
    ScriptedMsgBox msg;
    Form1Options options;
    options.msgBox = &msg;
    options.settingsDir = m_dir.path();
    Form1 form(options);
    // Form1 is built without the fake dialogs, so its CommonDialog must use the real Qt backend.
    // That backend's printer is redirected to a PDF file before printing.
    auto *backend = dynamic_cast<QtDialogBackend *>(form.commonDialog1().backend());
    QVERIFY(backend);
    backend->printer()->setOutputFormat(QPrinter::PdfFormat);
    backend->printer()->setOutputFileName(pdf);
    form.text1().setText(QStringLiteral("public class A {\r\n\tint x;\r\n}"));
    form.state().dirty = kFalse;
    bool seen = false;
    QTimer accept;
    // Accepts Qt's printer dialog from inside its modal loop, as in the font dialog tests.
    connect(&accept, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            d->accept();
        }
    });
    accept.start(10);
    form.action(QStringLiteral("fprin"))->trigger();
    QVERIFY(seen);
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The TAB must come out as indentation between the first and last lines.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("public class A \\{\n +int x;\n}"))),
             qPrintable(text));
    QVERIFY(msg.shown.isEmpty());
}

QTEST_MAIN(TstPrint)
#include "tst_print.moc"
