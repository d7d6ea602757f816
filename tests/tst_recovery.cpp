#include "app/recoverykeeper.h"
#include "app/recoveryoffer.h"
#include "core/recoveryfile.h"
#include "fakes/fakedialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruko;
using namespace ruko::test;

namespace {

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

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A recovery file as a dead editor of another program run would have left it.
QString leaveRecovery(const QString &folder, const RecoveryRecord &r, const QString &name)
{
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
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QByteArray textField(qsizetype units)
{
    return "text " + QByteArray::number(units) + '\n';
}

} // namespace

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
    QTest::newRow("file") << sample();
    RecoveryRecord untitled = sample();
    untitled.path.clear();
    untitled.text.clear();
    untitled.caret = 0;
    QTest::newRow("untitled, empty") << untitled;
    RecoveryRecord odd = sample();
    odd.path = QStringLiteral("/tmp/a\\n b\nc\r/日本語.java");
    odd.encoding = TextEncoding::ShiftJis;
    odd.lineEnds = {LineEnd::Lf, false};
    // A lone surrogate, a lone CR, NUL: whatever the text box holds comes back.
    odd.text = QString(QChar(0xD800)) + QStringLiteral("a\rb") + QChar(0) + QStringLiteral("\n");
    odd.caret = odd.text.size();
    QTest::newRow("odd path and text, Shift-JIS, LF, no last end") << odd;
    RecoveryRecord big = sample();
    big.lineEnds = {LineEnd::Cr, true};
    big.text = QString(300000, QChar(u'あ'));
    QTest::newRow("large, CR") << big;
}

void TstRecovery::roundTrip()
{
    QFETCH(RecoveryRecord, record);
    RecoveryRecord back;
    QCOMPARE(parseRecoveryBytes(recoveryBytes(record), &back), RecoveryFault::None);
    QVERIFY(back == record);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/rukojava/recovery"));
    QVERIFY(makePrivateFolder(folder));
    QCOMPARE(modeOf(folder), 0700);
    const QString path = folder + QStringLiteral("/1-a.recovery");
    QString error;
    QVERIFY2(writeRecoveryFile(path, record, &error), qPrintable(error));
    // Readable by the user alone.
    QCOMPARE(modeOf(path), 0600);
    RecoveryRecord fromDisk;
    QCOMPARE(readRecoveryFile(path, &fromDisk, &error), RecoveryFault::None);
    QVERIFY(fromDisk == record);
}

void TstRecovery::everyCutIsRefused()
{
    const QByteArray whole = recoveryBytes(sample());
    for (qsizetype n = 0; n < whole.size(); ++n) {
        RecoveryRecord r;
        const RecoveryFault fault = parseRecoveryBytes(whole.left(n), &r);
        QVERIFY2(fault == RecoveryFault::Truncated || (n == 0 && fault == RecoveryFault::Empty),
                 qPrintable(QStringLiteral("cut at %1 gave %2").arg(n).arg(int(fault))));
    }
}

void TstRecovery::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<RecoveryFault>("fault");
    const QByteArray whole = recoveryBytes(sample());
    QTest::newRow("empty") << QByteArray() << RecoveryFault::Empty;
    QTest::newRow("a Java source") << QByteArray("class Hello {}\r\n") << RecoveryFault::Foreign;
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                               << RecoveryFault::Foreign;
    QTest::newRow("a later format")
        << QByteArray(whole).replace("recovery 1", "recovery 2") << RecoveryFault::Foreign;
    QByteArray flipped = whole;
    flipped[whole.lastIndexOf("\nend ") - 2] ^= 1;
    QTest::newRow("a changed byte in the text") << flipped << RecoveryFault::Damaged;
    QTest::newRow("bytes after the end") << whole + "x" << RecoveryFault::Damaged;
    QTest::newRow("a field missing")
        << QByteArray(whole).replace("caret 5\n", "") << RecoveryFault::Damaged;
    QTest::newRow("not a number") << QByteArray(whole).replace("pid 4242", "pid 42x2")
                                  << RecoveryFault::Damaged;
    QTest::newRow("path not UTF-8")
        << QByteArray(whole).replace("/home/taro", "/home/\xff\xfe") << RecoveryFault::Damaged;
    QTest::newRow("bad escape") << QByteArray(whole).replace("/home/taro", "/home\\q")
                                << RecoveryFault::Damaged;
    RecoveryRecord caretOut = sample();
    caretOut.caret = caretOut.text.size() + 1;
    QTest::newRow("caret past the text") << recoveryBytes(caretOut) << RecoveryFault::Damaged;
    QTest::newRow("text length beyond the file")
        << QByteArray(whole).replace(textField(sample().text.size()), textField(9999))
        << RecoveryFault::Truncated;
}

void TstRecovery::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(RecoveryFault, fault);
    RecoveryRecord r = sample();
    r.text = QStringLiteral("untouched");
    QCOMPARE(parseRecoveryBytes(bytes, &r), fault);
    QCOMPARE(r.text, QStringLiteral("untouched"));
    QVERIFY(!recoveryFaultText(fault).isEmpty());
}

void TstRecovery::tooLargeIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.recovery"));
    RecoveryRecord r = sample();
    r.text = QString(5000, QChar(u'x'));
    QString error;
    QVERIFY(writeRecoveryFile(path, r, &error));
    RecoveryRecord back;
    QCOMPARE(readRecoveryFile(path, &back, &error, 4096), RecoveryFault::TooLarge);
    // A header that claims more text than may be read is refused before the text.
    const QByteArray claims = QByteArray(recoveryBytes(sample()))
                                  .replace(textField(sample().text.size()), textField(3000));
    QCOMPARE(parseRecoveryBytes(claims, &back, 4096), RecoveryFault::TooLarge);
    QCOMPARE(readRecoveryFile(path, &back, &error, 1 << 20), RecoveryFault::None);
}

void TstRecovery::keeperWritesAfterAPauseAndRemovesWhenSettled()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QString text = QStringLiteral("abc");
    bool edits = true;
    RecoveryKeeper keeper(
        folder,
        [&] {
            RecoveryRecord r;
            r.text = text;
            return r;
        },
        [&] { return edits; });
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
    keeper.flushNow();
    QCOMPARE(readRecoveryFile(keeper.filePath(), &back, &error), RecoveryFault::None);
    QCOMPARE(back.text, text);

    edits = false;
    keeper.editsSettled();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keeper.filePath()), 20000);

    // Undone to the saved text: the pause removes the file rather than writing it.
    edits = true;
    keeper.flushNow();
    QVERIFY(QFileInfo::exists(keeper.filePath()));
    edits = false;
    keeper.textChanged();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keeper.filePath()), 20000);

    // The end of a session keeps it; nothing removes it after.
    edits = true;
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
    keeper.setIntervals(60000, 200);
    // Changes keep coming, never a pause: the longest wait still writes.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &keeper, &RecoveryKeeper::textChanged);
    typing.start(20);
    keeper.textChanged();
    QTRY_VERIFY_WITH_TIMEOUT(written >= 2, 20000);
    typing.stop();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(keeper.filePath()), 20000);
}

void TstRecovery::differenceFromDisk_data()
{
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
    QVERIFY(offerRecoveries(folder, home, msg, [&](const RecoveryRecord &r) {
        restored.append(r);
        return true;
    }));
    QCOMPARE(restored.size(), 1);
    QVERIFY(restored.first() == first);
    QCOMPARE(msg.offered.size(), 3);
    QCOMPARE(msg.offered.first().first, (QStringList{"復元", "破棄"}));
    QCOMPARE(msg.offered.first().second, 0);
    QCOMPARE(msg.shown.first().title, QStringLiteral("復元の確認"));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("Hello.java")));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("1 行目「class Hello { int x; }」")));
    QVERIFY(msg.shown.first().text.contains(
        first.changed.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))));
    QVERIFY(msg.shown.at(3).text.contains(QStringLiteral("ファイル：無題")));

    // The later ones were saved beside their file, or in the home folder, and named.
    const QString stamp2 = second.changed.toLocalTime().toString("yyyyMMdd-HHmmss");
    const QString beside = dir.filePath(QStringLiteral("Hello.recovered-%1.java").arg(stamp2));
    QCOMPARE(readBytes(beside), QByteArray("class Hello {\nint y; }")); // in its file's style
    const QString stamp3 = third.changed.toLocalTime().toString("yyyyMMdd-HHmmss");
    const QString inHome = home + QStringLiteral("/無題.recovered-%1.java").arg(stamp3);
    QCOMPARE(readBytes(inHome), QStringLiteral("無題のテキスト\r\n").toUtf8());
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
    auto restore = [&](const RecoveryRecord &) { return ++restores, true; };

    // 破棄, then No: asked again; 復元 then.
    msg.choices = {1, 0};
    msg.answers = {MsgAnswer::No};
    QVERIFY(offerRecoveries(folder, dir.path(), msg, restore));
    QCOMPARE(restores, 1);
    QCOMPARE(msg.offered.size(), 2);
    QVERIFY(!QFileInfo::exists(path));

    // 破棄, then Yes: gone, nothing restored.
    leaveRecovery(folder, sample(), QStringLiteral("7-x.recovery"));
    msg = ScriptedMsgBox();
    msg.choices = {1};
    msg.answers = {MsgAnswer::Yes};
    QVERIFY(!offerRecoveries(folder, dir.path(), msg, restore));
    QCOMPARE(restores, 1);
    QCOMPARE(msg.shown.at(1).buttons, MsgButtons::YesNo);
    QVERIFY(!QFileInfo::exists(path));

    // Closed without an answer: kept for the next start.
    leaveRecovery(folder, sample(), QStringLiteral("7-x.recovery"));
    msg = ScriptedMsgBox();
    msg.choices = {-1};
    QVERIFY(!offerRecoveries(folder, dir.path(), msg, restore));
    QVERIFY(QFileInfo::exists(path));

    // A restore the editor could not keep safe leaves the file.
    msg = ScriptedMsgBox();
    QVERIFY(offerRecoveries(folder, dir.path(), msg, [](const RecoveryRecord &) { return false; }));
    QVERIFY(QFileInfo::exists(path));
}

void TstRecovery::unreadableIsMovedAside()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QDir().mkpath(folder);
    const QString torn = folder + QStringLiteral("/8-torn.recovery");
    writeBytes(torn, recoveryBytes(sample()).left(100));
    // A write that never reached its rename is no recovery file.
    const QString leftover = folder + QStringLiteral("/8-torn.recovery.Ab12Cd");
    writeBytes(leftover, "partial");
    ScriptedMsgBox msg;
    QVERIFY(!offerRecoveries(folder, dir.path(), msg, [](const RecoveryRecord &) { return true; }));
    QCOMPARE(msg.shown.size(), 1);
    QCOMPARE(msg.shown.first().title, QStringLiteral("復元の確認"));
    QVERIFY(msg.shown.first().text.contains(QStringLiteral("ファイルが途中で切れています。")));
    QVERIFY(msg.shown.first().text.contains(torn + QStringLiteral(".unreadable")));
    QVERIFY(!QFileInfo::exists(torn));
    QCOMPARE(readBytes(torn + QStringLiteral(".unreadable")), recoveryBytes(sample()).left(100));
    QVERIFY(!QFileInfo::exists(leftover));
    // Set aside once: the next start says nothing more about it.
    msg = ScriptedMsgBox();
    offerRecoveries(folder, dir.path(), msg, [](const RecoveryRecord &) { return true; });
    QVERIFY(msg.shown.isEmpty());
}

void TstRecovery::liveEditorsAreNotOffered()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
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
    QCOMPARE(found.size(), 2);
}

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
