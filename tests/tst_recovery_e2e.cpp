// The real editor under X, typed into with xdotool, ended as a crash or a logout
// would end it; the next start offers the text back.
#include "core/codec.h"
#include "core/recoveryfile.h"
#include "editor/document.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace ruko;

namespace {

// How the editor is ended: SIGKILL just after more typing, SIGKILL while it holds a file in the
// recovery folder open, or SIGTERM, after which a normal exit with code 0 is expected.
enum class End { KillAfterKey, KillInWrite, Term };

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from
    // an empty one; the new-text rows expect exactly this for a path never written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check returns from this helper only, and the caller goes on running with the
    // failure recorded.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// One sandbox per test: a temporary root with bin, home, state and config folders and an editor
// copy run from it, so one test never sees another's recovery files.
class E2e
{
public:
    // Removed with all it holds when the E2e object is destroyed.
    QTemporaryDir root;
    // Empty when not found; initTestCase skips the whole case then.
    QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QString program;
    QString recovery;

    E2e()
    {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        // A copy of its own: its settings folder lies beside it, apart from the build's.
        program = root.filePath(QStringLiteral("bin/rukojava"));
        QFile::copy(QStringLiteral(RUKO_BUILD_DIR "/rukojava"), program);
        // The recovery folder under the XDG_STATE_HOME that start() sets; every check on
        // *.recovery files looks here.
        recovery = root.filePath(QStringLiteral("state/rukojava/recovery"));
    }

    // HOME and the XDG folders point into the root, xcb makes the windows X windows that xdotool
    // can find, and the editor's stderr goes to the test's own output. The returned QProcess kills
    // a process still running when it is destroyed.
    std::unique_ptr<QProcess> start(const QStringList &args = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        p->waitForStarted(30000);
        return p;
    }

    QString xdo(const QStringList &args, bool *ok = nullptr)
    {
        QProcess p;
        p.start(xdotool, args);
        // ok is true only when xdotool finished within 120 s with exit code 0; only the first line
        // of its output is returned.
        const bool done = p.waitForFinished(120000) && p.exitCode() == 0;
        if (ok)
            *ok = done;
        return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    }

    // The visible window of process `pid` whose title matches; waits for it. The
    // splash, whatever its title, is never it.
    QString window(qint64 pid, const QString &title)
    {
        // Polls every 200 ms for up to 120 s; on timeout the empty string comes back, which
        // callers check.
        QDeadlineTimer patience(120000);
        while (!patience.hasExpired()) {
            QProcess search;
            // Every condition, not any (xdotool's default).
            search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--all"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(pid), QStringLiteral("--name"), title});
            search.waitForFinished(60000);
            // xdotool prints one window id per line.
            const QStringList ids = QString::fromUtf8(search.readAllStandardOutput())
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &id : ids) {
                QProcess type;
                type.start(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
                type.waitForFinished(60000);
                // The first match whose type is not splash wins; a splash with the same title and
                // pid is passed over.
                if (!type.readAllStandardOutput().contains("_NET_WM_WINDOW_TYPE_SPLASH"))
                    return id;
            }
            // Keeps Qt events running while waiting.
            QTest::qWait(200);
        }
        return QString();
    }

    bool type(const QString &win, const QString &text)
    {
        bool ok = false;
        // One xdotool command: --sync waits until focus has landed before typing, and 20 ms
        // between keystrokes.
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), win, QStringLiteral("type"),
             QStringLiteral("--delay"), QStringLiteral("20"), text},
            &ok);
        return ok;
    }

    bool key(const QString &win, const QString &keys)
    {
        bool ok = false;
        // keys are xdotool key names such as "Return" or "ctrl+s".
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), win, QStringLiteral("key"),
             keys},
            &ok);
        return ok;
    }

    QStringList files() const
    {
        // Recovery files of every process, names only.
        return QDir(recovery).entryList({QStringLiteral("*.recovery")}, QDir::Files);
    }

    // The recovery file of process `pid`, when it reads whole.
    bool kept(qint64 pid, RecoveryRecord *record) const
    {
        const QStringList names =
            QDir(recovery).entryList({QStringLiteral("%1-*.recovery").arg(pid)}, QDir::Files);
        QString error;
        // Zero files or more than one for the pid count as not kept, as does a file read with any
        // fault.
        return names.size() == 1 && readRecoveryFile(recovery + QLatin1Char('/') + names.first(),
                                                     record, &error) == RecoveryFault::None;
    }

    // Whether process `pid` has a file in the recovery folder open: a write under way.
    bool writing(qint64 pid) const
    {
        // Linux only: each entry is a link to a file the process has open.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
        for (const QString &fd : entries) {
            // A prefix match, so any file inside the recovery folder counts, whatever its name.
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).startsWith(recovery))
                return true;
        }
        return false;
    }
};

} // namespace

class TstRecoveryE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endedAndStartedAgain_data();
    void endedAndStartedAgain();
    void twoEditorsKeepTheirOwn();
    void cleanupTestCase();

private:
    // An X server resets when its last client leaves, and a client that connects in
    // that moment is refused: this one stays connected throughout.
    QProcess m_holdDisplay;
};

void TstRecoveryE2e::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty() ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs xdotool, xprop and an X display.");
    QVERIFY(QFileInfo(QStringLiteral(RUKO_BUILD_DIR "/rukojava")).isExecutable());
    // -spy never ends by itself, so the connection lasts until cleanupTestCase.
    m_holdDisplay.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
    QVERIFY(m_holdDisplay.waitForStarted(30000));
}

void TstRecoveryE2e::cleanupTestCase()
{
    // Needed because the -spy process would otherwise outlive the tests.
    m_holdDisplay.kill();
    m_holdDisplay.waitForFinished(30000);
}

void TstRecoveryE2e::endedAndStartedAgain_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("fileLines"); // 0: a new text
    // With fileLines 2 the loop below runs zero times and the file is "class Hello {\n}\n"; 600000
    // gives 1 + 599998 + 1 lines, large enough that a write lasts long enough to be caught.
    QTest::newRow("new text, SIGKILL after a keystroke") << End::KillAfterKey << 0;
    QTest::newRow("file, SIGKILL after a keystroke") << End::KillAfterKey << 2;
    QTest::newRow("large file, SIGKILL in a write") << End::KillInWrite << 600000;
    QTest::newRow("file, SIGTERM") << End::Term << 2;
}

void TstRecoveryE2e::endedAndStartedAgain()
{
    QFETCH(End, end);
    QFETCH(int, fileLines);
    E2e e;
    const QString file = e.root.filePath(QStringLiteral("Hello.java"));
    QByteArray original;
    QString originalText;
    if (fileLines > 0) {
        original = "class Hello {\n";
        for (int i = 2; i < fileLines; ++i)
            original += "\tint v" + QByteArray::number(i) + ";\n";
        original += "}\n";
        writeBytes(file, original);
        TextEncoding encoding;
        QString error;
        // The file's text as the editor's own reader gives it, so it can be matched against the
        // kept text's tail.
        QVERIFY(readDocumentFile(file, &originalText, &encoding, &error));
    }

    auto editor = e.start(fileLines > 0 ? QStringList{file} : QStringList());
    const qint64 pid = editor->processId();
    // A regular expression: the title must end in "Ruko Java".
    const QString main = e.window(pid, QStringLiteral("Ruko Java$"));
    QVERIFY(!main.isEmpty());
    const QString confirmed = QStringLiteral("int alpha = 1; ");
    // The typed text is expected at the front of the document, before the file's content.
    QVERIFY(e.type(main, confirmed));
    RecoveryRecord record;
    // Waits up to 60 s for the recovery file to hold the typed text; on failure the message lists
    // the files and what was read.
    QTRY_VERIFY2_WITH_TIMEOUT(e.kept(pid, &record) && record.text.startsWith(confirmed),
                              qPrintable(e.files().join(' ') + " holds " + record.text), 60000);
    // A new text is kept with an empty path.
    QCOMPARE(record.path, fileLines > 0 ? file : QString());

    const QString more = QStringLiteral("int beta = 2; ");
    switch (end) {
    case End::KillAfterKey:
        QVERIFY(e.type(main, more));
        ::kill(pid_t(pid), SIGKILL);
        break;
    case End::KillInWrite: {
        bool killed = false;
        // Up to 20 keystrokes, each followed by up to 5 s of polling /proc with no pause, so a
        // short write is not missed.
        for (int i = 0; i < 20 && !killed; ++i) {
            QVERIFY(e.type(main, QStringLiteral("b")));
            QDeadlineTimer patience(5000);
            while (!killed && !patience.hasExpired()) {
                if (e.writing(pid)) {
                    ::kill(pid_t(pid), SIGKILL);
                    killed = true;
                }
            }
        }
        QVERIFY2(killed, "no write of the recovery file was seen under way");
        break;
    }
    case End::Term:
        ::kill(pid_t(pid), SIGTERM);
        break;
    }
    QVERIFY(editor->waitForFinished(60000));
    if (end == End::Term) {
        // Ended by itself, at once, without a question.
        QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor->exitCode(), 0);
    }

    // The user's file is as it was; the kept text is what was typed, at least up to
    // what the recovery file was seen to hold, and never a torn one.
    QCOMPARE(readBytes(file), fileLines > 0 ? original : QByteArray("<missing>"));
    // Even a kill mid-write must leave the pid's single file readable whole.
    QVERIFY(e.kept(pid, &record));
    QVERIFY(record.text.endsWith(originalText));
    // For a new text originalText is empty and typed is the whole kept text.
    const QString typed = record.text.chopped(originalText.size());
    QVERIFY2(typed.startsWith(confirmed), qPrintable(typed));
    const QString after = typed.mid(confirmed.size());
    // Otherwise after is a prefix of more: "", "int be" and "int beta = 2; " all pass; after a
    // kill in a write it may hold only b's, none included.
    QVERIFY2(end == End::KillInWrite ? after.count(QLatin1Char('b')) == after.size()
                                     : more.startsWith(after),
             qPrintable(typed));

    // The next start asks; 復元 is the default.
    auto next = e.start();
    const qint64 nextPid = next->processId();
    // Anchored both ends: the title must be exactly this.
    const QString question = e.window(nextPid, QStringLiteral("^復元の確認$"));
    QVERIFY(!question.isEmpty());
    // Return takes the default button.
    QVERIFY(e.key(question, QStringLiteral("Return")));
    const QString nextMain = e.window(nextPid, QStringLiteral("Ruko Java$"));
    QVERIFY(!nextMain.isEmpty());
    // The restored text is this editor's now: kept under its own name, the old file gone.
    RecoveryRecord restored;
    // Exactly one file left: the dead editor's file is gone once the text is kept under nextPid.
    QTRY_VERIFY_WITH_TIMEOUT(e.kept(nextPid, &restored) && e.files().size() == 1, 60000);
    QCOMPARE(restored.text, record.text);
    if (fileLines > 0) {
        // 上書き保存 writes it to the file, in the file's own line ends.
        QVERIFY(e.key(nextMain, QStringLiteral("ctrl+s")));
        QByteArray expected;
        // The expected bytes: the kept text with LF line ends, encoded strictly in the System
        // encoding.
        QVERIFY(encodeStrict(editorTextToFileText(record.text, {LineEnd::Lf, true}),
                             TextEncoding::System, &expected));
        QTRY_COMPARE_WITH_TIMEOUT(readBytes(file), expected, 60000);
        // After the save no recovery file remains.
        QTRY_COMPARE_WITH_TIMEOUT(e.files(), QStringList(), 60000);
        // ctrl+e ends the editor; the folder must still be empty after it exits.
        QVERIFY(e.key(nextMain, QStringLiteral("ctrl+e")));
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(e.files(), QStringList());
    } else {
        ::kill(pid_t(nextPid), SIGKILL);
        QVERIFY(next->waitForFinished(60000));
    }
}

void TstRecoveryE2e::twoEditorsKeepTheirOwn()
{
    E2e e;
    auto first = e.start();
    const qint64 firstPid = first->processId();
    const QString firstMain = e.window(firstPid, QStringLiteral("Ruko Java$"));
    QVERIFY(e.type(firstMain, QStringLiteral("first editor")));
    RecoveryRecord record;
    // The whole text must match, not only its start.
    QTRY_VERIFY_WITH_TIMEOUT(e.kept(firstPid, &record) && record.text == "first editor", 60000);

    // A second editor while the first runs: no question, a file of its own.
    auto second = e.start();
    const qint64 secondPid = second->processId();
    const QString secondMain = e.window(secondPid, QStringLiteral("Ruko Java$"));
    QVERIFY(!secondMain.isEmpty());
    bool asked = false;
    // No --pid: any window on the display with this title; ok false means the search found none.
    e.xdo({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^復元の確認$")},
          &asked);
    QVERIFY(!asked);
    QVERIFY(e.type(secondMain, QStringLiteral("second editor")));
    QTRY_VERIFY_WITH_TIMEOUT(e.kept(secondPid, &record) && record.text == "second editor", 60000);

    // One file for each running editor.
    QCOMPARE(e.files().size(), 2);

    // The first dies; a third offers its text alone, the second's stays with it.
    ::kill(pid_t(firstPid), SIGKILL);
    QVERIFY(first->waitForFinished(60000));
    auto third = e.start();
    const qint64 thirdPid = third->processId();
    // An empty id from window() makes the key press fail the check.
    QVERIFY(e.key(e.window(thirdPid, QStringLiteral("^復元の確認$")), QStringLiteral("Return")));
    QVERIFY(!e.window(thirdPid, QStringLiteral("Ruko Java$")).isEmpty());
    // Two files: the third's own, holding the first's text, and the second's; the first's file is
    // gone.
    QTRY_VERIFY_WITH_TIMEOUT(e.kept(thirdPid, &record) && e.files().size() == 2, 60000);
    QCOMPARE(record.text, QStringLiteral("first editor"));
    QVERIFY(e.kept(secondPid, &record));
    QCOMPARE(record.text, QStringLiteral("second editor"));
    // Editors still running are killed so none outlives the test.
    for (auto *p : {second.get(), third.get()}) {
        ::kill(pid_t(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(60000));
    }
}

QTEST_MAIN(TstRecoveryE2e)
#include "tst_recovery_e2e.moc"
