/*
 * Exercises crash recovery from the record format up to the start-up offer. recoveryBytes and
 * parseRecoveryBytes turn a RecoveryRecord into bytes and back, refusing bad input with a
 * RecoveryFault; readRecoveryFile and writeRecoveryFile do the same on disk in a folder made by
 * makePrivateFolder. RecoveryKeeper writes one file per editor after a pause or a longest wait,
 * and removes it when the edits settle; TextSnapshot gives it the text of a QTextDocument.
 * offerRecoveries reads the files no live keeper holds and, through a ScriptedMsgBox, restores
 * each into the editor or copies it. Tests build records with sample() and stamped(), and leave
 * them on disk with leaveRecovery.
 */
#include "app/recoverykeeper.h"
#include "app/recoveryoffer.h"
#include "core/recoveryfile.h"
#include "fakes/fakedialogs.h"
#include "platform/textsnapshot.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruko;
using namespace ruko::test;

namespace {

// Fixed values that other tests look for in the serialized bytes: refused_data searches for "pid
// 4242", "caret 5\n" and the "/home/taro" path as plain text. The text is 29 UTF-16 units long,
// CRLF lines with a tab and Japanese, so caret 5 falls inside it.
RecoveryRecord sample()
{
    RecoveryRecord r;
    r.pid = 4242;
    r.changed = QDateTime(QDate(2026, 12, 13), QTime(13, 40, 5, 123), Qt::UTC);
    r.path = QStringLiteral("/home/taro/Hello.java");
    r.text = QStringLiteral("class Hello {\r\n\t// こんにちは\r\n}\r\n");
    r.caret = 5;
    return r;
}

// A failed QVERIFY or QCOMPARE here records the failure and returns from this helper only, not
// from the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns "<missing>" rather than an empty array, so a test can assert that a file is absent
// (restoreGoesWhereTheQuestionSays does this when its folder is gone) and still tell that apart
// from an empty file.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A recovery file as a dead editor of another program run would have left it.
QString leaveRecovery(const QString &folder, const RecoveryRecord &r, const QString &name)
{
    // The folder is made without any permission check, as a leftover from an earlier run would be
    // found; a failed write only warns, and the path comes back anyway, so each test checks
    // existence itself.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QString error;
    if (!writeRecoveryFile(path, r, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

int modeOf(const QString &path)
{
    struct stat info;
    // Masks with 0777 so a test compares only the permission bits, 0700 or 0600, without the
    // file-type bits; -1 when stat fails, which matches no expected mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// As sample(), with the file on disk when the edits began.
RecoveryRecord stamped()
{
    // The stamp's values matter only as a present, filled stamp; its serialized form starts with
    // "disk 30 ", the text refused_data corrupts.
    RecoveryRecord r = sample();
    r.disk = FileStamp{true, 30, 1765633205123, QByteArray(64, 'a')};
    return r;
}

// Only restore is set; open and commandLineFile stay at their defaults, so no copy is opened and
// no command-line file is compared.
RecoveryTargets restoring(std::function<bool(const RecoveryRecord &)> restore)
{
    RecoveryTargets targets;
    targets.restore = std::move(restore);
    return targets;
}

QByteArray textField(qsizetype units)
{
    // The whole header line, not just the number, so a replace cannot also hit a digit elsewhere;
    // textField(29) gives "text 29\n" for sample()'s text.
    return "text " + QByteArray::number(units) + '\n';
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these types through the data tables.
Q_DECLARE_METATYPE(ruko::RecoveryRecord)
Q_DECLARE_METATYPE(ruko::RecoveryFault)

class TstRecovery : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void everyCutIsRefused();
    void refused_data();
    void refused();
    void tooLargeIsRefusedUnread();
    void snapshotFollowsEveryEdit_data();
    void snapshotFollowsEveryEdit();
    void keeperTakesTheTextFromTheSnapshot();
    void folderMustBeTheUsersOwn_data();
    void folderMustBeTheUsersOwn();
    void plantedLinkIsLeftAlone();
    void failedWritesSayItOnceAndRetry();
    void publicClassName_data();
    void publicClassName();
    void restoreGoesWhereTheQuestionSays_data();
    void restoreGoesWhereTheQuestionSays();
    void keeperWritesAfterAPauseAndRemovesWhenSettled();
    void keeperWritesDuringLongTyping();
    void differenceFromDisk_data();
    void differenceFromDisk();
    void offerSeveral();
    void discardAsksOnceMore();
    void unreadableIsMovedAside();
    void liveEditorsAreNotOffered();
};

void TstRecovery::roundTrip_data()
{
    QTest::addColumn<RecoveryRecord>("record");
    // Each row is a record that must survive bytes and a file unchanged, compared field by field
    // with ==.
    QTest::newRow("file") << sample();
    RecoveryRecord untitled = sample();
    untitled.path.clear();
    untitled.text.clear();
    untitled.caret = 0;
    QTest::newRow("untitled, empty") << untitled;
    RecoveryRecord odd = sample();
    // A literal backslash-n, a real newline and a CR in the path, plus a non-ASCII name, so the
    // path field's escaping is exercised.
    odd.path = QStringLiteral("/tmp/a\\n b\nc\r/日本語.java");
    odd.encoding = TextEncoding::ShiftJis;
    odd.lineEnds = {LineEnd::Lf, false};
    // A lone surrogate, a lone CR, NUL: whatever the text box holds comes back.
    odd.text = QString(QChar(0xD800)) + QStringLiteral("a\rb") + QChar(0) + QStringLiteral("\n");
    // A caret equal to the text's size, at its very end, is valid; one past it is refused in
    // refused_data.
    odd.caret = odd.text.size();
    QTest::newRow("odd path and text, Shift-JIS, LF, no last end") << odd;
    QTest::newRow("with its file's stamp") << stamped();
    RecoveryRecord noFile = sample();
    // A present but empty stamp, the form keeperTakesTheTextFromTheSnapshot expects for an
    // untitled text.
    noFile.disk = FileStamp{};
    QTest::newRow("no file on disk when the edits began") << noFile;
    RecoveryRecord big = sample();
    big.lineEnds = {LineEnd::Cr, true};
    // 300000 multi-byte characters, to test a length field far beyond the small samples, with CR
    // line ends.
    big.text = QString(300000, QChar(u'あ'));
    QTest::newRow("large, CR") << big;
}

void TstRecovery::roundTrip()
{
    QFETCH(RecoveryRecord, record);
    RecoveryRecord back;
    // Round trip in memory first, so a format fault shows apart from any file-system fault.
    QCOMPARE(parseRecoveryBytes(recoveryBytes(record), &back), RecoveryFault::None);
    QVERIFY(back == record);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/rukojava/recovery"));
    // makePrivateFolder has to create the nested state/rukojava parents too, and the last folder
    // ends up 0700.
    QVERIFY(makePrivateFolder(folder));
    QCOMPARE(modeOf(folder), 0700);
    const QString path = folder + QStringLiteral("/1-a.recovery");
    QString error;
    QVERIFY2(writeRecoveryFile(path, record, &error), qPrintable(error));
    // Readable by the user alone.
    QCOMPARE(modeOf(path), 0600);
    RecoveryRecord fromDisk;
    // Reads back through the file API, which must accept what writeRecoveryFile left, including
    // its 0600 mode.
    QCOMPARE(readRecoveryFile(path, &fromDisk, &error), RecoveryFault::None);
    QVERIFY(fromDisk == record);
}

void TstRecovery::everyCutIsRefused()
{
    // Both forms, so the optional disk field is cut at every byte too.
    for (const QByteArray &whole : {recoveryBytes(sample()), recoveryBytes(stamped())}) {
        // Every strict prefix, from 0 up to size-1: a cut anywhere must be Truncated, except the
        // empty prefix, which may instead be Empty.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            RecoveryRecord r;
            const RecoveryFault fault = parseRecoveryBytes(whole.left(n), &r);
            QVERIFY2(fault == RecoveryFault::Truncated || (n == 0 && fault == RecoveryFault::Empty),
                     qPrintable(QStringLiteral("cut at %1 gave %2").arg(n).arg(int(fault))));
        }
    }
}

void TstRecovery::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<RecoveryFault>("fault");
    const QByteArray whole = recoveryBytes(sample());
    QTest::newRow("empty") << QByteArray() << RecoveryFault::Empty;
    QTest::newRow("a Java source") << QByteArray("class Hello {}\r\n") << RecoveryFault::Foreign;
    // An explicit size of 16, because the literal holds NUL bytes and would otherwise stop at the
    // first one.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                               << RecoveryFault::Foreign;
    QTest::newRow("a later format")
        << QByteArray(whole).replace("recovery 1", "recovery 2") << RecoveryFault::Foreign;
    // Flips one bit two bytes before the last "\nend " line, inside the text, while every length
    // stays right; the parser must still say Damaged.
    QByteArray flipped = whole;
    flipped[whole.lastIndexOf("\nend ") - 2] ^= 1;
    QTest::newRow("a changed byte in the text") << flipped << RecoveryFault::Damaged;
    // Even one byte past the end line makes the whole file Damaged rather than being ignored.
    QTest::newRow("bytes after the end") << whole + "x" << RecoveryFault::Damaged;
    QTest::newRow("a field missing")
        << QByteArray(whole).replace("caret 5\n", "") << RecoveryFault::Damaged;
    // "42x2" keeps the field's length but is not a number.
    QTest::newRow("not a number") << QByteArray(whole).replace("pid 4242", "pid 42x2")
                                  << RecoveryFault::Damaged;
    QTest::newRow("path not UTF-8")
        << QByteArray(whole).replace("/home/taro", "/home/\xff\xfe") << RecoveryFault::Damaged;
    QTest::newRow("bad escape") << QByteArray(whole).replace("/home/taro", "/home\\q")
                                << RecoveryFault::Damaged;
    const QByteArray withStamp = recoveryBytes(stamped());
    QTest::newRow("a stamp that is none")
        << QByteArray(withStamp).replace("disk 30 ", "disk x ") << RecoveryFault::Damaged;
    // Caret 30 against a text of 29 units.
    RecoveryRecord caretOut = sample();
    caretOut.caret = caretOut.text.size() + 1;
    QTest::newRow("caret past the text") << recoveryBytes(caretOut) << RecoveryFault::Damaged;
    // A claimed 9999 units with only the real bytes behind them is Truncated, as a cut file would
    // be, not Damaged.
    QTest::newRow("text length beyond the file")
        << QByteArray(whole).replace(textField(sample().text.size()), textField(9999))
        << RecoveryFault::Truncated;
}

void TstRecovery::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(RecoveryFault, fault);
    // The output record is filled with a marker text first; a refused parse must leave it as it
    // was, so a failed read never half-fills a record.
    RecoveryRecord r = sample();
    r.text = QStringLiteral("untouched");
    QCOMPARE(parseRecoveryBytes(bytes, &r), fault);
    QCOMPARE(r.text, QStringLiteral("untouched"));
    // Every fault the table yields has a message to show.
    QVERIFY(!recoveryFaultText(fault).isEmpty());
}

void TstRecovery::tooLargeIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.recovery"));
    RecoveryRecord r = sample();
    // 5000 characters make a file well over the 4096 limit passed below.
    r.text = QString(5000, QChar(u'x'));
    QString error;
    QVERIFY(writeRecoveryFile(path, r, &error));
    RecoveryRecord back;
    QCOMPARE(readRecoveryFile(path, &back, &error, 4096), RecoveryFault::TooLarge);
    // A header that claims more text than may be read is refused before the text.
    const QByteArray claims = QByteArray(recoveryBytes(sample()))
                                  .replace(textField(sample().text.size()), textField(3000));
    // The header claims 3000 units but the bytes are short; TooLarge rather than Truncated shows
    // that the size limit is checked before the text is read.
    QCOMPARE(parseRecoveryBytes(claims, &back, 4096), RecoveryFault::TooLarge);
    // The same file reads fine under a limit of 1 << 20 (1048576), so the limit comes only from
    // this fourth argument.
    QCOMPARE(readRecoveryFile(path, &back, &error, 1 << 20), RecoveryFault::None);
}

void TstRecovery::keeperWritesAfterAPauseAndRemovesWhenSettled()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QString text = QStringLiteral("abc");
    bool edits = true;
    // The first function builds the record to write, the second says whether there are unsaved
    // edits; the lambdas capture text and edits by reference, so the test steers both between
    // calls.
    RecoveryKeeper keeper(
        folder,
        [&] {
            RecoveryRecord r;
            r.text = text;
            return r;
        },
        [&] { return edits; });
    // The first interval is the pause after a change and the second the longest wait, as
    // keeperWritesDuringLongTyping shows by swapping them: 100 ms here, with the 100 s wait never
    // reached.
    keeper.setIntervals(100, 100000);
    keeper.textChanged();
    QVERIFY(!QFileInfo::exists(keeper.filePath())); // not on the change itself
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(keeper.filePath()), 20000);
    RecoveryRecord back;
    QString error;
    QCOMPARE(readRecoveryFile(keeper.filePath(), &back, &error), RecoveryFault::None);
    QCOMPARE(back.text, text);
    QCOMPARE(back.pid, QCoreApplication::applicationPid());
    QVERIFY(back.changed.isValid());

    text = QStringLiteral("abcd");
    // flushNow writes at once, without the pause: the file holds the new text when it returns.
    keeper.flushNow();
    QCOMPARE(readRecoveryFile(keeper.filePath(), &back, &error), RecoveryFault::None);
    QCOMPARE(back.text, text);

    edits = false;
    // With edits false, the file is removed; QTRY allows for this happening later.
    keeper.editsSettled();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keeper.filePath()), 20000);

    // Undone to the saved text: the pause removes the file rather than writing it.
    edits = true;
    keeper.flushNow();
    QVERIFY(QFileInfo::exists(keeper.filePath()));
    edits = false;
    // After the pause, a change with edits false removes the file rather than writing the saved
    // text.
    keeper.textChanged();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keeper.filePath()), 20000);

    // The end of a session keeps it; nothing removes it after.
    edits = true;
    // endSession keeps the file while edits remain, and neither editsSettled nor discard removes
    // it after that.
    keeper.endSession();
    QVERIFY(QFileInfo::exists(keeper.filePath()));
    keeper.editsSettled();
    keeper.discard();
    QVERIFY(QFileInfo::exists(keeper.filePath()));
}

void TstRecovery::keeperWritesDuringLongTyping()
{
    QTemporaryDir dir;
    int written = 0;
    RecoveryKeeper keeper(
        dir.filePath(QStringLiteral("recovery")),
        [&] {
            ++written;
            return RecoveryRecord();
        },
        [] { return true; });
    // A pause of 60 s and a longest wait of 200 ms: typing every 20 ms keeps restarting the pause,
    // so any write must come from the longest wait.
    keeper.setIntervals(60000, 200);
    // Changes keep coming, never a pause: the longest wait still writes.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &keeper, &RecoveryKeeper::textChanged);
    typing.start(20);
    keeper.textChanged();
    // written counts calls to the record builder; two or more while typing goes on shows that the
    // longest wait wrote again and again.
    QTRY_VERIFY_WITH_TIMEOUT(written >= 2, 20000);
    typing.stop();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(keeper.filePath()), 20000);
}

void TstRecovery::differenceFromDisk_data()
{
    // Rows where kept and disk use different line ends still compare line by line on content
    // alone.
    QTest::addColumn<QByteArray>("disk"); // "<none>": no file
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("said");
    QTest::newRow("second line") << QByteArray("a\r\nb\r\nc\r\n") << "a\r\nB\r\nc\r\n"
                                 << "ディスク上のファイルと違う最初の行：2 行目「B」";
    QTest::newRow("added at the end") << QByteArray("a\nb") << "a\r\nb\r\nnew\r\n"
                                      << "ディスク上のファイルと違う最初の行：3 行目「new」";
    QTest::newRow("lines removed") << QByteArray("a\r\nb\r\n") << "a\r\n"
                                   << "ディスク上のファイルと違う最初の行：2 行目「（行なし）」";
    QTest::newRow("same") << QByteArray("a\r\nb\r\n") << "a\r\nb\r\n"
                          << "ディスク上のファイルと同じ内容です。";
    QTest::newRow("no file") << QByteArray("<none>") << "a\r\n"
                             << "ディスク上にファイルがありません。";
}

void TstRecovery::differenceFromDisk()
{
    QFETCH(QByteArray, disk);
    QFETCH(QString, kept);
    QFETCH(QString, said);
    QTemporaryDir dir;
    RecoveryRecord r = sample();
    r.path = dir.filePath(QStringLiteral("Hello.java"));
    if (disk != "<none>")
        writeBytes(r.path, disk);
    r.text = kept;
    QCOMPARE(ruko::differenceFromDisk(r), said);
}

void TstRecovery::offerSeveral()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString source = dir.filePath(QStringLiteral("Hello.java"));
    writeBytes(source, "class Hello {}\r\n");

    RecoveryRecord first = sample();
    first.path = source;
    first.text = QStringLiteral("class Hello { int x; }\r\n");
    RecoveryRecord second = sample();
    second.path = source;
    second.changed = first.changed.addSecs(60);
    second.text = QStringLiteral("class Hello {\r\nint y; }\r\n");
    second.lineEnds = {LineEnd::Lf, false};
    RecoveryRecord third = sample();
    third.path.clear();
    third.changed = first.changed.addSecs(120);
    third.text = QStringLiteral("無題のテキスト\r\n");
    // Not in the order of their changes, and not by name either.
    const QString p3 = leaveRecovery(folder, third, QStringLiteral("1-a.recovery"));
    const QString p2 = leaveRecovery(folder, second, QStringLiteral("2-b.recovery"));
    const QString p1 = leaveRecovery(folder, first, QStringLiteral("3-c.recovery"));

    ScriptedMsgBox msg;
    QList<RecoveryRecord> restored;
    // Only the earliest, first, goes into the editor; the later ones for the same file are copied,
    // and the untitled one goes to the home folder because it has no folder of its own.
    QVERIFY(offerRecoveries(folder, home, msg, restoring([&](const RecoveryRecord &r) {
                                restored.append(r);
                                return true;
                            })));
    QCOMPARE(restored.size(), 1);
    QVERIFY(restored.first() == first);
    // One question per record, each offering 復元 and 破棄 with index 0.
    QCOMPARE(msg.offered.size(), 3);
    QCOMPARE(msg.offered.first().first, (QStringList{"復元", "破棄"}));
    QCOMPARE(msg.offered.first().second, 0);
    QCOMPARE(msg.shown.first().title, QStringLiteral("復元の確認"));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("Hello.java")));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("1 行目「class Hello { int x; }」")));
    // The question shows the change time in local time with seconds.
    QVERIFY(msg.shown.first().text.contains(
        first.changed.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))));
    // shown holds, in order: question for first, question for second, message for second, question
    // for third, message for third; index 3 is the untitled one.
    QVERIFY(msg.shown.at(3).text.contains(QStringLiteral("ファイル：無題")));

    // The later ones were saved in a folder of their own beside their file, or in the
    // home folder, under the file's name; the question said so before, a message after.
    const QString stamp2 = second.changed.toLocalTime().toString("yyyyMMdd-HHmmss");
    const QString beside =
        dir.filePath(QStringLiteral("Hello.recovered-%1/Hello.java").arg(stamp2));
    // Written in second's own style, LF with no last line end, so the text's CRLF becomes LF and
    // the final end is dropped.
    QCOMPARE(readBytes(beside), QByteArray("class Hello {\nint y; }")); // in its file's style
    const QString stamp3 = third.changed.toLocalTime().toString("yyyyMMdd-HHmmss");
    const QString inHome = home + QStringLiteral("/無題.recovered-%1/無題.java").arg(stamp3);
    // Kept as it was, with CRLF and UTF-8 bytes.
    QCOMPARE(readBytes(inHome), QStringLiteral("無題のテキスト\r\n").toUtf8());
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("編集中のテキストとして開きます")));
    // Questions 1 and 3 name the copy's path rather than promising the editor; messages 2 and 4
    // name it again after writing.
    for (int i : {1, 3}) {
        QVERIFY(!msg.shown.at(i).text.contains(QStringLiteral("編集中のテキストとして開きます")));
        QVERIFY(msg.shown.at(i).text.contains(QDir::toNativeSeparators(i == 1 ? beside : inHome)));
    }
    QVERIFY(msg.shown.at(2).text.contains(QDir::toNativeSeparators(beside)));
    QVERIFY(msg.shown.at(4).text.contains(QDir::toNativeSeparators(inHome)));
    // The user's own file is untouched; every recovery file is gone.
    QCOMPARE(readBytes(source), QByteArray("class Hello {}\r\n"));
    for (const QString &p : {p1, p2, p3})
        QVERIFY(!QFileInfo::exists(p));
}

void TstRecovery::discardAsksOnceMore()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString path = leaveRecovery(folder, sample(), QStringLiteral("7-x.recovery"));
    ScriptedMsgBox msg;
    int restores = 0;
    // The comma operator counts the call and returns true, a restore the editor kept.
    auto restore = [&](const RecoveryRecord &) { return ++restores, true; };

    // 破棄, then No: asked again; 復元 then.
    msg.choices = {1, 0};
    msg.answers = {MsgAnswer::No};
    QVERIFY(offerRecoveries(folder, dir.path(), msg, restoring(restore)));
    QCOMPARE(restores, 1);
    QCOMPARE(msg.offered.size(), 2);
    QVERIFY(!QFileInfo::exists(path));

    // 破棄, then Yes: gone, nothing restored.
    leaveRecovery(folder, sample(), QStringLiteral("7-x.recovery"));
    msg = ScriptedMsgBox();
    msg.choices = {1};
    msg.answers = {MsgAnswer::Yes};
    // A confirmed discard restores nothing, the call returns false and the file is removed; the
    // confirmation is shown with Yes and No buttons.
    QVERIFY(!offerRecoveries(folder, dir.path(), msg, restoring(restore)));
    QCOMPARE(restores, 1);
    QCOMPARE(msg.shown.at(1).buttons, MsgButtons::YesNo);
    QVERIFY(!QFileInfo::exists(path));

    // Closed without an answer: kept for the next start.
    leaveRecovery(folder, sample(), QStringLiteral("7-x.recovery"));
    msg = ScriptedMsgBox();
    // -1 stands for the dialog being closed with no choice: the file is kept for the next start.
    msg.choices = {-1};
    QVERIFY(!offerRecoveries(folder, dir.path(), msg, restoring(restore)));
    QVERIFY(QFileInfo::exists(path));

    // A restore the editor could not keep safe leaves the file.
    msg = ScriptedMsgBox();
    // With no scripted choice the record goes to restore, which fails here; the call still returns
    // true, but the file stays.
    QVERIFY(offerRecoveries(folder, dir.path(), msg,
                            restoring([](const RecoveryRecord &) { return false; })));
    QVERIFY(QFileInfo::exists(path));
}

void TstRecovery::unreadableIsMovedAside()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QDir().mkpath(folder);
    const QString torn = folder + QStringLiteral("/8-torn.recovery");
    // The first 100 bytes of a valid file: a cut file that must be reported, not offered.
    writeBytes(torn, recoveryBytes(sample()).left(100));
    // A write that never reached its rename is no recovery file.
    const QString leftover = folder + QStringLiteral("/8-torn.recovery.Ab12Cd");
    writeBytes(leftover, "partial");
    ScriptedMsgBox msg;
    QVERIFY(!offerRecoveries(folder, dir.path(), msg,
                             restoring([](const RecoveryRecord &) { return true; })));
    QCOMPARE(msg.shown.size(), 1);
    QCOMPARE(msg.shown.first().title, QStringLiteral("復元の確認"));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("ファイルが途中で切れています。")));
    // The message names the new .unreadable path, and the torn file moves there byte for byte.
    QVERIFY(msg.shown.first().text.contains(torn + QStringLiteral(".unreadable")));
    QVERIFY(!QFileInfo::exists(torn));
    QCOMPARE(readBytes(torn + QStringLiteral(".unreadable")), recoveryBytes(sample()).left(100));
    QVERIFY(!QFileInfo::exists(leftover));
    // Set aside once: the next start says nothing more about it.
    msg = ScriptedMsgBox();
    // The .unreadable name is not read as a recovery file, so nothing is shown a second time.
    offerRecoveries(folder, dir.path(), msg,
                    restoring([](const RecoveryRecord &) { return true; }));
    QVERIFY(msg.shown.isEmpty());
}

void TstRecovery::liveEditorsAreNotOffered()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    // flushNow puts a file for a keeper alive in this process, which must not be offered.
    RecoveryKeeper live(
        folder, [] { return sample(); }, [] { return true; });
    live.flushNow();
    // This very process, under another editor's name: its keeper is gone.
    const QString ownDead =
        leaveRecovery(folder, sample(),
                      QStringLiteral("%1-dead.recovery").arg(QCoreApplication::applicationPid()));
    // The parent of this test runs, but it is another program: its number means nothing.
    const QString otherProgram =
        leaveRecovery(folder, sample(), QStringLiteral("%1-other.recovery").arg(getppid()));
    const QStringList found = abandonedRecoveryFiles(folder);
    QVERIFY(!found.contains(live.filePath()));
    QVERIFY(found.contains(ownDead));
    QVERIFY(found.contains(otherProgram));
    // Exactly the two dead files, with nothing else found in the folder.
    QCOMPARE(found.size(), 2);
}

namespace {

// Each value picks one case in snapshotFollowsEveryEdit's switch.
enum class Edit {
    TypeAtEnd,
    EnterInMiddle,
    PasteLinesAcrossPieces,
    RemoveAcrossPieces,
    SelectAllDelete,
    SetPlainText,
    UndoRedo,
    EditBlock,
    InsertAtStart
};

// A text of several pieces, with lines.
QString bigText()
{
    QString text;
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("line %1 あいう\n").arg(i);
    return text;
}

} // namespace

void TstRecovery::snapshotFollowsEveryEdit_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("typing at the end") << Edit::TypeAtEnd;
    QTest::newRow("Enter in the middle") << Edit::EnterInMiddle;
    QTest::newRow("pasting lines across pieces") << Edit::PasteLinesAcrossPieces;
    QTest::newRow("removing across pieces") << Edit::RemoveAcrossPieces;
    QTest::newRow("select all, delete") << Edit::SelectAllDelete;
    QTest::newRow("a new text") << Edit::SetPlainText;
    QTest::newRow("undo, redo") << Edit::UndoRedo;
    QTest::newRow("one edit block of several changes") << Edit::EditBlock;
    QTest::newRow("inserting at the start") << Edit::InsertAtStart;
}

void TstRecovery::snapshotFollowsEveryEdit()
{
    QFETCH(Edit, edit);
    QPlainTextEdit box;
    box.setPlainText(bigText());
    QTextDocument *doc = box.document();
    // of gives one snapshot per document: asking again returns the same object.
    TextSnapshot *snapshot = TextSnapshot::of(doc);
    QCOMPARE(TextSnapshot::of(doc), snapshot);
    QSignalSpy changes(snapshot, &TextSnapshot::changed);
    // Taken before the edit, so the end of the test can check that a later edit does not change
    // it.
    const TextSnapshot::Chunks before = snapshot->take();
    const QString beforeText = doc->toRawText();
    QTextCursor c(doc);
    switch (edit) {
    case Edit::TypeAtEnd:
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        break;
    case Edit::EnterInMiddle:
        // The start of the middle block, from blockCount()/2, away from both ends.
        box.setTextCursor(QTextCursor(doc->findBlockByNumber(doc->blockCount() / 2)));
        QTest::keyClick(&box, Qt::Key_Return);
        break;
    case Edit::PasteLinesAcrossPieces:
        c.setPosition(100000);
        // 150001 characters with many line breaks at 100000, crossing piece boundaries.
        c.insertText(bigText().left(150001));
        break;
    case Edit::RemoveAcrossPieces:
        c.setPosition(1000);
        // Selects from 1000 to 200000, a removal that spans pieces.
        c.setPosition(200000, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        break;
    case Edit::SelectAllDelete:
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        break;
    case Edit::SetPlainText:
        box.setPlainText(QStringLiteral("class A {\n}\n"));
        break;
    case Edit::UndoRedo:
        c.setPosition(70000);
        c.insertText(QStringLiteral("x\ny"));
        box.undo();
        // After undo, the snapshot must match the text from before the insert.
        QCOMPARE(snapshot->take().rawText(), beforeText);
        box.redo();
        break;
    case Edit::EditBlock:
        c.beginEditBlock();
        c.setPosition(10);
        c.insertText(QStringLiteral("first\n"));
        // characterCount() counts the document's final paragraph separator, so the last position
        // one can insert at is characterCount()-1.
        c.setPosition(doc->characterCount() - 1);
        c.insertText(QStringLiteral("\nlast"));
        // Removes four characters near the start, inside the same edit block as the inserts.
        c.setPosition(5);
        c.setPosition(9, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.endEditBlock();
        break;
    case Edit::InsertAtStart:
        c.insertText(QStringLiteral("//\n"));
        break;
    }
    // Whatever the edit, at least one changed signal is sent.
    QVERIFY(!changes.isEmpty());
    const TextSnapshot::Chunks after = snapshot->take();
    // The snapshot holds one unit fewer than characterCount(), which counts the final separator.
    QCOMPARE(after.size(), qsizetype(doc->characterCount() - 1));
    QCOMPARE(after.rawText(), doc->toRawText());
    // text() gives each ParagraphSeparator as CRLF, the form stored in recovery records.
    QCOMPARE(snapshot->text(),
             doc->toRawText().replace(QChar::ParagraphSeparator, QStringLiteral("\r\n")));
    // A snapshot taken before stays as it was.
    QCOMPARE(before.rawText(), beforeText);
}

void TstRecovery::keeperTakesTheTextFromTheSnapshot()
{
    QTemporaryDir dir;
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("a\nb"));
    QString path = dir.filePath(QStringLiteral("A.java"));
    writeBytes(path, "a\nb");
    // The record builder sets only the path; after follow the text comes from the snapshot, and so
    // does the disk stamp taken when the edits begin.
    RecoveryKeeper keeper(
        dir.filePath(QStringLiteral("recovery")),
        [&] {
            RecoveryRecord r;
            r.path = path;
            return r;
        },
        [] { return true; });
    keeper.setIntervals(100, 100000);
    keeper.follow(TextSnapshot::of(box.document()));
    // A change by the program itself is a change too.
    QTextCursor(box.document()).insertText(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(keeper.filePath()), 30000);
    RecoveryRecord back;
    QString error;
    QCOMPARE(readRecoveryFile(keeper.filePath(), &back, &error), RecoveryFault::None);
    // "x" before "a", and the document's line break stored as CRLF.
    QCOMPARE(back.text, QStringLiteral("xa\r\nb"));
    // What the file was when the edits began.
    QVERIFY(back.disk);
    // The stamp matches the file on disk, which has not changed since the edits began.
    QVERIFY(!fileChangedSince(path, *back.disk));
    // An untitled text had no file.
    path.clear();
    // Once the path is empty, the next write records an empty stamp rather than the file's.
    keeper.flushNow();
    QCOMPARE(readRecoveryFile(keeper.filePath(), &back, &error), RecoveryFault::None);
    QCOMPARE(back.disk, std::optional<FileStamp>(FileStamp{}));
}

void TstRecovery::folderMustBeTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    // A row with an empty reason expects the folder to be accepted.
    QTest::addColumn<QString>("reason"); // empty: accepted
    QTest::newRow("a link to a folder") << "link"
                                        << "フォルダーがシンボリックリンクです";
    QTest::newRow("a file in its place") << "file"
                                         << "フォルダーでないものがあります";
    QTest::newRow("another user's, open to all") << "foreign"
                                                 << "ほかのユーザーのもの";
    // The user's own folder, open to the group, is not refused: it is closed down to 0700.
    QTest::newRow("the user's own, open to the group: closed") << "group"
                                                               << "";
}

void TstRecovery::folderMustBeTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    if (kind == "link") {
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (kind == "file") {
        writeBytes(folder, "x");
    } else {
        QVERIFY(QDir().mkpath(folder));
        // 0777 so the foreign and group rows start from a folder open to everyone.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        if (kind == "foreign") {
            if (::geteuid() != 0)
                QSKIP("Only root can give a folder to another user.");
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
    }
    RecoveryKeeper keeper(
        folder, [] { return sample(); }, [] { return true; });
    QSignalSpy notices(&keeper, &RecoveryKeeper::noticeChanged);
    // Two flushes, to show that a refused folder brings a single notice.
    keeper.flushNow();
    keeper.flushNow();
    // Lets any pending signal arrive before the notices are counted.
    QCoreApplication::processEvents();
    if (reason.isEmpty()) {
        QVERIFY(isOwnRegularFile(keeper.filePath()));
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(notices.isEmpty());
        return;
    }
    // Said once, with the reason; nothing written anywhere.
    QCOMPARE(notices.size(), 1);
    const QString said = notices.first().first().toString();
    QVERIFY2(said.startsWith(QStringLiteral("復元用ファイルを書けません")) && said.contains(reason),
             qPrintable(said));
    // The link row must not write through the link into the folder it points to.
    QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // In the file row the path is a plain file, so there is nothing to list.
    if (kind != "file")
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Nor is such a folder read.
    QCOMPARE(abandonedRecoveryFiles(folder), QStringList());
}

void TstRecovery::plantedLinkIsLeftAlone()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString target = dir.filePath(QStringLiteral(".bashrc"));
    writeBytes(target, "export PATH\n");
    RecoveryKeeper keeper(
        folder, [] { return sample(); }, [] { return true; });
    QSignalSpy notices(&keeper, &RecoveryKeeper::noticeChanged);
    QVERIFY(makePrivateFolder(folder));
    // The keeper's own file name is a link to a file of the user's; a write must not follow it.
    QVERIFY(QFile::link(target, keeper.filePath()));
    // A dead editor's name too: not offered, not read, not removed.
    const QString planted = folder + QStringLiteral("/1-x.recovery");
    QVERIFY(QFile::link(target, planted));
    keeper.flushNow();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
    // The notice says something else is in the way, and the target keeps its bytes.
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("ほかのものがあります")));
    QCOMPARE(readBytes(target), QByteArray("export PATH\n"));
    QVERIFY(QFileInfo(keeper.filePath()).isSymLink());
    // A link named like a dead editor's file is not offered.
    QCOMPARE(abandonedRecoveryFiles(folder), QStringList());
    RecoveryRecord r;
    QString error;
    QCOMPARE(readRecoveryFile(planted, &r, &error), RecoveryFault::Unreadable);
    // Neither settling nor another flush removes either link.
    keeper.editsSettled();
    keeper.flushNow();
    QVERIFY(QFileInfo(planted).isSymLink());
    QVERIFY(QFileInfo(keeper.filePath()).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("export PATH\n"));
}

void TstRecovery::failedWritesSayItOnceAndRetry()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/recovery"));
    RecoveryKeeper keeper(
        folder, [] { return sample(); }, [] { return true; });
    keeper.setIntervals(50, 100000);
    QSignalSpy notices(&keeper, &RecoveryKeeper::noticeChanged);
    // The first write also makes the missing state/recovery folders.
    keeper.flushNow();
    QVERIFY(isOwnRegularFile(keeper.filePath()));

    // The folder removed: made again at the next change, without a word.
    QVERIFY(QDir(dir.filePath(QStringLiteral("state"))).removeRecursively());
    // Once the folder is deleted, the next change makes it again with no notice.
    keeper.textChanged();
    QTRY_VERIFY_WITH_TIMEOUT(isOwnRegularFile(keeper.filePath()), 30000);

    // Something in its way: said once, however often it is tried.
    QVERIFY(QDir(folder).removeRecursively());
    // A plain file where the folder belongs makes every write fail.
    writeBytes(folder, "in the way");
    for (int i = 0; i < 3; ++i)
        keeper.flushNow();
    // Three failed flushes, one notice.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
    QVERIFY(notices.first().first().toString().startsWith(
        QStringLiteral("復元用ファイルを書けません：")));
    // Gone again: the next change writes, and the notice is taken back.
    QVERIFY(QFile::remove(folder));
    // With the blocker gone, the next change writes again and sends an empty notice, which takes
    // the earlier one back.
    keeper.textChanged();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 30000);
    QCOMPARE(notices.last().first().toString(), QString());
    QVERIFY(isOwnRegularFile(keeper.filePath()));
}

void TstRecovery::publicClassName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    // Each row gives a source and the top-level public type publicClassName must find, or "" when
    // there is none.
    QTest::newRow("applet") << "import java.applet.*;\r\npublic class Lf extends Applet {\r\n}"
                            << "Lf";
    QTest::newRow("modifiers, generics") << "public final class Box<T> {}"
                                         << "Box";
    QTest::newRow("after a comment and a string naming another")
        << "// public class Fake\r\n/* public class No */ class A { String s = \"public class S\"; "
           "}"
           "\r\npublic class Real {}"
        << "Real";
    QTest::newRow("a nested public class is not the file's")
        << "class Outer { public class Inner {} }\r\npublic interface Shape {}"
        << "Shape";
    QTest::newRow("none") << "class Hello {}"
                          << "";
    QTest::newRow("Japanese name") << "public class 挨拶 {}"
                                   << "挨拶";
}

void TstRecovery::publicClassName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QCOMPARE(ruko::publicClassName(source), name);
}

void TstRecovery::restoreGoesWhereTheQuestionSays_data()
{
    QTest::addColumn<bool>("changedOnDisk");
    // own means the command line names this record's file, and other means a different one.
    QTest::addColumn<QString>("commandLine"); // "", "own" or "other"
    QTest::addColumn<bool>("folderMissing");  // the file's folder is gone: home instead
    QTest::addColumn<QString>("fate");        // "editor", "copy and open", "copy"
    QTest::newRow("unchanged") << false << "" << false << "editor";
    QTest::newRow("changed on disk") << true << "" << false << "copy and open";
    // Another file on the command line takes the editor, so this record is only copied.
    QTest::newRow("unchanged, another file on the command line")
        << false << "other" << false << "copy";
    QTest::newRow("unchanged, its own file on the command line")
        << false << "own" << false << "editor";
    // Changed on disk wins over being named on the command line: copied, not restored.
    QTest::newRow("changed, its own file on the command line") << true << "own" << false << "copy";
    QTest::newRow("its folder gone, another file on the command line")
        << false << "other" << true << "copy";
}

void TstRecovery::restoreGoesWhereTheQuestionSays()
{
    QFETCH(bool, changedOnDisk);
    QFETCH(QString, commandLine);
    QFETCH(bool, folderMissing);
    QFETCH(QString, fate);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString source = folderMissing ? dir.filePath(QStringLiteral("gone/Lf.java"))
                                         : dir.filePath(QStringLiteral("Lf.java"));
    const QByteArray original = "public class Lf {}\r\n";
    if (!folderMissing)
        writeBytes(source, original);
    RecoveryRecord r = sample();
    r.path = source;
    r.text = QStringLiteral("public class Lf { int kept; }\r\n");
    // The stamp is taken before the file may be rewritten, so a changedOnDisk row leaves the
    // record's stamp older than the file.
    r.disk = fileStampOf(source);
    QByteArray onDisk = original;
    if (changedOnDisk) {
        onDisk = "public class Lf { int newer; }\r\n";
        writeBytes(source, onDisk);
    }
    const QString recoveryFile = leaveRecovery(folder, r, QStringLiteral("9-x.recovery"));

    ScriptedMsgBox msg;
    QList<RecoveryRecord> restored;
    QStringList opened;
    RecoveryTargets targets;
    targets.restore = [&](const RecoveryRecord &record) {
        restored.append(record);
        return true;
    };
    targets.open = [&](const QString &path) {
        opened.append(path);
        return true;
    };
    if (commandLine == "own")
        targets.commandLineFile = source;
    else if (commandLine == "other")
        targets.commandLineFile = dir.filePath(QStringLiteral("Other.java"));
    // offerRecoveries returns false only in the copy rows, where nothing went to the editor and no
    // copy was opened.
    QCOMPARE(offerRecoveries(folder, home, msg, targets), fate != "copy");

    const QString question = msg.shown.first().text;
    QCOMPARE(question.contains(QStringLiteral("このファイルは、編集のあとで変更されています。")),
             changedOnDisk);
    QVERIFY(!QFileInfo::exists(recoveryFile));
    // The user's file is untouched whatever happens.
    QCOMPARE(readBytes(source), folderMissing ? QByteArray("<missing>") : onDisk);
    if (fate == "editor") {
        QVERIFY(question.contains(QStringLiteral("この内容を編集中のテキストとして開きます。")));
        QCOMPARE(restored.size(), 1);
        QVERIFY(opened.isEmpty());
        return;
    }
    QVERIFY(restored.isEmpty());
    // A folder of its own, the file under its own name: it compiles as it is.
    const QString stamp = r.changed.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The copy goes in a folder named after the class and the change time, beside the source or in
    // home when the source's folder is gone, and keeps the name Lf.java so it still compiles.
    const QString copy =
        (folderMissing ? home : dir.path()) + QStringLiteral("/Lf.recovered-%1/Lf.java").arg(stamp);
    QCOMPARE(readBytes(copy), QByteArray("public class Lf { int kept; }\r\n"));
    QVERIFY2(question.contains(QDir::toNativeSeparators(copy)), qPrintable(question));
    QCOMPARE(question.contains(QStringLiteral("ホームフォルダーに保存します")), folderMissing);
    if (fate == "copy and open") {
        QVERIFY(question.contains(QStringLiteral("保存して開きます")));
        QCOMPARE(opened, QStringList{copy});
        // Copy and open needs no message after the question: the opened copy shows it.
        QCOMPARE(msg.shown.size(), 1);
    } else {
        QVERIFY(question.contains(QStringLiteral("この内容を次のファイルに保存します。")));
        QVERIFY(opened.isEmpty());
        // Named in a message.
        QCOMPARE(msg.shown.size(), 2);
        QVERIFY(msg.shown.at(1).text.contains(QDir::toNativeSeparators(copy)));
    }
}

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
