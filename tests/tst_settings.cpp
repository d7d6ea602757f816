/*
 * Checks the settings file from its bytes up to the running editor. The pure functions come first:
 * writeSettingsText turns values into CRLF lines, decodeSettingsBytes turns bytes into text plus a
 * list of undecodable lines, readSettingsText reads them back against a fallback, and
 * roundHalfEven and the placement helpers handle numbers and screens. SettingsStore is then driven
 * with a scripted message box, and finally whole Window objects are driven through actions,
 * scripted dialogs and close requests. Every test that touches disk makes its own temporary
 * folder, so no file passes from one test to the next. PATH is changed only for a moment and put
 * back afterwards.
 */
#include "app/form1.h"
#include "app/windowmeasures.h"
#include "compile/form4.h"
#include "compile/javabuild.h"
#include "core/numbers.h"
#include "fakes/support.h"
#include "fakes/tinydisk.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// Builds values in which a shifted record is easy to spot. Both flags are set, so both folder
// lines are written, and slot i gets "text<i>", "label<i>" and back-offset i. Checking slot 11
// afterwards therefore shows whether the reader stayed in step to the last record.
SettingsValues sample()
{
    SettingsValues v;
    v.jset = 1;
    v.jdir = QStringLiteral("C:\\jdk1.2\\bin");
    v.vset = 1;
    v.vdir = QStringLiteral("C:\\jdk1.2\\bin");
    v.aph = 200;
    v.apw = 300;
    v.width = 6624;
    v.height = 4968;
    v.top = 900;
    v.left = 3444;
    v.fontName = QStringLiteral("System");
    // 13.2 has no exact float, yet singleText writes it as " 13.2 ", so it still survives a round
    // trip.
    v.fontSize = 13.2f;
    v.foreColor = 65280;
    v.backColor = 16777215;
    for (int i = 0; i < kSnippetSlots; ++i) {
        v.bttext[i] = QStringLiteral("text%1").arg(i);
        v.btlabel[i] = QStringLiteral("label%1").arg(i);
        v.btback[i] = qint16(i);
    }
    return v;
}

// Records the order in which values were applied.
struct Recorder : SettingsTarget
{
    // Collects the names from both font-name records, in the order the reader delivers them.
    QStringList fontNames;
    QList<int> records;
    // Called once per record in file order, and returning true accepts every value. A full read of
    // the sample therefore yields 17 header records plus three per slot.
    bool applyRecord(SettingsRecord record, int, const SettingsValues &v) override
    {
        records << record;
        if (record == RecFontName1 || record == RecFontName2)
            fontNames << v.fontName;
        return true;
    }
};

QString replaceLine(const QString &text, int lineNo, const QString &with)
{
    // Lines are counted from 1. The written text ends in CRLF, so the split leaves an empty last
    // element, and join puts the final CRLF back unchanged.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines[lineNo - 1] = with;
    return lines.join(QStringLiteral("\r\n"));
}

// A fake JDK folder with the programs the first start looks for.
QString makeJdk(const QString &root, bool withViewer)
{
    // The stub programs get the owner's execute bit so a search that demands runnable files finds
    // them. Without withViewer only javac exists, which shows a search finding one program and
    // missing the other. The returned bin path is not canonicalised.
    const QString bin = root + "/jdk/bin";
    QDir().mkpath(bin);
    QStringList programs{"javac"};
    if (withViewer)
        programs << "appletviewer";
    for (const QString &name : programs) {
        QFile f(bin + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    return bin;
}

} // namespace

// Each private slot runs as a separate test in declaration order. Every slot that touches disk
// makes its own QTemporaryDir.
class TstSettings : public QObject
{
    Q_OBJECT
private slots:
    void writtenBytes();
    void writtenLineCounts();
    void numberTexts_data();
    void numberTexts();
    void readTable_data();
    void readTable();
    void laterFontRecordWins();
    void awkwardTextsRoundTrip();
    void deliveredFileIsWhatTheWriterWrites();
    void damagedFiles_data();
    void damagedFiles();
    void flagRounding_data();
    void flagRounding();
    void undecodableLineSpoilsOnlyItself();
    void undecodableBytesAreDamage_data();
    void undecodableBytesAreDamage();
    void damagedFlagShiftsNothing_data();
    void damagedFlagShiftsNothing();
    void wholeNumberConversion_data();
    void wholeNumberConversion();
    void windowOffEveryScreenComesBack();
    void placementOnScreens_data();
    void placementOnScreens();
    void storedMeasures();
    void readOnlyProgramFolderIsStillRead();
    void damagedFileWithoutItsCopyIsLeftAlone();
    void fullDiskKeepsTheSettings();
    void firstStartFindsTheJdk();
    void windowAndEditorTakeTheValues();
    void cancelledCloseWritesTheFile();
    void unwritableFolderIsReportedAndTheCloseGoesOn();
    void damagedFileIsKeptAside();
    void changedSettingsReachTheFileBeforeTheClose_data();
    void changedSettingsReachTheFileBeforeTheClose();
    void failedWriteIsToldOnce();

private:
    QTemporaryDir m_dir;
};

void TstSettings::writtenBytes()
{
    // Signed numbers carry a leading space where a minus would go and a trailing space. Texts and
    // the font name are written bare, the font name twice, followed by two False lines, then the
    // size and the colours. After that come text, label and back-offset for each slot, and every
    // line, the last included, ends in CRLF.
    const QString text = writeSettingsText(sample());
    QStringList expected = {" 1 ",     "C:\\jdk1.2\\bin", " 1 ",    "C:\\jdk1.2\\bin", " 200 ",
                            " 300 ",   " 6624 ",          " 4968 ", " 900 ",           " 3444 ",
                            "System",  "System",          "False",  "False",           " 13.2 ",
                            " 65280 ", " 16777215 "};
    for (int i = 0; i < kSnippetSlots; ++i)
        expected << QStringLiteral("text%1").arg(i) << QStringLiteral("label%1").arg(i)
                 << QStringLiteral(" %1 ").arg(i);
    QCOMPARE(text, expected.join("\r\n") + "\r\n");
}

void TstSettings::writtenLineCounts()
{
    SettingsValues v = sample();
    // 53 is the 17 header lines plus 3 lines for each of 12 slots. Clearing both flags drops both
    // folder lines, which gives 51, and no folder text is written at all.
    QCOMPARE(writeSettingsText(v).count("\r\n"), 53);
    v.jset = 0;
    v.vset = 0;
    QCOMPARE(writeSettingsText(v).count("\r\n"), 51);
    QVERIFY(!writeSettingsText(v).contains("jdk"));
}

void TstSettings::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("signedText");
    QTest::addColumn<QString>("single");
    // An empty signedText marks a value with no whole-number form, so only singleText is compared.
    // Rounded to seven significant digits, 1234.5678 becomes 1234.568.
    QTest::newRow("zero") << 0.0 << " 0 "
                          << " 0 ";
    QTest::newRow("positive") << 1.0 << " 1 "
                              << " 1 ";
    QTest::newRow("negative") << -5.0 << "-5 "
                              << "-5 ";
    QTest::newRow("13.2") << 13.2 << ""
                          << " 13.2 ";
    QTest::newRow("seven digits") << 1234.5678 << ""
                                  << " 1234.568 ";
    QTest::newRow("twips") << 6624.0 << " 6624 "
                           << " 6624 ";
}

void TstSettings::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QString, signedText);
    QFETCH(QString, single);
    // numberRecordText takes a qint64, so fractional rows skip it.
    if (!signedText.isEmpty())
        QCOMPARE(numberRecordText(qint64(value)), signedText);
    QCOMPARE(singleText(float(value)), single);
}

void TstSettings::readTable_data()
{
    // Each row rewrites one line of the sample and looks at the field that line feeds. None of
    // these forms counts as damage.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Lines of the 53-line sample file: 1 jset, 5 aph, 11 font, 13 bold, 15 size, 18 slot 0 text.
    QTest::newRow("flag 2 counts as set") << 1 << "2"
                                          << "jdir"
                                          << "C:\\jdk1.2\\bin";
    // The byte-order mark at the start of the first line is dropped before the flag " 1 " is read,
    // so the folder line still follows.
    QTest::newRow("byte order mark skipped") << 1 << QString(QChar(0xFEFF)) + " 1 "
                                             << "jdir"
                                             << "C:\\jdk1.2\\bin";
    QTest::newRow("number without spaces") << 5 << "250"
                                           << "aph"
                                           << "250";
    // A number line is read from its leading numeric part, so a trailing " px" is ignored.
    QTest::newRow("number with junk after") << 5 << " 250 px"
                                            << "aph"
                                            << "250";
    // Halves round to the even neighbour: 150.5 gives 150 and 151.5 gives 152.
    QTest::newRow("half to even down") << 5 << "150.5"
                                       << "aph"
                                       << "150";
    QTest::newRow("half to even up") << 5 << "151.5"
                                     << "aph"
                                     << "152";
    QTest::newRow("exponent") << 5 << "1.5E2"
                              << "aph"
                              << "150";
    // Text that is not a number reads as 0 for aph and is not reported as damage.
    QTest::newRow("not a number reads 0") << 5 << "abc"
                                          << "aph"
                                          << "0";
    // Leading spaces before a quoted field are skipped and the quotes removed, so the comma inside
    // stays part of the text.
    QTest::newRow("quoted field") << 18 << "  \"a, b\""
                                  << "text0"
                                  << "a, b";
    QTest::newRow("doubled quotes") << 18 << "\"say \"\"hi\"\"\""
                                    << "text0"
                                    << "say \"hi\"";
    QTest::newRow("leading spaces skipped") << 18 << "   x"
                                            << "text0"
                                            << "x";
    QTest::newRow("bold lower case") << 13 << "true"
                                     << "bold"
                                     << "1";
    QTest::newRow("size with spaces") << 15 << "  10.5  "
                                      << "size"
                                      << "10.5";
    // A folder line is taken whole, with its leading spaces and its comma, unlike a snippet line,
    // which is split at a comma.
    QTest::newRow("folder with commas and spaces") << 2 << "  C:\\a, b"
                                                   << "jdir"
                                                   << "  C:\\a, b";
}

void TstSettings::readTable()
{
    QFETCH(int, line);
    QFETCH(QString, content);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QString text = replaceLine(writeSettingsText(sample()), line, content);
    SettingsValues v;
    // An empty SettingsValues serves as fallback, and a null target means no per-record callback.
    // Only the output values are checked.
    const SettingsReadResult r = readSettingsText(text, SettingsValues(), nullptr, &v);
    QVERIFY(!r.damaged);
    // The map lets one comparison serve every row. Bold true prints as 1, and the size is printed
    // through double, so 10.5 compares as text.
    const QMap<QString, QString> got = {
        {"jdir", v.jdir},
        {"aph", QString::number(v.aph)},
        {"text0", v.bttext[0]},
        {"bold", QString::number(v.fontBold)},
        {"size", QString::number(double(v.fontSize))},
    };
    QCOMPARE(got.value(field), expected);
    QCOMPARE(v.btback[11], qint16(11)); // nothing shifted
}

void TstSettings::laterFontRecordWins()
{
    QString text = writeSettingsText(sample());
    text = replaceLine(text, 11, "First");
    text = replaceLine(text, 12, "Second");
    Recorder rec;
    SettingsValues v;
    readSettingsText(text, SettingsValues(), &rec, &v);
    QCOMPARE(rec.fontNames, (QStringList{"First", "Second"}));
    QCOMPARE(v.fontName, QStringLiteral("Second"));
    // With both flags set there is one record per line: 17 + 3 × 12 = 53.
    QCOMPARE(rec.records.size(), 17 + 3 * kSnippetSlots);

    // A comma splits a field: everything after it is read one place off.
    text = replaceLine(writeSettingsText(sample()), 18, "a,b");
    // The unquoted "a,b" puts "a" into slot 0's text and "b" into slot 0's label.
    readSettingsText(text, SettingsValues(), nullptr, &v);
    QCOMPARE(v.bttext[0], QStringLiteral("a"));
    QCOMPARE(v.btlabel[0], QStringLiteral("b"));
}

void TstSettings::awkwardTextsRoundTrip()
{
    // Each change is a case the writer has to quote or keep intact: commas and quotes in code,
    // leading spaces, empty text, a label with a comma, a folder with a leading space and a comma,
    // a long font name and a negative number. Reading back equal values, and rewriting identical
    // text, shows the writer quotes exactly where the reader would otherwise split or trim.
    SettingsValues v = sample();
    v.bttext[0] = QStringLiteral("g.drawString(\"Hi, there\", 10, 20);");
    v.bttext[1] = QStringLiteral("   indented");
    v.bttext[2] = QStringLiteral("\"quoted\"");
    v.bttext[3] = QString();
    v.btlabel[4] = QStringLiteral("a,b");
    v.jdir = QStringLiteral(" /opt/jdk, 8/bin");
    v.fontName = QStringLiteral("Noto Sans Mono CJK JP");
    v.aph = -3;
    // A fractional width has to come back equal as well.
    v.width = 13.2f;
    const QString first = writeSettingsText(v);
    SettingsValues back;
    QVERIFY(!readSettingsText(first, SettingsValues(), nullptr, &back).damaged);
    QCOMPARE(back, v);
    QCOMPARE(writeSettingsText(back), first);
}

void TstSettings::deliveredFileIsWhatTheWriterWrites()
{
    // The resource compiled into the test binary is the file shipped for a first start.
    QFile f(":/settings/st.dat");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const SettingsValues delivered = deliveredSettings();
    // The shipped bytes equal the writer's output for deliveredSettings, encoded as UTF-8. Its 51
    // line ends mean neither folder line is present.
    QCOMPARE(writeSettingsText(delivered).toUtf8(), bytes);
    QCOMPARE(bytes.count("\r\n"), 51);
    const QStringList labels = {"public class", "public void", "import", "A.Listener",
                                "I.Listener",   "M.Listener",  "init",   "start",
                                "paint",        "run",         "stop",   "new"};
    for (int i = 0; i < kSnippetSlots; ++i) {
        QCOMPARE(delivered.btlabel[i], labels.at(i));
        // Each back-offset lies between 0 and the length of its slot's text.
        QVERIFY(delivered.btback[i] >= 0 && delivered.btback[i] <= delivered.bttext[i].size());
    }
    QCOMPARE(delivered.aph, qint16(200));
    QCOMPARE(delivered.apw, qint16(300));
}

void TstSettings::damagedFiles_data()
{
    QTest::addColumn<int>("line"); // 0: cut the file after `keep` lines
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("badLine");
    // A cut file reports badLine 0 because no single line is wrong. The "0" row keeps no lines,
    // which gives empty text.
    QTest::newRow("ends early") << 0 << "20" << 0;
    QTest::newRow("empty file") << 0 << "0" << 0;
    QTest::newRow("flag over a byte") << 3 << "300" << 3;
    QTest::newRow("height over 16 bits") << 5 << "40000" << 5;
    QTest::newRow("size not a number") << 15 << "big" << 15;
    QTest::newRow("colour not a number") << 16 << "&HFF" << 16;
    // 4294967296 is 2^32, one past the 32-bit range. 1e400 overflows a double.
    QTest::newRow("colour over 32 bits") << 17 << "4294967296" << 17;
    QTest::newRow("bold neither") << 13 << "Maybe" << 13;
    QTest::newRow("back-offset over 16 bits") << 20 << "99999" << 20;
    QTest::newRow("number overflows") << 5 << "1e400" << 5;
    // A font size that is too large, 1E+06 or 0 counts as damage, even though a zero read
    // elsewhere is accepted.
    QTest::newRow("font size too large") << 15 << "3.4E+38" << 15;
    QTest::newRow("font size a million") << 15 << "1E+06" << 15;
    QTest::newRow("font size zero") << 15 << "0" << 15;
    QTest::newRow("window top absurd") << 9 << "3.4E+38" << 9;
}

void TstSettings::damagedFiles()
{
    QFETCH(int, line);
    QFETCH(QString, content);
    QFETCH(int, badLine);
    const QString good = writeSettingsText(sample());
    QString text;
    // mid(0, n) keeps the first n lines and drops the final CRLF.
    if (line == 0)
        text = good.split("\r\n").mid(0, content.toInt()).join("\r\n");
    else
        text = replaceLine(good, line, content);
    // The fallback differs from the sample in every checked field, so a value that fell back can
    // be told from one that was read. Bold is true here while the sample writes False.
    SettingsValues fallback = deliveredSettings();
    fallback.aph = 111;
    fallback.fontSize = 9;
    fallback.foreColor = 7;
    fallback.backColor = 8;
    fallback.fontBold = true;
    fallback.btback[0] = 5;
    fallback.bttext[11] = "fallback text";
    SettingsValues v;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &v);
    QVERIFY(r.damaged);
    QCOMPARE(r.badLine, badLine);
    if (line == 0) {
        // What was read is kept; the rest is the fallback.
        QCOMPARE(v.bttext[11], QStringLiteral("fallback text"));
        // With 18 or more lines kept, both font-name lines, 11 and 12, were read from the file.
        if (content.toInt() >= 18)
            QCOMPARE(v.fontName, QStringLiteral("System"));
        return;
    }
    QCOMPARE(v.bttext[11], QStringLiteral("text11")); // the rest of the file still read
    QCOMPARE(v.apw, qint16(300));
    const QMap<int, bool> fellBack = {
        {3, v.vset == fallback.vset},
        {5, v.aph == 111},
        {15, v.fontSize == 9},
        {9, v.top == fallback.top},
        {16, v.foreColor == 7},
        {17, v.backColor == 8},
        {13, v.fontBold},
        {20, v.btback[0] == 5},
    };
    QVERIFY(fellBack.value(line));
}

void TstSettings::flagRounding_data()
{
    // The flag's line is replaced by fractional text. The jset column is the value the writer
    // used, so a folder line is present exactly when that value is nonzero: 0.5 rounds half to
    // even to 0, and 1.5 rounds to 2.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("jset");
    // Whether a folder line follows is decided by the flag as it is stored.
    QTest::newRow("0.4 rounds to 0") << " 0.4 " << 0;
    QTest::newRow("0.5 rounds to even 0") << " 0.5 " << 0;
    QTest::newRow("1.5 rounds to 2") << " 1.5 " << 2;
    QTest::newRow("0.6 rounds to 1") << " 0.6 " << 1;
}

void TstSettings::flagRounding()
{
    QFETCH(QString, flag);
    QFETCH(int, jset);
    SettingsValues values = sample();
    values.jset = quint8(jset);
    // The file is written with the rounded flag, so the presence of the folder line matches what
    // the reader must conclude from the fractional text.
    const QString text = replaceLine(writeSettingsText(values), 1, flag);
    SettingsValues v;
    QVERIFY(!readSettingsText(text, SettingsValues(), nullptr, &v).damaged);
    QCOMPARE(v.jset, quint8(jset));
    // A flag that rounds to 0 means no folder line is read, and jdir stays empty.
    QCOMPARE(v.jdir, jset ? values.jdir : QString());
    QCOMPARE(v.btback[11], qint16(11));
}

void TstSettings::undecodableLineSpoilsOnlyItself()
{
    QByteArray bytes = replaceLine(writeSettingsText(sample()), 18, "X").toUtf8();
    bytes.replace("\r\nX\r\n", "\r\nab\xff\r\n");
    bytes.replace("label11", "ラベル");
    bytes.replace("\r\ntext1\r\n", "\r\n\xEF\xBF\xBD\r\n"); // a real U+FFFD is text
    QList<int> bad;
    // decodeSettingsBytes returns the text and lists the line numbers it could not decode, here
    // only 18.
    const QString text = decodeSettingsBytes(bytes, &bad);
    QCOMPARE(bad, QList<int>{18});
    SettingsValues fallback;
    fallback.bttext[0] = QStringLiteral("delivered");
    SettingsValues v;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &v, bad);
    QVERIFY(r.damaged);
    QCOMPARE(r.badLine, 18);
    QCOMPARE(v.bttext[0], QStringLiteral("delivered"));
    QCOMPARE(v.btlabel[11], QStringLiteral("ラベル"));
    QCOMPARE(v.bttext[1], QString(QChar(0xFFFD)));
    QCOMPARE(v.jdir, sample().jdir);
}

// Bytes that are no text reach no value: the decoder's lines are the reader's lines
// (a lone CR ends one), and a quoted field counts as damaged on any line it takes in.
void TstSettings::undecodableBytesAreDamage_data()
{
    // badRecord names the record that held the bad bytes, and badLine the line they were on.
    // label0 shows whether the reader stayed in step after slot 0's text.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badRecord");
    QTest::addColumn<int>("badLine");
    QTest::addColumn<QString>("label0");
    const QByteArray file = writeSettingsText(sample()).toUtf8();
    auto withText0 = [&](const QByteArray &field) {
        QByteArray bytes = file;
        bytes.replace("\r\ntext0\r\n", "\r\n" + field + "\r\n");
        return bytes;
    };
    // The first line is empty and reads 0 for jset, so no javac folder follows. "3" sets vset, so
    // the third line is the viewer folder, and that is where the bad byte sits. The file ends
    // there, so label0 is the fallback.
    QTest::newRow("lone CRs before the bad byte")
        << QByteArray("\r3\r\xff") << int(RecVdir) << 3 << "fallback";
    QTest::newRow("quoted snippet over CR LF")
        << withText0("\"public class,\r\n\x83 extends Applet {\"") << int(RecSnippetText) << 19
        << "label0";
    QTest::newRow("quoted snippet over a lone CR")
        << withText0("\"public class,\r\x83 extends Applet {\"") << int(RecSnippetText) << 19
        << "label0";
    QTest::newRow("bad byte before a quoted snippet over lines")
        << withText0("\xFF\"public class,\r\nextends Applet {\"") << int(RecSnippetText) << 18
        << "label0";
    QTest::newRow("bad line after a lone CR") << withText0("abc\rd\xFF"
                                                           "e")
                                              << int(RecSnippetLabel) << 19 << "fallback";
}

void TstSettings::undecodableBytesAreDamage()
{
    QFETCH(QByteArray, bytes);
    QList<int> bad;
    const QString text = decodeSettingsBytes(bytes, &bad);
    SettingsValues fallback;
    fallback.btlabel[0] = QStringLiteral("fallback");
    SettingsValues v;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &v, bad);
    QVERIFY(r.damaged);
    QTEST(r.badRecord, "badRecord");
    QTEST(r.badLine, "badLine");
    // Collects every text field, so no replacement character produced by decoding may reach any
    // value.
    QStringList texts = {v.jdir, v.vdir, v.fontName};
    for (int i = 0; i < kSnippetSlots; ++i)
        texts << v.bttext[i] << v.btlabel[i];
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QChar(0xFFFD)), qPrintable(t));
    QTEST(v.btlabel[0], "label0");
}

// A real first-start file with one bad byte in a flag line: only that flag falls
// back, and no record after it moves.
void TstSettings::damagedFlagShiftsNothing_data()
{
    // jset and vset are the flags as written, and line is the flag line that gets bad bytes. With
    // jset 0, vset's flag is the second line, and with jset 1 it is the third.
    QTest::addColumn<int>("jset");
    QTest::addColumn<int>("vset");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("flag");
    QTest::newRow("javac 1, bad byte after the number") << 1 << 1 << 1 << QByteArray(" 1 \xFF");
    QTest::newRow("javac 1, nothing readable: a folder line follows")
        << 1 << 1 << 1 << QByteArray(" \xFF ");
    QTest::newRow("javac 0, bad byte after the number") << 0 << 1 << 1 << QByteArray(" 0 \xFF");
    QTest::newRow("javac 0, nothing readable: a flag follows") << 0 << 1 << 1 << QByteArray("\xFF");
    QTest::newRow("viewer 1, bad byte after the number") << 1 << 1 << 3 << QByteArray(" 1 \xFF");
    QTest::newRow("viewer 1, bad bytes before the number") << 0 << 1 << 2
                                                           << QByteArray("\x83\xFF"
                                                                         "1");
    QTest::newRow("viewer 1, nothing readable") << 0 << 1 << 2 << QByteArray("\x83\xFFx");
    QTest::newRow("viewer 0, nothing readable: a number follows")
        << 1 << 0 << 3 << QByteArray("\xFF");
}

void TstSettings::damagedFlagShiftsNothing()
{
    QFETCH(int, jset);
    QFETCH(int, vset);
    QFETCH(int, line);
    QFETCH(QByteArray, flag);
    const QString jdk = QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64/bin");
    // The first-start values are built with the same folder for both programs, and each row then
    // forces its own flags and folders.
    SettingsValues file = firstStartSettings({jdk, jdk});
    file.jset = quint8(jset);
    file.jdir = jset ? jdk : QString();
    file.vset = quint8(vset);
    file.vdir = vset ? jdk : QString();
    // Splitting on LF leaves a CR at the end of each line, so the flag gets '\r' appended to keep
    // the line ending CRLF.
    QList<QByteArray> lines = writeSettingsText(file).toUtf8().split('\n');
    lines[line - 1] = flag + '\r';
    QList<int> bad;
    const QString text = decodeSettingsBytes(lines.join('\n'), &bad);
    QCOMPARE(bad, QList<int>{line});

    // Flags of 7 and 9 are never written by the file here, so a flag that fell back is visible.
    SettingsValues fallback = deliveredSettings();
    fallback.jset = 7;
    fallback.vset = 9;
    SettingsValues v;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &v, bad);
    QVERIFY(r.damaged);
    QCOMPARE(r.badLine, line);
    // Whatever the damaged flag line held, every other value must equal the file, folders
    // included. The reader must still take a following folder line as a folder and a following
    // flag or number in its own place.
    SettingsValues expected = file;
    if (r.badRecord == RecJset) {
        expected.jset = fallback.jset;
    } else {
        QCOMPARE(r.badRecord, int(RecVset));
        expected.vset = fallback.vset;
    }
    QCOMPARE(v, expected);
}

void TstSettings::wholeNumberConversion_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QString>("expected"); // empty: out of range
    constexpr qint64 lo = std::numeric_limits<qint64>::min();
    constexpr qint64 hi = std::numeric_limits<qint64>::max();
    // 150.5 gives 150 and 151.5 gives 152, each rounded to the even neighbour. -2.5 gives -2,
    // 32767.5 rounds to 32768, which is above max, and -32768.5 rounds to the even -32768, which
    // is still in range.
    QTest::newRow("half to even down") << 150.5 << qint64(-32768) << qint64(32767) << "150";
    QTest::newRow("half to even up") << 151.5 << qint64(-32768) << qint64(32767) << "152";
    QTest::newRow("negative half") << -2.5 << qint64(-32768) << qint64(32767) << "-2";
    QTest::newRow("rounds past the top") << 32767.5 << qint64(-32768) << qint64(32767) << "";
    QTest::newRow("rounds onto the bottom")
        << -32768.5 << qint64(-32768) << qint64(32767) << "-32768";
    // NaN and infinities have no whole value, so the result is empty.
    QTest::newRow("not a number") << qQNaN() << lo << hi << "";
    QTest::newRow("infinite") << -qInf() << lo << hi << "";
    // double(INT64_MAX) is 2^63, one past the range.
    QTest::newRow("2^63 in the 64-bit range") << double(hi) << lo << hi << "";
    QTest::newRow("-2^63 in the 64-bit range") << double(lo) << lo << hi << "-9223372036854775808";
    // The value is 2^63 - 1024. Doubles near 2^63 are 1024 apart, so this is the largest one below
    // it, and it converts exactly.
    QTest::newRow("largest double below 2^63")
        << 9223372036854774784.0 << lo << hi << "9223372036854774784";
    // 2^53 + 3 as a double is 2^53 + 4: the bound is compared as it is.
    QTest::newRow("bound that no double holds")
        << 9007199254740996.0 << qint64(0) << qint64(9007199254740995) << "";
}

void TstSettings::wholeNumberConversion()
{
    QFETCH(double, value);
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(QString, expected);
    const std::optional<qint64> got = roundHalfEven(value, min, max);
    // An empty optional prints as empty text, matching the out-of-range rows.
    QCOMPARE(got ? QString::number(*got) : QString(), expected);
}

void TstSettings::windowOffEveryScreenComesBack()
{
    QTemporaryDir dir;
    SettingsValues v = sample();
    // Top and left lie far beyond any screen. The Window reads the file, and showing the form
    // applies the values.
    v.top = 500000;
    v.left = -400000;
    writeBytes(dir.filePath("st.dat"), writeSettingsText(v).toUtf8());
    Window w(dir.path());
    w.form->show();
    QCOMPARE(w.msg.shown.size(), 1);
    QVERIFY(w.msg.shown.at(0).text.contains("10 行目"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(w.form->frameGeometry().topLeft()));
}

// The rule without a window: the title bar strip must touch some screen's free area.
void TstSettings::placementOnScreens_data()
{
    // grip is the title bar strip in screen pixels, and outer is the frame size.
    QTest::addColumn<QRect>("grip");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QList<QRect>>("screens"); // the first is the primary one
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QPoint>("to"); // relative to the primary area, design place -1
    const QRect primary(0, 0, 1280, 1000);
    const QRect right(1280, 0, 1920, 1080);
    const QSize normal(400, 300);
    QTest::newRow("on the primary") << QRect(100, 100, 400, 32) << normal << QList{primary}
                                    << false << QPoint();
    // A strip at (-399, -31), 400×32 in size, spans x −399…0 and y −31…0, so it shares pixel (0,0)
    // with the primary screen. Starting at x −400 it ends at −1 and touches nothing.
    QTest::newRow("one pixel on it") << QRect(-399, -31, 400, 32) << normal << QList{primary}
                                     << false << QPoint();
    QTest::newRow("just off the left") << QRect(-400, 100, 400, 32) << normal << QList{primary}
                                       << true << QPoint(-1, -1);
    QTest::newRow("on the second screen")
        << QRect(2000, 500, 400, 32) << normal << QList{primary, right} << false << QPoint();
    // The right screen covers x 1280 to 3199, so a strip starting at 3300 lies past it.
    QTest::newRow("beyond the second screen")
        << QRect(3300, 500, 400, 32) << normal << QList{primary, right} << true << QPoint(-1, -1);
    // Larger than the primary area: its top left corner, never above or left of it.
    QTest::newRow("larger than the screen")
        << QRect(5000, 5000, 3000, 32) << QSize(3000, 2000) << QList{primary} << true << QPoint();
    // With no screens there is nothing to place on, so the window does not move.
    QTest::newRow("no screen") << QRect(5000, 5000, 400, 32) << normal << QList<QRect>() << false
                               << QPoint();
}

void TstSettings::placementOnScreens()
{
    QFETCH(QRect, grip);
    QFETCH(QSize, outer);
    QFETCH(QList<QRect>, screens);
    QFETCH(bool, moves);
    QFETCH(QPoint, to);
    const QRect primary = screens.isEmpty() ? QRect() : screens.first();
    const std::optional<QPoint> place = placeOnScreens(grip, outer, screens, primary);
    QCOMPARE(place.has_value(), moves);
    if (!moves)
        return;
    const QPoint design(twipsToPixels(kDesignLeft), twipsToPixels(kDesignTop));
    // A "to" of (-1,-1) stands for the design place: kDesignLeft and kDesignTop converted from
    // twips to pixels and added to the primary screen's top left. Otherwise "to" itself is the
    // offset.
    QCOMPARE(*place, to == QPoint(-1, -1) ? primary.topLeft() + design : primary.topLeft() + to);
    // Every move lands with its corner inside the primary area.
    QVERIFY(QRect(*place, QSize(1, 1)).intersects(primary));
}

// What a window keeps of the measures it was given, and what no number gives.
void TstSettings::storedMeasures()
{
    // A Measure keeps the twips it was given, the pixels they converted to, and a flag. twipsFor
    // hands back the stored 1000.4 while the pixel count is unchanged. Any other pixel count is
    // converted afresh.
    const Measure given{1000.4, twipsToPixels(1000.4), true};
    QCOMPARE(given.twipsFor(given.pixels), 1000.4);
    QCOMPARE(given.twipsFor(given.pixels + 1), pixelsToTwips(given.pixels + 1));
    QCOMPARE(Measure().twipsFor(0), 0.0);
    // usableExtent gives its second argument, 120, for NaN or a negative value, and clamps a huge
    // value at 1e7 twips. screenCoordinate maps infinity to 0 and clamps -1e300 at -1e7 twips.
    QCOMPARE(usableExtent(std::numeric_limits<double>::quiet_NaN(), 120), 120);
    QCOMPARE(usableExtent(-5000, 120), 120);
    QCOMPARE(usableExtent(1e300, 120), twipsToPixels(1e7));
    QCOMPARE(screenCoordinate(std::numeric_limits<double>::infinity()), 0);
    QCOMPARE(screenCoordinate(-1e300), twipsToPixels(-1e7));
}

void TstSettings::readOnlyProgramFolderIsStillRead()
{
    QTemporaryDir dir;
    // The program folder holds the file, while the config folder does not exist yet.
    const QString program = dir.filePath("program/ruko");
    const QString config = dir.filePath("config/ruko");
    QDir().mkpath(program);
    SettingsValues v = sample();
    v.aph = 321;
    writeBytes(program + "/st.dat", writeSettingsText(v).toUtf8());
    ScriptedMsgBox msg;
    SettingsStore store(config, msg);
    store.setReadFolder(program);
    Recorder target;
    // Reading from the program folder delivers all 53 records and one message naming the config
    // file, which is where later writes go.
    store.readsettings(target);
    QCOMPARE(target.records.size(), 17 + 3 * kSnippetSlots);
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(msg.shown.at(0).text.contains(config + "/st.dat"));
    QVERIFY(store.writesettings(v));
    // The write lands in the config folder, byte for byte what the writer produces.
    QCOMPARE(readBytes(config + "/st.dat"), writeSettingsText(v).toUtf8());
    // From now on the new folder's file is read, and nothing more is said.
    store.readsettings(target);
    QCOMPARE(msg.shown.size(), 1);
}

void TstSettings::damagedFileWithoutItsCopyIsLeftAlone()
{
    QTemporaryDir dir;
    const QByteArray damaged = replaceLine(writeSettingsText(sample()), 15, "huge").toUtf8();
    writeBytes(dir.filePath("st.dat"), damaged);
    QDir(dir.path()).mkdir("st.dat.bad"); // the copy cannot be made, for root too
    ScriptedMsgBox msg;
    SettingsStore store(dir.path(), msg);
    Recorder target;
    // The read reports the damage with the first message. The write then refuses, because the
    // damaged file cannot be kept aside, so st.dat stays as it was and the second message names
    // the copy.
    store.readsettings(target);
    QVERIFY(!store.writesettings(sample()));
    QCOMPARE(readBytes(dir.filePath("st.dat")), damaged);
    QCOMPARE(msg.shown.size(), 2);
    QVERIFY(msg.shown.at(1).text.contains("st.dat.bad"));
    QVERIFY(msg.shown.at(1).text.contains("元のファイルはそのままです"));
}

void TstSettings::fullDiskKeepsTheSettings()
{
    QTemporaryDir dir;
    TinyDisk disk(dir.path());
    // Without root no small disk can be mounted, so the test is skipped.
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root");
    const QByteArray old = writeSettingsText(sample()).toUtf8();
    writeBytes(disk.path("st.dat"), old);
    disk.fill();
    ScriptedMsgBox msg;
    SettingsStore store(disk.path(QString()).chopped(1), msg);
    SettingsValues v = sample();
    // A 20000-character snippet makes the new file too large for the filled disk. The write fails,
    // the old bytes stay, and one message is shown.
    v.bttext[0] = QString(20000, QLatin1Char('x'));
    QVERIFY(!store.writesettings(v));
    QCOMPARE(readBytes(disk.path("st.dat")), old);
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(msg.shown.at(0).text.contains("設定ファイルを保存できませんでした"));
}

void TstSettings::firstStartFindsTheJdk()
{
    QTemporaryDir dir;
    const QString bin = makeJdk(dir.path(), true);
    // JAVA_HOME points at the jdk folder. Both programs sit in its bin, so both directories come
    // back as that bin's canonical path.
    qputenv("JAVA_HOME", QFile::encodeName(dir.path() + "/jdk"));
    JdkLocation jdk = findJdk();
    QCOMPARE(jdk.javacDir, QFileInfo(bin).canonicalFilePath());
    QCOMPARE(jdk.viewerDir, jdk.javacDir);

    // Through PATH and a link, as Debian's alternatives lay it out.
    QTemporaryDir other;
    const QString realBin = makeJdk(other.path(), false);
    QDir().mkpath(other.path() + "/links");
    QFile::link(realBin + "/javac", other.path() + "/links/javac");
    qunsetenv("JAVA_HOME");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(other.path() + "/links"));
    // PATH holds only a link to javac. The result is the link target's canonical folder, and since
    // that folder has no appletviewer, viewerDir stays empty.
    jdk = findJdk();
    qputenv("PATH", oldPath);
    QCOMPARE(jdk.javacDir, QFileInfo(realBin).canonicalFilePath());
    QVERIFY(jdk.viewerDir.isEmpty());

    // A first start writes the delivered file with that JDK.
    qputenv("PATH", QFile::encodeName(other.path() + "/links"));
    const QString folder = dir.path() + "/ruko";
    {
        // The folder has no settings file, so this is a first start. The delivered values take the
        // javac folder that was found, no viewer folder is set, and no message is shown.
        Window w(folder);
        QCOMPARE(w.form->state().jset, quint8(1));
        QCOMPARE(w.form->state().jdir, jdk.javacDir);
        QCOMPARE(w.form->state().vset, quint8(0));
        QCOMPARE(w.form->state().btlabel[0], QStringLiteral("public class"));
        QVERIFY(w.msg.shown.isEmpty());
    }
    qputenv("PATH", oldPath);
    const QByteArray written = readBytes(folder + "/st.dat");
    // The file is written once the window is gone: the 51 delivered lines plus the javac folder
    // line make 52. It begins with flag 1, the folder, then flag 0 with no viewer folder.
    QCOMPARE(written.count("\r\n"), 52);
    QVERIFY(written.startsWith(" 1 \r\n" + QFile::encodeName(jdk.javacDir) + "\r\n 0 \r\n"));
}

void TstSettings::windowAndEditorTakeTheValues()
{
    QTemporaryDir dir;
    SettingsValues v = sample();
    // Each value differs from the sample, so every check below shows the window took it from the
    // file.
    v.width = 9000;
    v.height = 6000;
    v.top = 1500;
    v.left = 2250;
    v.fontName = QStringLiteral("IPAGothic");
    v.fontBold = true;
    v.foreColor = 0x00112233;
    v.backColor = 0x00FFEEDD;
    writeBytes(dir.filePath("st.dat"), writeSettingsText(v).toUtf8());
    Window w(dir.path());
    Form1 &form = *w.form;
    ScriptedMsgBox &msg = w.msg;
    form.show();
    // Geometry is compared in pixels converted from the twips in the file.
    QCOMPARE(form.frameGeometry().width(), twipsToPixels(9000));
    QCOMPARE(form.frameGeometry().height(), twipsToPixels(6000));
    QCOMPARE(form.frameGeometry().top(), twipsToPixels(1500));
    QCOMPARE(form.frameGeometry().left(), twipsToPixels(2250));
    QCOMPARE(form.text1().fontName(), QStringLiteral("IPAGothic"));
    QVERIFY(form.text1().fontBold());
    QCOMPARE(form.text1().fontSize(), 13.2f);
    QCOMPARE(form.text1().foreColor(), 0x00112233);
    QCOMPARE(form.text1().backColor(), 0x00FFEEDD);
    QCOMPARE(form.state().jdir, v.jdir);
    QCOMPARE(form.state().bttext[5], QStringLiteral("text5"));
    // Reading the state back gives exactly the values written, so nothing is rounded on the way
    // from file to window.
    QCOMPARE(form.currentSettings(), v);
    QVERIFY(msg.shown.isEmpty());
}

void TstSettings::cancelledCloseWritesTheFile()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("st.dat"), writeSettingsText(sample()).toUtf8());
    Window w(dir.path());
    Form1 &form = *w.form;
    ScriptedMsgBox &msg = w.msg;
    form.show();
    // Marking work as unsaved makes the close ask a question, and the scripted Cancel answer stops
    // the close.
    form.state().aph = -7;
    form.state().dirty = kTrue;
    msg.answers = {MsgAnswer::Cancel};
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    SettingsValues expected = sample();
    expected.aph = -7;
    // The file already holds aph -7, so the settings are written even though the close was
    // cancelled.
    QCOMPARE(readBytes(dir.filePath("st.dat")), writeSettingsText(expected).toUtf8());
    form.state().dirty = kFalse;
}

void TstSettings::unwritableFolderIsReportedAndTheCloseGoesOn()
{
    QTemporaryDir dir;
    // The settings folder's path is a regular file: no one can write below it.
    writeBytes(dir.filePath("ruko"), "x");
    Window w(dir.filePath("ruko"));
    Form1 &form = *w.form;
    ScriptedMsgBox &msg = w.msg;
    form.show();
    QVERIFY(msg.shown.isEmpty()); // first start: reported once, at the close
    // The failed write does not stop the close. One message names the file below the unusable
    // folder and carries the program's window title.
    QVERIFY(form.close());
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(msg.shown.at(0).text.contains(dir.filePath("ruko") + "/st.dat"));
    QCOMPARE(msg.shown.at(0).title, QStringLiteral("Ruko Java"));
}

void TstSettings::damagedFileIsKeptAside()
{
    QTemporaryDir dir;
    const QByteArray damaged = replaceLine(writeSettingsText(sample()), 15, "huge").toUtf8();
    writeBytes(dir.filePath("st.dat"), damaged);
    Window w(dir.path());
    Form1 &form = *w.form;
    ScriptedMsgBox &msg = w.msg;
    // Building the window alone shows the message naming that line.
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(msg.shown.at(0).text.contains("15 行目"));
    QCOMPARE(form.state().apw, qint16(300));                         // kept
    QCOMPARE(form.text1().fontSize(), deliveredSettings().fontSize); // delivered
    form.show();
    QVERIFY(form.close());
    // The close moves the damaged bytes to st.dat.bad and writes a new st.dat that reads without
    // damage.
    QCOMPARE(readBytes(dir.filePath("st.dat.bad")), damaged);
    SettingsValues reread;
    QVERIFY(!readSettingsText(QString::fromUtf8(readBytes(dir.filePath("st.dat"))),
                              SettingsValues(), nullptr, &reread)
                 .damaged);
}

void TstSettings::changedSettingsReachTheFileBeforeTheClose_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"text colour", "font", "applet size", "snippet", "javac folder"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// A setting changed while the editor runs is on disk a moment later, byte for byte
// what the close writes, so that a crash loses nothing. The window is not shown: no
// move or size of its own starts a write.
void TstSettings::changedSettingsReachTheFileBeforeTheClose()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString stDat = dir.filePath("st.dat");
    writeBytes(stDat, writeSettingsText(sample()).toUtf8());
    Window w(dir.path());
    Form1 &form = *w.form;
    // Only the applet-size row creates form4, and deleting a null pointer does nothing, so the
    // guard is harmless for the other rows.
    const auto closeForm4 = qScopeGuard([&form] { delete form.javaBuild().form4(); });
    if (change == "text colour" || change == "font") {
        // The font or colour dialog is accepted once, and pick sets the colour, font name and size
        // it returns. "ffont" changes the font, and "fcor" changes the text colour.
        w.dialogs.plainAnswers = {true};
        w.dialogs.pick = [](CommonDialog &d) {
            d.Color = 0x00224466;
            d.FontName = QStringLiteral("IPAGothic");
            d.FontSize = 20;
        };
        form.action(change == "font" ? "ffont" : "fcor")->trigger();
    } else if (change == "applet size") {
        form.action("fsize")->trigger();
        // Text2 gets 123 and Text3 gets 456. Pressing Command1 sets apw to 456.
        form.javaBuild().form4()->Text2()->setText("123");
        form.javaBuild().form4()->Text3()->setText("456");
        form.javaBuild().form4()->Command1()->click();
        QCOMPARE(form.state().apw, qint16(456));
    } else if (change == "snippet") {
        form.btin("println", "出力", 2, 3);
    } else {
        const QString bin = makeJdk(dir.path(), false);
        // The file dialog answers with javac in a fresh fake JDK, and jdir becomes that bin
        // folder.
        w.dialogs.fileAnswers = {bin + "/javac"};
        form.action("javac")->trigger();
        QCOMPARE(form.state().jdir, bin);
    }
    const SettingsValues now = form.currentSettings();
    QVERIFY(now != sample());
    // The write comes without any close, so the test waits up to 30 seconds for the bytes to match
    // what the writer makes of the current settings.
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(stDat), writeSettingsText(now).toUtf8(), 30000);
    const QByteArray written = readBytes(stDat);
    QVERIFY(form.close());
    // The close rewrites nothing different from what was already on disk.
    QCOMPARE(readBytes(stDat), written);
    QVERIFY(w.msg.shown.isEmpty());
}

void TstSettings::failedWriteIsToldOnce()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ruko");
    writeBytes(folder, "x"); // a file where the folder should be
    ScriptedMsgBox msg;
    SettingsStore store(folder, msg);
    QVERIFY(!store.writesettings(sample()));
    // The second failure in a row shows no new message.
    QVERIFY(!store.writesettings(sample()));
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(msg.shown[0].text.contains(folder + "/st.dat"));
    // Once the folder can be written again, a later failure is news again.
    QVERIFY(QFile::remove(folder));
    // A successful write resets the reported state, so the next failure is shown again, making two
    // messages.
    QVERIFY(store.writesettings(sample()));
    QVERIFY(QDir(folder).removeRecursively());
    writeBytes(folder, "x");
    QVERIFY(!store.writesettings(sample()));
    QCOMPARE(msg.shown.size(), 2);

    // The editor tells the first failure after a change, and not again at the close.
    QVERIFY(QFile::remove(folder));
    writeBytes(folder, "x");
    // The editor starts in a folder that cannot be written. "fcolo" makes a change, and its failed
    // background write is reported once.
    Window w(folder);
    Form1 &form = *w.form;
    w.dialogs.plainAnswers = {true, true};
    w.dialogs.pick = [](CommonDialog &d) { d.Color = 0x00224466; };
    form.action("fcolo")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.msg.shown.size(), 1, 30000);
    QVERIFY(w.msg.shown[0].text.contains("設定ファイルを保存できませんでした"));
    // A second change and then the close add no further message.
    form.action("fcor")->trigger();
    QVERIFY(form.close());
    QCOMPARE(w.msg.shown.size(), 1);
}

// Runs the slots under an application object, which the windows need. The moc include supplies the
// meta-object for the slots.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
