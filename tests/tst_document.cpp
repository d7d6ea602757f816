/*
 * Tests the editor's document layer end to end: reading and writing files, line-end handling,
 * Shift JIS and UTF-8 encoding, the new-file template, command-line paths and the open, save, drop
 * and reload commands. Each test builds an Env, which joins a Document to a fake text box,
 * scripted file dialogs and a scripted message box. It then drives the document and checks the
 * shared EditorState, the box text, the dialogs and messages shown, and the bytes on disk. All
 * files live in one temporary folder that the test object owns, so rows and tests reuse and
 * overwrite the same names.
 */
#include "core/checkedfile.h"
#include "core/codec.h"
#include "core/editorstate.h"
#include "editor/document.h"
#include "fakes/faketextbox.h"
#include "fakes/support.h"
#include "fakes/tinydisk.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace ruko;
using namespace ruko::test;

namespace {

// A document over fakes, wired as the main window wires it.
struct Env
{
    // Members are initialised in declaration order, so doc is built last and can take references
    // to the state, box, dialog, message box and caption that come before it.
    EditorState st;
    FakeTextBox box;
    ScriptedDialogs dialogs;
    CommonDialog dialog{&dialogs};
    ScriptedMsgBox msg;
    QString caption = QStringLiteral("Ruko Java");
    // The caption callback only stores the text, so tests can check what the window title would be
    // after each command.
    Document doc{st, box, dialog, msg, [this](const QString &c) { caption = c; }};
    Env()
    {
        // Every change to the box text, including setText from a test, marks the state dirty, so
        // tests that expect kFalse show that the document command itself reset it.
        box.onChange = [this] { st.dirty = kTrue; };
        // Files dropped on the fake box reach Document::dropFiles, as a real drop would.
        box.onDrop = [this](const QStringList &paths) { doc.dropFiles(paths); };
    }
};

// The Shift JIS tests use this with and without line ends, and reading it must give
// TextEncoding::ShiftJis.
const QByteArray kShiftJisSample = QByteArray::fromHex("817c8160816181ca8740fbfc"); // －～∥￢①髙

} // namespace

class TstDocument : public QObject
{
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void writeLines_data();
    void writeLines();
    void shiftJisRoundTrip();
    void openAndSaveKeepTheBytes_data();
    void openAndSaveKeepTheBytes();
    void lineEndStyle_data();
    void lineEndStyle();
    void shiftJisCharactersWithTwoCodes();
    void templateText();
    void commandLinePaths_data();
    void commandLinePaths();
    void newdocState();
    void opendocAndSaveUnchanged();
    void opendocCancelled();
    void saveasAndSavedoc();
    void savedocWithoutFileCancelled();
    void unencodableCharacterStopsTheSave();
    void failedWritesKeepStateAndTellThePath();
    void unreadableFilesLeaveTheText_data();
    void unreadableFilesLeaveTheText();
    void dropOpensTheFirstFile();
    void longTextsAreSaved();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void savedocOverAFileChangedOnDisk_data();
    void savedocOverAFileChangedOnDisk();
    void reloadReadsTheFileAsOpenDoes();

private:
    // One folder is shared by every test and every data row, so fixture files and FIFOs may
    // already exist when a row starts.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TstDocument::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Reading turns every line end into CR LF and adds a final CR LF to any non-empty text that
    // lacks one.
    QTest::newRow("crlf, no final break") << QByteArray("ab\r\ncd") << "ab\r\ncd\r\n";
    QTest::newRow("crlf, final break") << QByteArray("ab\r\ncd\r\n") << "ab\r\ncd\r\n";
    QTest::newRow("lone cr") << QByteArray("a\rb") << "a\r\nb\r\n";
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << "a\r\nb\r\n";
    // The first CR has no LF after it, so it ends line "a" on its own, and the CR LF that follows
    // ends an empty line.
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << "a\r\n\r\nb\r\n";
    // An empty file stays empty: no final break is added when there is no text.
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("one break") << QByteArray("\r\n") << "\r\n";
    QTest::newRow("utf-8") << QByteArray("日本\tx") << "日本\tx\r\n";
}

void TstDocument::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    writeBytes(path("in.java"), bytes);
    QString got;
    TextEncoding enc;
    QString error;
    // ASCII and UTF-8 bytes both read as the System encoding.
    QVERIFY(readDocumentFile(path("in.java"), &got, &enc, &error));
    QCOMPARE(got, text);
    QCOMPARE(enc, TextEncoding::System);
}

void TstDocument::writeLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // With no file read, a save writes CR LF line ends and always a final one, so even an empty
    // text is written as one line end.
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    QTest::newRow("no final break") << "a\r\nb" << QByteArray("a\r\nb\r\n");
    QTest::newRow("final break") << "a\r\n" << QByteArray("a\r\n");
    QTest::newRow("final empty line kept") << "a\r\n\r\n" << QByteArray("a\r\n\r\n");
    QTest::newRow("final lone cr") << "a\r" << QByteArray("a\r\n");
    QTest::newRow("only a break") << "\r\n" << QByteArray("\r\n");
    // Only CR LF or a lone CR counts as a line end in the box text, so a lone LF stays in the line
    // and gets a CR LF added after it.
    QTest::newRow("final lone lf is no line end") << "a\n" << QByteArray("a\n\r\n");
    QTest::newRow("lone cr keeps the next char") << "a\rb" << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone lf stays in its line") << "a\nb" << QByteArray("a\nb\r\n");
    QTest::newRow("utf-8") << "日本" << QByteArray("日本\r\n");
}

void TstDocument::writeLines()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    Env env;
    env.box.setText(text);
    // fhave set with fpath given makes savedoc write straight to that path without asking for a
    // name.
    env.st.fhave = 1;
    env.st.fpath = path("out.java");
    QVERIFY(env.doc.savedoc());
    QCOMPARE(readBytes(path("out.java")), bytes);
}

void TstDocument::shiftJisRoundTrip()
{
    // The second copy has no line end, so the text read gains one but the save must not write it.
    const QByteArray bytes = kShiftJisSample + "\r\n" + kShiftJisSample;
    writeBytes(path("sjis.java"), bytes);
    Env env;
    env.st.fname = path("sjis.java");
    QVERIFY(env.doc.loaddoc());
    QCOMPARE(env.doc.encoding(), TextEncoding::ShiftJis);
    const QString sample = QStringLiteral("－～∥￢①髙");
    QCOMPARE(env.box.text(), sample + "\r\n" + sample + "\r\n");
    QVERIFY(env.doc.savedoc());
    QCOMPARE(readBytes(path("sjis.java")), bytes); // no final line end, as read
}

// Each file is opened and saved, then opened and saved again: the file keeps its
// line-end style and its final line end (or the lack of one); only mixed ends
// change, to the style of the first.
void TstDocument::openAndSaveKeepTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved"); // what the first save writes
    QTest::newRow("final crlf") << QByteArray("class A {\r\n}\r\n")
                                << QByteArray("class A {\r\n}\r\n");
    QTest::newRow("no final line end")
        << QByteArray("class A {\r\n}") << QByteArray("class A {\r\n}");
    QTest::newRow("lf only") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("lf, no final line end") << QByteArray("a\n\nb") << QByteArray("a\n\nb");
    QTest::newRow("lone cr") << QByteArray("a\rb") << QByteArray("a\rb");
    QTest::newRow("cr, final") << QByteArray("a\r\rb\r") << QByteArray("a\r\rb\r");
    // LF comes first here, so the CR LF and lone CR that follow are written as LF too.
    QTest::newRow("mixed, lf first") << QByteArray("a\nb\r\nc\rd\n") << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("mixed, crlf first")
        << QByteArray("a\r\nb\nc\r") << QByteArray("a\r\nb\r\nc\r\n");
    // The first end is a lone CR and the file has no final end, so both hold after the save:
    // "a\rb\rc".
    QTest::newRow("mixed, cr first, no final") << QByteArray("a\rb\r\nc") << QByteArray("a\rb\rc");
    QTest::newRow("empty lines at the end")
        << QByteArray("a\r\n\r\n\r\n") << QByteArray("a\r\n\r\n\r\n");
    QTest::newRow("lf, empty lines at the end") << QByteArray("a\n\n\n") << QByteArray("a\n\n\n");
    QTest::newRow("only line ends") << QByteArray("\n\n") << QByteArray("\n\n");
    QTest::newRow("no line end at all") << QByteArray("class A {}") << QByteArray("class A {}");
    // An empty file reads as empty text and is saved back as zero bytes, not as a lone line end.
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("shift-jis") << kShiftJisSample + "\r\n" + kShiftJisSample + "\r\n"
                               << kShiftJisSample + "\r\n" + kShiftJisSample + "\r\n";
    QTest::newRow("shift-jis with lf") << kShiftJisSample + "\n" + kShiftJisSample + "\n"
                                       << kShiftJisSample + "\n" + kShiftJisSample + "\n";
}

void TstDocument::openAndSaveKeepTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    const QString file = path("roundtrip.java");
    writeBytes(file, bytes);
    Env env;
    // Every round after the first reads what the last save wrote, so the expected bytes must be a
    // fixed point of open and save.
    for (int round = 1; round <= 3; ++round) {
        // Each round sets the answer the open dialog gives, because every round opens the file
        // through the dialog again.
        env.dialogs.fileAnswers = {file};
        env.doc.opendoc();
        QCOMPARE(env.st.fpath, file);
        // Inside the text box every line still ends with CR LF.
        QVERIFY(!env.box.text().contains(QRegularExpression("\r(?!\n)|(?<!\r)\n")));
        // The box is marked modified and the state dirty, so savedoc really writes instead of
        // seeing nothing to save.
        env.box.setText(env.box.text()); // an edit that changes nothing
        QVERIFY(env.doc.savedoc());
        QCOMPARE(readBytes(file), saved);
    }
}

// What the style is read as, and that a new text and a typed line get CR LF.
void TstDocument::lineEndStyle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("end"); // LineEnd
    QTest::addColumn<bool>("finalLineEnd");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << int(LineEnd::CrLf) << true;
    QTest::newRow("lf") << QByteArray("a\nb") << int(LineEnd::Lf) << false;
    QTest::newRow("cr") << QByteArray("a\r") << int(LineEnd::Cr) << true;
    // With no line end to learn from, the style falls back to CR LF, and the flag records that
    // there was no final end.
    QTest::newRow("none") << QByteArray("a") << int(LineEnd::CrLf) << false;
    QTest::newRow("empty") << QByteArray() << int(LineEnd::CrLf) << false;
}

void TstDocument::lineEndStyle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, end);
    QFETCH(bool, finalLineEnd);
    const QString file = path("style.java");
    writeBytes(file, bytes);
    Env env;
    env.st.fname = file;
    QVERIFY(env.doc.loaddoc());
    QCOMPARE(int(env.doc.lineEnds().end), end);
    QCOMPARE(env.doc.lineEnds().finalLineEnd, finalLineEnd);

    // A line typed at the end takes the file's style, and its final end or none.
    const QByteArray sep = end == int(LineEnd::Lf) ? "\n" : end == int(LineEnd::Cr) ? "\r" : "\r\n";
    env.box.setSelStart(env.box.length());
    env.box.setSelText(QStringLiteral("x\r\n"));
    QVERIFY(env.doc.savedoc());
    // The old last line gains the file's separator when it had none, because the typed "x" now
    // follows it. The "x" line then ends the way the old file ended. For the "lf" row, "a\nb"
    // becomes "a\nb\nx".
    QByteArray lines = bytes;
    if (!lines.isEmpty() && !finalLineEnd)
        lines += sep;
    // For the "empty" row the file is written as just "x": the empty file had no final line end,
    // so the new last line gets none.
    QCOMPARE(readBytes(file), lines + "x" + (finalLineEnd ? sep : QByteArray()));

    // A new text is CR LF with a final line end, whatever was open before.
    env.doc.newdoc();
    QCOMPARE(env.doc.lineEnds(), LineEndStyle());
    env.dialogs.fileAnswers = {path("new.java")};
    QVERIFY(env.doc.savedoc());
    // The template has no final break, and a new text is saved with one, hence the added CR LF.
    QCOMPARE(readBytes(path("new.java")), newDocumentTemplate().toUtf8() + "\r\n");
}

// Code page 932 has characters under two codes (the NEC and the IBM rows). Saved,
// each takes the code Windows writes for it, and reads back as the same character.
void TstDocument::shiftJisCharactersWithTwoCodes()
{
    // Each group is one two-byte code. The expected text shows that different codes in the first
    // and last places, and in the second and fourth, read as the same character.
    const QByteArray read = QByteArray::fromHex("8790 ed40 eef9 fa5c 81e0");
    const QByteArray saved = QByteArray::fromHex("81e0 fa5c 81ca fa5c 81e0");
    writeBytes(path("twocodes.java"), read);
    Env env;
    env.st.fname = path("twocodes.java");
    QVERIFY(env.doc.loaddoc());
    QCOMPARE(env.doc.encoding(), TextEncoding::ShiftJis);
    // Equal characters here are saved as equal codes, and reading the saved bytes again gives this
    // same text, so the save writes one code for each character.
    const QString text = QStringLiteral("≒纊￢纊≒\r\n");
    QCOMPARE(env.box.text(), text);
    QVERIFY(env.doc.savedoc());
    QCOMPARE(readBytes(path("twocodes.java")), saved);
    QVERIFY(env.doc.loaddoc());
    QCOMPARE(env.doc.encoding(), TextEncoding::ShiftJis);
    QCOMPARE(env.box.text(), text);
}

void TstDocument::templateText()
{
    const QString t = newDocumentTemplate();
    // Ten lines joined by nine CR LF breaks with no final break: 37+8+8+8+8+37+0+39+1+1 characters
    // plus 18 for the breaks makes 165.
    QCOMPARE(t.size(), 165);
    const QStringList lines = t.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.at(0), QString(37, QLatin1Char('/')));
    QCOMPARE(lines.at(1), QStringLiteral("//\tタイトル："));
    QCOMPARE(lines.at(2), QStringLiteral("//\t製作者\t："));
    QCOMPARE(lines.at(3), QStringLiteral("//\t製作日\t："));
    QCOMPARE(lines.at(4), QStringLiteral("//\t更新履歴："));
    QCOMPARE(lines.at(5), lines.at(0));
    QCOMPARE(lines.at(6), QString());
    QCOMPARE(lines.at(7), QStringLiteral("public class new extends  implements  {"));
    QCOMPARE(lines.at(8), QStringLiteral("\t"));
    QCOMPARE(lines.at(9), QStringLiteral("}"));
    // The seventh line starts at offset 120, after six lines and their breaks
    // (39+10+10+10+10+39+2), and "new" begins 13 characters into it, giving 133.
    QCOMPARE(t.mid(133, 3), QStringLiteral("new"));
}

void TstDocument::commandLinePaths_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::newRow("quoted") << "\"/home/u/A.java\""
                            << "/home/u/A.java";
    QTest::newRow("plain") << "/home/u/A.java"
                           << "/home/u/A.java";
    // A pair of quotes is stripped only when the argument both starts and ends with one, so a
    // single leading quote is kept.
    QTest::newRow("one quote") << "\"/x"
                               << "\"/x";
    // Two quotes alone strip to an empty path.
    QTest::newRow("just quotes") << "\"\""
                                 << "";
    QTest::newRow("inner quotes stay") << "\"a\"b\""
                                       << "a\"b";
}

void TstDocument::commandLinePaths()
{
    QFETCH(QString, argument);
    QFETCH(QString, path);
    QCOMPARE(commandLinePath(argument), path);
}

void TstDocument::newdocState()
{
    Env env;
    env.caption = QStringLiteral("/old.java - Ruko Java");
    env.st.fname = env.st.fpath = QStringLiteral("/old.java");
    env.st.fhave = 1;
    env.doc.newdoc();
    QCOMPARE(env.box.text(), newDocumentTemplate());
    // newdoc selects the three letters of the class name at the offset checked in templateText.
    QCOMPARE(env.box.selStart(), 133);
    QCOMPARE(env.box.selText(), QStringLiteral("new"));
    QCOMPARE(env.st.dirty, kTrue);
    QVERIFY(env.st.fname.isEmpty());
    QVERIFY(env.st.fpath.isEmpty());
    QCOMPARE(env.st.fhave, 0);
    // The new text belongs to no file: the caption no longer names the old one.
    QCOMPARE(env.caption, QStringLiteral("Ruko Java"));
}

void TstDocument::opendocAndSaveUnchanged()
{
    writeBytes(path("two.java"), "class A {\r\n}");
    Env env;
    env.dialogs.fileAnswers = {path("two.java")};
    env.doc.opendoc();
    // Opening asks through the common dialog with the Java filter and with cancelError set.
    QCOMPARE(env.dialogs.shown.at(0).filter, kJavaFilter);
    QVERIFY(env.dialogs.shown.at(0).cancelError);
    // The box holds the normalised text, with a final CR LF the file does not have, and the caret
    // is at the start.
    QCOMPARE(env.box.text(), QStringLiteral("class A {\r\n}\r\n"));
    QCOMPARE(env.box.selStart(), 0);
    QCOMPARE(env.st.dirty, kFalse);
    QCOMPARE(env.st.fhave, 1);
    QCOMPARE(env.st.fpath, path("two.java"));
    QCOMPARE(env.caption, path("two.java") + " - Ruko Java");
    env.box.setText(env.box.text()); // a change marks it modified
    QVERIFY(env.doc.savedoc());
    QCOMPARE(env.st.dirty, kFalse);
    // The file's lack of a final line end was remembered, so the save writes it back without one.
    QCOMPARE(readBytes(path("two.java")), QByteArray("class A {\r\n}"));
}

void TstDocument::opendocCancelled()
{
    Env env;
    env.box.setText(QStringLiteral("x"));
    env.box.setModified(false); // as if just opened: nothing to ask
    env.dialogs.fileAnswers = {std::nullopt};
    env.doc.opendoc();
    QCOMPARE(env.box.text(), QStringLiteral("x"));
    // dirty is still set by the earlier setText: a cancelled open touches no state.
    QCOMPARE(env.st.dirty, kTrue);
    QCOMPARE(env.st.fhave, 0);
    QCOMPARE(env.caption, QStringLiteral("Ruko Java"));
    // st.dirty is set and yet nothing was asked, so the open's question follows the box's modified
    // flag and not st.dirty.
    QVERIFY(env.msg.shown.isEmpty());
}

void TstDocument::saveasAndSavedoc()
{
    Env env;
    env.box.setText(QStringLiteral("a"));
    env.dialogs.fileAnswers = {path("Named")};
    QVERIFY(env.doc.savedoc()); // no file yet: asks for a name, adds no extension
    QCOMPARE(readBytes(path("Named")), QByteArray("a\r\n"));
    QCOMPARE(env.st.fhave, 1);
    QCOMPARE(env.st.fname, path("Named"));
    QCOMPARE(env.caption, path("Named") + " - Ruko Java");
    QCOMPARE(env.st.dirty, kFalse);
    env.box.setText(QStringLiteral("b"));
    QVERIFY(env.doc.savedoc());
    QCOMPARE(readBytes(path("Named")), QByteArray("b\r\n"));
    // Once a file is named, later saves go to it and show no dialog.
    QCOMPARE(env.dialogs.shown.size(), 1);
}

void TstDocument::savedocWithoutFileCancelled()
{
    Env env;
    env.box.setText(QStringLiteral("a"));
    env.dialogs.fileAnswers = {std::nullopt};
    // A cancelled name dialog makes savedoc return false with no message.
    QVERIFY(!env.doc.savedoc());
    QCOMPARE(env.st.fhave, 0);
    QCOMPARE(env.st.dirty, kTrue);
    QVERIFY(env.msg.shown.isEmpty());
}

void TstDocument::unencodableCharacterStopsTheSave()
{
    writeBytes(path("sj.java"), kShiftJisSample);
    Env env;
    env.st.fname = path("sj.java");
    QVERIFY(env.doc.loaddoc());
    env.box.setSelStart(env.box.length());
    env.box.setSelText(QStringLiteral("한글"));
    QVERIFY(!env.doc.savedoc());
    QCOMPARE(env.st.dirty, kTrue);
    QCOMPARE(readBytes(path("sj.java")), kShiftJisSample);
    QCOMPARE(env.msg.shown.size(), 1);
    // The message begins with the number of the line that holds the character the file's encoding
    // cannot store, and nothing is written.
    QVERIFY(env.msg.shown.at(0).text.startsWith(QStringLiteral("2 行目")));
    QCOMPARE(env.msg.shown.at(0).title, QStringLiteral("Ruko Java"));
}

void TstDocument::failedWritesKeepStateAndTellThePath()
{
    writeBytes(path("plainfile"), "x");
    Env env;
    env.box.setText(QStringLiteral("text"));
    // A path under a regular file cannot be written, for root too.
    const QString bad = path("plainfile") + "/A.java";
    env.st.fhave = 1;
    env.st.fpath = bad;
    QVERIFY(!env.doc.savedoc());
    QCOMPARE(env.st.dirty, kTrue);
    QCOMPARE(env.msg.shown.size(), 1);
    QVERIFY(env.msg.shown.at(0).text.contains(bad));

    // Save As to such a path: only fname follows the dialog.
    Env other;
    other.box.setText(QStringLiteral("text"));
    other.dialogs.fileAnswers = {bad};
    QVERIFY(!other.doc.saveas());
    // The chosen name is kept in fname even though the write failed, while fhave and the caption
    // keep saying that no file is open.
    QCOMPARE(other.st.fname, bad);
    QCOMPARE(other.st.fhave, 0);
    QCOMPARE(other.st.dirty, kTrue);
    QCOMPARE(other.caption, QStringLiteral("Ruko Java"));

    // A folder in the file's place is left as it was.
    QVERIFY(QDir(m_dir.path()).mkdir("folder.java"));
    // The first env is reused with fhave still 1, so savedoc writes straight to the folder's path.
    env.st.fpath = path("folder.java");
    QVERIFY(!env.doc.savedoc());
    QVERIFY(QFileInfo(path("folder.java")).isDir());
}

void TstDocument::unreadableFilesLeaveTheText_data()
{
    QTest::addColumn<QString>("name");   // under the test folder, or an absolute path
    QTest::addColumn<QString>("reason"); // part of the message
    QTest::newRow("missing") << "missing.java"
                             << "";
    QTest::newRow("no known encoding") << "binary.java"
                                       << "文字コード";
    QTest::newRow("line separator") << "u2028.java"
                                    << "2 行目に、編集できない文字 U+2028";
    QTest::newRow("paragraph separator") << "u2029.java"
                                         << "1 行目に、編集できない文字 U+2029";
    QTest::newRow("frame mark") << "fdd0.java"
                                << "3 行目に、編集できない文字 U+FDD0";
    QTest::newRow("folder") << "folder.java"
                            << "通常のファイルではありません";
    QTest::newRow("fifo") << "fifo.java"
                          << "通常のファイルではありません";
    QTest::newRow("device") << "/dev/zero"
                            << "通常のファイルではありません";
}

void TstDocument::unreadableFilesLeaveTheText()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Every row rebuilds all fixtures. Writing an existing file overwrites it, and the mkdir below
    // just fails when the folder is already there.
    writeBytes(path("binary.java"), QByteArray::fromHex("ff80ff"));
    writeBytes(path("u2028.java"),
               (QStringLiteral("a\r\nb") + QChar(0x2028) + QStringLiteral("c")).toUtf8());
    writeBytes(path("u2029.java"),
               (QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b")).toUtf8());
    writeBytes(path("fdd0.java"), (QStringLiteral("a\nb\rc") + QChar(0xFDD0)).toUtf8());
    QDir(m_dir.path()).mkdir("folder.java");
    // mkfifo fails on an existing path, and the folder outlives each row, so the FIFO is made only
    // once.
    if (!QFileInfo::exists(path("fifo.java")))
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.java")).constData(), 0600), 0);
    // Names starting with a slash, such as /dev/zero, are used as they are; others are placed in
    // the test folder.
    const QString file = name.startsWith('/') ? name : path(name);
    Env env;
    env.box.setText(QStringLiteral("keep"));
    env.box.setModified(false);
    env.st.dirty = kFalse;
    env.box.dropFiles({file}); // a FIFO would block here if it were opened for reading
    QCOMPARE(env.box.text(), QStringLiteral("keep"));
    QCOMPARE(env.st.fhave, 0);
    QCOMPARE(env.st.dirty, kFalse);
    QCOMPARE(env.msg.shown.size(), 1);
    QVERIFY(env.msg.shown.at(0).text.contains(file));
    // The "missing" row gives an empty reason, which every text contains, so only the path is
    // checked for it.
    QVERIFY2(env.msg.shown.at(0).text.contains(reason), qPrintable(env.msg.shown.at(0).text));
}

void TstDocument::dropOpensTheFirstFile()
{
    writeBytes(path("first.java"), "1");
    writeBytes(path("second.java"), "2");
    Env env;
    env.box.dropFiles({path("first.java"), path("second.java")});
    // Only the first dropped file is read, and its text gains the final CR LF that reading adds.
    QCOMPARE(env.box.text(), QStringLiteral("1\r\n"));
    QCOMPARE(env.st.dirty, kFalse);
    QCOMPARE(env.st.fpath, path("first.java"));
}

void TstDocument::longTextsAreSaved()
{
    const QString line = QStringLiteral("\tint x = 0; // 日本語\r\n");
    QString text;
    // Each line is 20 characters, so the loop stops at exactly 100000 characters, or 5000 lines,
    // all ending in CR LF.
    while (text.size() < 100000)
        text += line;
    Env env;
    env.box.setText(text);
    env.st.fhave = 1;
    env.st.fpath = path("long.java");
    QVERIFY(env.doc.savedoc());
    QCOMPARE(readBytes(path("long.java")), text.toUtf8());
    env.box.setText(text + QStringLiteral("}"));
    QVERIFY(env.doc.savedoc());
    // The appended brace has no line end, so the save adds CR LF after it. The second write
    // replaces a file that is already about 100 KB.
    QCOMPARE(readBytes(path("long.java")), (text + QStringLiteral("}\r\n")).toUtf8());
}

void TstDocument::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // Qt buffers writes of up to 16 KB: the small save fails only at the flush.
    QTest::newRow("inside the write buffer") << 600;
    QTest::newRow("past the write buffer") << 40000;
}

// A real full file system: a small tmpfs, filled up.
void TstDocument::fullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    TinyDisk disk(m_dir.path());
    // Without a mounted tmpfs the rest cannot fill a disk, so the whole test is skipped.
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root; the checked writer is tested through a full disk only");
    const QString file = disk.path("A.java");
    // The old content is written before the disk is filled, so it must survive each failed save
    // byte for byte.
    const QByteArray old(86, 'o');
    writeBytes(file, old);
    disk.fill();

    Env env;
    env.st.fname = file;
    QVERIFY(env.doc.loaddoc());
    env.box.setSelStart(env.box.length());
    // The row's size sets how much text goes past the old content, which decides whether the
    // failure shows up at a write or only at the flush.
    env.box.setSelText(QString(size, QLatin1Char('x')));
    QVERIFY(!env.doc.savedoc());
    QCOMPARE(env.st.dirty, kTrue);
    QCOMPARE(env.msg.shown.size(), 1);
    QVERIFY(env.msg.shown.at(0).text.contains(file));
    QCOMPARE(readBytes(file), old);

    QString error;
    // writeFileChecked is also called directly, to show that it reports the failure and keeps the
    // old file.
    QVERIFY(!writeFileChecked(file, QByteArray(size, 'y'), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(file), old);
    // Hidden files are counted too, so a leftover file from a failed write would show up in this
    // count.
    QCOMPARE(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TstDocument::savedocOverAFileChangedOnDisk_data()
{
    QTest::addColumn<QByteArray>("outside"); // what another program leaves; "<gone>": removed
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("changed: Yes overwrites")
        << QByteArray("theirs\r\n") << MsgAnswer::Yes << true << true;
    QTest::newRow("changed: No writes nothing")
        << QByteArray("theirs\r\n") << MsgAnswer::No << true << false;
    // The outside file has the old size but other bytes, so the check compares content and not
    // just length. A Cancel answer to the Yes/No question writes nothing.
    QTest::newRow("same size, other bytes")
        << QByteArray("class B {\r\n}\r\n") << MsgAnswer::Cancel << true << false;
    // Bytes equal to what was opened count as no change, even though the file was written again.
    QTest::newRow("the same bytes written again")
        << QByteArray("class A {\r\n}\r\n") << MsgAnswer::No << false << true;
    // A removed file is written back without a question.
    QTest::newRow("removed: written back unasked")
        << QByteArray("<gone>") << MsgAnswer::No << false << true;
}

void TstDocument::savedocOverAFileChangedOnDisk()
{
    QFETCH(QByteArray, outside);
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    const QString file = path("changed.java");
    writeBytes(file, "class A {\r\n}\r\n");
    Env env;
    env.dialogs.fileAnswers = {file};
    env.doc.opendoc();
    env.box.setText(QStringLiteral("mine\r\n"));
    if (outside == "<gone>")
        QVERIFY(QFile::remove(file));
    else
        writeBytes(file, outside);
    env.msg.answers = {answer};
    // savedoc returns true only when it wrote the file.
    QCOMPARE(env.doc.savedoc(), written);
    QCOMPARE(env.msg.shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(env.msg.shown[0].text, kOverwriteChangedQuestion);
        QCOMPARE(env.msg.shown[0].buttons, MsgButtons::YesNo);
    }
    QCOMPARE(readBytes(file), written ? QByteArray("mine\r\n") : outside);
    QCOMPARE(env.st.dirty, written ? kFalse : kTrue);
    // A write clears both the box's modified flag and st.dirty, and a refusal keeps both.
    QCOMPARE(env.box.isModified(), !written);
    if (!written)
        return;
    // The editor's own save is no change: the next save asks nothing.
    env.box.setText(QStringLiteral("again\r\n"));
    QVERIFY(env.doc.savedoc());
    // The saved bytes become the new reference, so the count of questions does not grow.
    QCOMPARE(env.msg.shown.size(), asked ? 1 : 0);
    QCOMPARE(readBytes(file), QByteArray("again\r\n"));
}

// 再読み込み: the file's new bytes, read as 開く reads them, after a question when the
// text has edits of its own.
void TstDocument::reloadReadsTheFileAsOpenDoes()
{
    const QString file = path("reload.java");
    writeBytes(file, "old\n");
    Env env;
    env.dialogs.fileAnswers = {file};
    env.doc.opendoc();
    const QByteArray theirs = kShiftJisSample + "\nsecond";
    writeBytes(file, theirs);
    env.box.setText(QStringLiteral("mine\r\n"));
    env.msg.answers = {MsgAnswer::No};
    // The box has edits of its own, so reload asks first, and a No leaves the text and returns
    // false.
    QVERIFY(!env.doc.reload());
    QCOMPARE(env.msg.shown.size(), 1);
    QCOMPARE(env.msg.shown[0].text, kReloadQuestion);
    QCOMPARE(env.box.text(), QStringLiteral("mine\r\n"));
    env.msg.answers = {MsgAnswer::Yes};
    QVERIFY(env.doc.reload());
    // The new bytes are read as opening reads them: Shift JIS is detected, and the LF and the
    // missing final end are normalised to CR LF.
    QCOMPARE(env.box.text(), QStringLiteral("－～∥￢①髙\r\nsecond\r\n"));
    QCOMPARE(env.doc.encoding(), TextEncoding::ShiftJis);
    QCOMPARE(env.st.dirty, kFalse);
    QVERIFY(!env.box.isModified());
    // What was read is now what the file was: saving asks nothing and gives the
    // same bytes back.
    QVERIFY(env.doc.savedoc());
    // The reloaded bytes became the reference, so this save asks no overwrite question and writes
    // the LF style and missing final end back as read.
    QCOMPARE(env.msg.shown.size(), 2);
    QCOMPARE(readBytes(file), theirs);
    // Without edits of its own the text is read again unasked.
    writeBytes(file, "third\n");
    // The box is unmodified after the reload, so this reload asks nothing, as the unchanged count
    // shows.
    QVERIFY(env.doc.reload());
    QCOMPARE(env.msg.shown.size(), 2);
    QCOMPARE(env.box.text(), QStringLiteral("third\r\n"));
}

// Runs the tests with no GUI application, since every widget and dialog is a fake.
QTEST_GUILESS_MAIN(TstDocument)
#include "tst_document.moc"
