// Side-by-side timings of typing, opening and saving in a large document against
// a small one or against the bare operation underneath. Prints "name: ratio".
#include "app/compileservice.h"
#include "app/liveerrors.h"
#include "app/liveerrorswiring.h"
#include "app/recoverykeeper.h"
#include "app/statusbar1.h"
#include "compile/fullwidthscan.h"
#include "compile/javacoptions.h"
#include "compile/javaviewscan.h"
#include "compile/jdkfolder.h"
#include "core/editorstate.h"
#include "editor/autoindent.h"
#include "editor/document.h"
#include "editor/search.h"
#include "platform/codemarks.h"
#include "platform/commondialog.h"
#include "platform/findbar.h"
#include "platform/msgbox.h"
#include "platform/qttextbox.h"
#include "platform/textsnapshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace ruko;

namespace {

class NoDialogs : public DialogBackend
{
public:
    bool showOpen(CommonDialog &) override { return false; }
    bool showSave(CommonDialog &) override { return false; }
    bool showPrinter(CommonDialog &) override { return false; }
    bool showFont(CommonDialog &) override { return false; }
    bool showColor(CommonDialog &) override { return false; }
};

class QuietMsgBox : public MsgBox
{
public:
    MsgAnswer show(const QString &text, MsgButtons, MsgIcon, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MsgAnswer::Ok;
    }
};

// A Java-looking text of about `bytes` characters, CR LF line ends.
QString javaText(qsizetype bytes)
{
    const QStringList lines = {
        QStringLiteral("public class Sample extends Applet implements Runnable {"),
        QStringLiteral("\tpublic void paint(Graphics g) {"),
        QStringLiteral("\t\tg.drawString(\"こんにちは\", 10, 20); // 挨拶"),
        QStringLiteral("\t\tfor (int i = 0; i < 10; i++) { x += i; }"),
        QStringLiteral("\t}"),
        QStringLiteral("}"),
        QString(),
    };
    QString text;
    text.reserve(bytes + 100);
    for (int i = 0; text.size() < bytes; ++i) {
        text += lines.at(i % lines.size());
        text += QLatin1String("\r\n");
    }
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// An editor as the main window has it: the real text box with indentation wired in.
struct Editor
{
    QWidget window;
    QtTextBox box{&window};
    StatusBar1 status{&window};
    EditorState state;
    explicit Editor(bool coloured = false)
    {
        box.setSyntaxColours(coloured);
        box.widget()->resize(800, 600);
        // The view as the main window has it: line numbers and marks on.
        box.setSourceScanner(std::make_shared<JavaViewScan>());
        status.setGeometry(0, 600, 800, 17);
        status.followCaret(box.widget());
        box.onKeyPress = [this](qint16 k) { autoIndentKeyPress(state, k); };
        box.onChange = [this] { autoIndentChange(state, box); };
        window.resize(800, 600);
        window.show();
    }
    ~Editor()
    {
        box.onKeyPress = nullptr;
        box.onChange = nullptr;
    }
};

// Whether a key's cost runs to the end of the repaint it causes (what the user waits
// for) or only to the end of the key event.
bool g_withPaint = true;

// Cost of one typed key at `caret`, the text put back after each try.
std::vector<double> keyCosts(Editor &e, qint64 caret, Qt::Key key, const QString &before,
                             int rounds)
{
    std::vector<double> costs;
    for (int i = 0; i < rounds; ++i) {
        e.box.setSelStart(caret);
        if (!before.isEmpty())
            e.box.setSelText(before);
        const qint64 start = e.box.selStart();
        const qint64 lengthBefore = e.box.length();
        QCoreApplication::processEvents();
        costs.push_back(timeMs([&] {
            QTest::keyClick(e.box.widget(), key);
            if (g_withPaint)
                e.box.widget()->viewport()->repaint();
        }));
        const qint64 added = e.box.length() - lengthBefore + before.size();
        e.box.setSelStart(start - before.size());
        e.box.setSelLength(added);
        e.box.setSelText(QString());
        QCoreApplication::processEvents();
    }
    return costs;
}

double keyRatio(Editor &big, Editor &small, bool middle, Qt::Key key, const QString &before)
{
    const int rounds = 41;
    std::vector<double> bigCosts, smallCosts;
    // Alternate the two so that the machine's load falls on both alike.
    for (int r = 0; r < rounds; ++r) {
        auto caretOf = [middle](Editor &e) {
            if (!middle)
                return e.box.length();
            // The end of a line near the middle.
            qint64 c = e.box.length() / 2;
            while (e.box.charAt(c + 1) != QLatin1Char('\r'))
                ++c;
            return c;
        };
        bigCosts.push_back(keyCosts(big, caretOf(big), key, before, 1).front());
        smallCosts.push_back(keyCosts(small, caretOf(small), key, before, 1).front());
    }
    return median(bigCosts) / median(smallCosts);
}

// The same key event on a bare QPlainTextEdit: what Qt itself costs, for comparison.
double bareEnterRatio(const QString &big, const QString &small)
{
    QWidget bigWindow, smallWindow;
    QPlainTextEdit bigEdit(&bigWindow), smallEdit(&smallWindow);
    bigEdit.setPlainText(big);
    smallEdit.setPlainText(small);
    bigWindow.show();
    smallWindow.show();
    std::vector<double> bigCosts, smallCosts;
    for (int r = 0; r < 41; ++r) {
        for (QPlainTextEdit *edit : {&bigEdit, &smallEdit}) {
            edit->moveCursor(QTextCursor::End);
            QCoreApplication::processEvents();
            const double cost = timeMs([&] { QTest::keyClick(edit, Qt::Key_Return); });
            (edit == &bigEdit ? bigCosts : smallCosts).push_back(cost);
            edit->undo();
        }
    }
    return median(bigCosts) / median(smallCosts);
}

long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A large file of no text, dropped by mistake, is refused before it costs much.
// Returns the median time of the refusal; prints the peak memory it took.
double openRandomFileMs(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Random.java");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 400; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                  block.size() / 4);
            f.write(block);
        }
    }
    const long before = peakRssMb();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QString text;
        TextEncoding encoding;
        QString error;
        times.push_back(timeMs([&] { readDocumentFile(path, &text, &encoding, &error); }));
    }
    std::printf("open_400mb_random_peak_growth_mb: %ld (file 400)\n", peakRssMb() - before);
    QFile::remove(path);
    return median(times);
}

// Typing "}" after an unbroken run of TAB "}" pairs takes every TAB of the run.
// The peak memory of a process that opens the 10 MB text and shows its last screen.
long peakWithBigFileKb(bool coloured)
{
    const QString big = javaText(10 * 1024 * 1024);
    {
        Editor e(coloured);
        e.box.setText(big);
        QCoreApplication::processEvents();
        e.box.setSelStart(e.box.length());
        QCoreApplication::processEvents();
        e.box.widget()->viewport()->repaint();
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long peakOfChild(const QString &self, bool coloured)
{
    QProcess child;
    child.start(self, {QStringLiteral("--peak"),
                       coloured ? QStringLiteral("coloured") : QStringLiteral("plain")});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

// Going to the end of a text just opened: the colours must first learn the state every
// line starts in. Colours on over off.
double jumpToEndColouredOverPlain(const QString &text)
{
    std::vector<double> coloured, plain;
    for (int i = 0; i < 3; ++i) {
        for (bool on : {true, false}) {
            Editor e(on);
            e.box.setText(text);
            QCoreApplication::processEvents();
            (on ? coloured : plain).push_back(timeMs([&] {
                e.box.setSelStart(e.box.length());
                e.box.widget()->viewport()->repaint();
            }));
        }
    }
    return median(coloured) / median(plain);
}

// Opening with the text's colours shown, over the same without them; both to the end
// of the first paint.
double openColouredOverPlain(const QString &path)
{
    std::vector<double> coloured, plain;
    for (int i = 0; i < 5; ++i) {
        for (bool on : {true, false}) {
            Editor e(on);
            NoDialogs dialogs;
            CommonDialog dialog(&dialogs);
            QuietMsgBox msg;
            Document doc(e.state, e.box, dialog, msg, [](const QString &) {});
            e.state.fname = path;
            QCoreApplication::processEvents();
            (on ? coloured : plain).push_back(timeMs([&] {
                doc.loaddoc();
                QCoreApplication::processEvents();
                e.box.widget()->viewport()->repaint();
            }));
        }
    }
    return median(coloured) / median(plain);
}

double braceChainMs(const QString &text, int rounds)
{
    Editor e;
    e.box.widget()->setFocus();
    std::vector<double> costs;
    for (int i = 0; i < rounds; ++i) {
        e.box.setText(text);
        e.box.setSelStart(e.box.length());
        QCoreApplication::processEvents();
        costs.push_back(timeMs([&] {
            QTest::keyClicks(e.box.widget(), QStringLiteral("}"));
            e.box.widget()->viewport()->repaint();
        }));
    }
    return median(costs);
}

// The text with only the first `keep` occurrences of `word` left as they are.
QString withMatches(QString text, const QString &word, qsizetype keep)
{
    qsizetype at = 0;
    for (qsizetype n = 0; (at = text.indexOf(word, at)) >= 0; ++n, at += word.size()) {
        if (n >= keep)
            text[at] = QLatin1Char('_');
    }
    return text;
}

// Waits until the find bar has done what it was asked for.
void waitForBar(FindBar &bar)
{
    while (bar.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Counting every match of a word in the find bar, and replacing all of them as one
// undo step, each set beside saving the same text. The same word as a regular
// expression beside it as plain text, each until the count is shown.
void findAndReplace(const QString &text, const QString &folder)
{
    const QString word = QStringLiteral("public");
    Editor e;
    // `total` once in every seven lines, for the expression against plain text.
    QString withTotals = withMatches(text, word, 100000);
    withTotals.replace(QStringLiteral("x += i"), QStringLiteral("total += i"));
    e.box.setText(withTotals);
    TextSearchRules rules;
    FindBar bar(e.box, rules, &e.window);
    bar.setGeometry(0, 560, 800, 40);
    NoDialogs dialogs;
    CommonDialog dialog(&dialogs);
    QuietMsgBox msg;
    Document doc(e.state, e.box, dialog, msg, [](const QString &) {});
    e.state.fhave = 1;
    e.state.fpath = folder + QStringLiteral("/Find.java");
    std::vector<double> finds, plainFinds, regexFinds, replaces, saves;
    qsizetype replaced = 0;
    const int lines = e.box.widget()->document()->blockCount();
    for (int i = 0; i < 5; ++i) {
        e.box.setSelStart(0);
        bar.findField()->clear();
        bar.openFind();
        finds.push_back(timeMs([&] {
            bar.findField()->setText(word);
            waitForBar(bar);
        }));
        for (const bool regex : {false, true}) {
            bar.regexOption()->setChecked(regex);
            bar.findField()->clear();
            (regex ? regexFinds : plainFinds).push_back(timeMs([&] {
                bar.findField()->setText(QStringLiteral("total"));
                waitForBar(bar);
            }));
        }
        if (i == 0)
            std::printf("  (total: %s)\n", qPrintable(bar.statusText()));
        bar.regexOption()->setChecked(false);
        bar.findField()->setText(word);
        waitForBar(bar);
        const QString counted = bar.statusText();
        bar.findField()->clear();
        saves.push_back(timeMs([&] { doc.savedoc(); }));
        bar.openReplace();
        bar.findField()->setText(word);
        bar.replaceField()->setText(QStringLiteral("private"));
        waitForBar(bar);
        replaces.push_back(timeMs([&] {
            bar.replaceAll();
            waitForBar(bar);
        }));
        replaced = bar.statusText().section(QLatin1Char(' '), 0, 0).toLongLong();
        if (e.box.widget()->document()->blockCount() != lines ||
            e.box.widget()->document()->availableUndoSteps() < 1)
            std::fprintf(stderr, "replace all changed the line structure\n");
        e.box.widget()->undo();
        bar.closeBar();
        if (i == 0)
            std::printf("  (found: %s, replaced %lld)\n", qPrintable(counted),
                        static_cast<long long>(replaced));
    }
    std::printf("find_all_10mb_over_save: %.2f\n", median(finds) / median(saves));
    std::printf("find_all_regex_10mb_over_plain: %.2f\n", median(regexFinds) / median(plainFinds));
    std::printf("replace_all_10mb_over_save: %.2f\n", median(replaces) / median(saves));
    std::printf("  (save %.1f ms, find %.1f ms, total %.1f ms, as an expression %.1f ms, replace "
                "all %.1f ms)\n",
                median(saves), median(finds), median(plainFinds), median(regexFinds),
                median(replaces));
    std::fflush(stdout);
}

// The window's longest stall while a backtracking expression is typed into the find
// bar over 100 kB (each key, then every event handled while it is searched for), over
// a plain key typed in the text box of the same text.
void backtrackingSearchStall()
{
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("\tint total = count + value + other + more;\r\n"
                               "\tpublic void paint(Graphics g) { g.drawString(s, 10, 20) }\r\n");
    Editor e, plain;
    e.box.setText(text);
    plain.box.setText(text);
    TextSearchRules rules;
    FindBar bar(e.box, rules, &e.window);
    bar.setGeometry(0, 560, 800, 40);
    const QString pattern = QStringLiteral("(\\w+\\s?)*;");
    std::vector<double> stalls;
    for (int r = 0; r < 5; ++r) {
        bar.closeBar();
        bar.regexOption()->setChecked(true);
        bar.findField()->clear();
        bar.openFind();
        double longest = 0;
        QCoreApplication::processEvents();
        for (const QChar c : pattern)
            longest = std::max(longest, timeMs([&] { QTest::keyClicks(bar.findField(), c); }));
        if (qEnvironmentVariableIsSet("RUKO_BENCH_DEBUG"))
            std::printf("   keys %.2f\n", longest);
        QElapsedTimer whole;
        whole.start();
        // Each turn of the event loop timed alone; the waits between are no stall.
        while (bar.isSearching() && whole.elapsed() < 5000) {
            longest = std::max(longest, timeMs([] { QCoreApplication::processEvents(); }));
            QThread::msleep(1);
        }
        stalls.push_back(longest);
    }
    bar.closeBar();
    const std::vector<double> keys =
        keyCosts(plain, plain.box.length() / 2, Qt::Key_A, QString(), 21);
    std::printf("search_key_100kb_backtracking_over_plain_key: %.2f\n",
                median(stalls) / median(keys));
    std::printf("  (longest stall %.2f ms, plain key %.2f ms, bar says: %s)\n", median(stalls),
                median(keys), qPrintable(bar.statusText()));
    std::fflush(stdout);
}

// Typing while the recovery file is written: each key right after a write of the
// whole 10 MB text has been handed to the keeper's thread, against the same key in
// an editor that keeps no file. Also what the one step on the typing thread costs:
// taking the snapshot of the text, with the next key (which copies the piece the
// snapshot shares with the text), against a key alone.
void recoveryWhileTyping(const QString &big, const QString &folder)
{
    Editor kept, plain;
    kept.box.setText(big);
    plain.box.setText(big);
    TextSnapshot *snapshot = TextSnapshot::of(kept.box.widget()->document());
    RecoveryKeeper keeper(
        folder, [] { return RecoveryRecord(); }, [] { return true; });
    keeper.follow(snapshot);
    keeper.setIntervals(0, 0);
    std::vector<double> keptCosts, plainCosts, writes;
    for (int r = 0; r < 21; ++r) {
        writes.push_back(timeMs([&] { keeper.flushNow(); }));
        keeper.textChanged();
        QCoreApplication::processEvents(); // the pause has come: the write starts now
        keptCosts.push_back(keyCosts(kept, kept.box.length(), Qt::Key_A, QString(), 1).front());
        plainCosts.push_back(keyCosts(plain, plain.box.length(), Qt::Key_A, QString(), 1).front());
    }
    keeper.flushNow();
    // No write under way from here: the typing thread's own cost alone.
    keeper.setIntervals(600000, 600000);
    std::vector<double> takenCosts, keyAlone;
    for (int r = 0; r < 41; ++r) {
        for (Editor *e : {&kept, &plain}) {
            e->box.setSelStart(e->box.length());
            QCoreApplication::processEvents();
            TextSnapshot::Chunks taken;
            const double cost = timeMs([&] {
                if (e == &kept)
                    taken = snapshot->take();
                QTest::keyClick(e->box.widget(), Qt::Key_A);
                if (g_withPaint)
                    e->box.widget()->viewport()->repaint();
            });
            (e == &kept ? takenCosts : keyAlone).push_back(cost);
            e->box.setSelStart(e->box.length() - 1);
            e->box.setSelLength(1);
            e->box.setSelText(QString());
            QCoreApplication::processEvents();
        }
    }
    std::printf("key_10mb_recovery_writing_over_not_kept: %.2f\n",
                median(keptCosts) / median(plainCosts));
    std::printf("recovery_text_taken_10mb_over_key: %.2f\n", median(takenCosts) / median(keyAlone));
    std::printf("  (key %.2f ms, with a write under way %.2f ms; snapshot and key %.2f ms, key "
                "alone %.2f ms; a whole write of 10 MB, waited for %.1f ms)\n",
                median(plainCosts), median(keptCosts), median(takenCosts), median(keyAlone),
                median(writes));
    std::fflush(stdout);
}

} // namespace

// A 300-line applet that compiles.
QString appletOf300Lines()
{
    QStringList lines = {QStringLiteral("import java.applet.Applet;"),
                         QStringLiteral("import java.awt.Graphics;"),
                         QString(),
                         QStringLiteral("public class Bench extends Applet {"),
                         QStringLiteral("\tint total;"),
                         QStringLiteral("\tpublic void paint(Graphics g) {"),
                         QStringLiteral("\t\tg.drawString(\"こんにちは \" + total, 20, 20);"),
                         QStringLiteral("\t}")};
    for (int i = 0; lines.size() < 299; ++i)
        lines << QStringLiteral("\tvoid step%1() { int a = %1; total += a * 2; }").arg(i);
    lines << QStringLiteral("}");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The warm compiler for JDK 17 and an editor whose errors it checks, with a Source
// as the main window gives one.
struct CheckedEditor
{
    Editor e;
    CompileService service;
    LiveErrors errors;
    CheckedEditor(const QString &jar, const QString &home, const QString &file)
        : service(jar), errors(sourceOf(e, home, file),
                               [this](const auto &r, auto a) { service.check(r, std::move(a)); })
    {
        showLiveErrors(errors, e.box, &e.status);
        QObject::connect(&service, &CompileService::readyChanged, &errors,
                         &LiveErrors::serviceReadyChanged);
        service.want(home, QFileInfo(file).absolutePath());
    }
    static LiveErrors::Source sourceOf(Editor &e, const QString &home, const QString &file)
    {
        LiveErrors::Source s;
        s.length = [&e] { return qsizetype(e.box.length()); };
        s.text = [&e] { return e.box.text(); };
        s.untouchedTemplate = [] { return false; };
        s.filePath = [file] { return file; };
        s.jdkHome = [home] { return home; };
        s.options = [](const QString &folder) {
            return checkJavacOptions(QString(), QString(), QStringLiteral("UTF-8"), true, folder,
                                     QString());
        };
        return s;
    }
};

// From the end of the pause to the wave painted, and what a key costs while the
// service checks in the background.
void liveErrors(const QString &folder)
{
    const QString home = QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64");
    const QString jar = CompileService::findJar(QStringLiteral(RUKO_BUILD_DIR));
    if (jar.isEmpty() || !QFileInfo(home + QStringLiteral("/bin/java")).isExecutable()) {
        std::printf("live errors: skipped (no rukocompile.jar or no JDK 17)\n");
        return;
    }
    const QString file = folder + QStringLiteral("/Bench.java");
    CheckedEditor c(jar, home, file);
    if (!QTest::qWaitFor([&] { return c.service.isReady(); }, 60000)) {
        std::printf("live errors: skipped (the service did not start)\n");
        return;
    }
    const QString applet = appletOf300Lines();
    c.e.box.setText(applet);
    bool shown = false;
    QElapsedTimer t;
    double answeredMs = 0;
    QObject::connect(&c.errors, &LiveErrors::errorsChanged, &c.errors,
                     [&](const QList<LiveErrors::Finding> &found) {
                         shown = !found.isEmpty();
                         answeredMs = double(t.nsecsElapsed()) / 1e6;
                     });
    std::vector<double> afterPause, answered;
    for (int i = 0; i < 12; ++i) {
        // A different mistake each time, on a line of its own.
        const QString line =
            QStringLiteral("\tvoid step%1() { int a = %1; total += a * 2; }").arg(i);
        QString text = applet;
        text.replace(line, QStringLiteral("\tvoid step%1() { int a = \"%1\"; }").arg(i));
        c.e.box.setText(text);
        shown = false;
        QCoreApplication::processEvents();
        t.start();
        c.errors.checkNow(); // the pause ends
        while (!shown && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        c.e.box.widget()->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!shown || c.e.box.codeMarks()->outsideMarks().size() != 1) {
            std::printf("live errors: check %d showed no wave\n", i);
            return;
        }
        if (i >= 2) {
            afterPause.push_back(ms);
            answered.push_back(answeredMs);
        }
    }
    std::printf("live_errors_after_pause_ms: %.1f\n", median(afterPause));
    // The service checks at the lowest priority: on a busy machine most of the wait
    // is its turn. Shown with the load so that a run can be judged.
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("  (answer applied after %.1f ms, then painted in %.1f ms; load %.1f on %d "
                "cores)\n",
                median(answered), median(afterPause) - median(answered), load[0],
                QThread::idealThreadCount());
    std::fflush(stdout);

    // 1,000 keys in a 1 KB text with the service checking (a check asked every 20
    // keys, as pauses would), against 1,000 in the same text without, alternating.
    Editor plain;
    const QString small = javaText(1024);
    c.e.box.setText(small);
    plain.box.setText(small);
    std::vector<double> with, without;
    int checks = 0;
    auto key = [](Editor &e, int i) {
        return timeMs([&] {
            QTest::keyClick(e.box.widget(), i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace);
            QCoreApplication::processEvents();
            e.box.widget()->viewport()->repaint();
        });
    };
    for (Editor *e : {&c.e, &plain})
        e->box.setSelStart(e->box.length());
    for (int i = 0; i < 1000; ++i) {
        if (i % 20 == 0) {
            c.errors.checkNow();
            ++checks;
        }
        with.push_back(key(c.e, i));
        without.push_back(key(plain, i));
    }
    std::printf("key_1kb_with_service_over_without: %.3f\n", median(with) / median(without));
    std::printf("  (key %.3f ms with %d checks under way, %.3f ms without)\n", median(with), checks,
                median(without));
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--peak") {
        std::printf("%ld\n", peakWithBigFileKb(QByteArray(argv[2]) == "coloured"));
        return 0;
    }
    QTemporaryDir dir;
    // `rukojava-bench live`: the errors as you type alone.
    if (argc > 1 && QByteArray(argv[1]) == "live") {
        liveErrors(dir.path());
        return 0;
    }
    // `rukojava-bench recovery`: that part alone.
    if (argc > 1 && QByteArray(argv[1]) == "recovery") {
        recoveryWhileTyping(javaText(10 * 1024 * 1024), dir.filePath("recovery"));
        return 0;
    }
    // First, while the process is still small, so that its peak memory shows.
    const double randomMs = openRandomFileMs(dir.path());
    const QString big = javaText(10 * 1024 * 1024);
    const QString small = javaText(1024);
    if (qEnvironmentVariableIsSet("RUKO_BENCH_FIND_ONLY")) {
        backtrackingSearchStall();
        findAndReplace(big, dir.path());
        return 0;
    }

    {
        QString chain = QStringLiteral("x\r\n");
        for (int i = 0; i < 20000; ++i)
            chain += QStringLiteral("\t}");
        chain += QLatin1Char('\t');
        const double chainMs = braceChainMs(chain, 5);
        const double smallMs = braceChainMs(small + QLatin1Char('\t'), 5);
        std::printf("brace_chain_20000_over_1kb: %.2f\n", chainMs / smallMs);
        // The same line with nothing for the rule to take: what one key costs on a
        // line that long, whatever the handler does.
        QString plain = chain;
        plain.replace(QLatin1Char('\t'), QLatin1Char(' '));
        std::printf("brace_chain_20000_over_same_line_no_chain: %.2f\n",
                    chainMs / braceChainMs(plain, 5));
        std::fflush(stdout);
    }

    {
        Editor bigEditor, smallEditor;
        bigEditor.box.setText(big);
        smallEditor.box.setText(small);
        bigEditor.box.widget()->setFocus();
        std::printf("enter_10mb_over_1kb: %.2f\n",
                    keyRatio(bigEditor, smallEditor, false, Qt::Key_Return, QString()));
        std::printf("enter_mid_10mb_over_1kb: %.2f\n",
                    keyRatio(bigEditor, smallEditor, true, Qt::Key_Return, QString()));
        std::printf(
            "brace_10mb_over_1kb: %.2f\n",
            keyRatio(bigEditor, smallEditor, false, Qt::Key_BraceRight, QStringLiteral("\t")));
        // The key event alone, without the repaint: dominated by Qt's own document
        // tree, whose depth grows with the document.
        g_withPaint = false;
        std::printf("enter_event_only_10mb_over_1kb: %.2f\n",
                    keyRatio(bigEditor, smallEditor, false, Qt::Key_Return, QString()));
        g_withPaint = true;
        std::printf("qt_enter_event_only_10mb_over_1kb: %.2f\n", bareEnterRatio(big, small));
        std::fflush(stdout);
    }

    {
        // Colours on in both texts: what the colours add as the text grows.
        Editor bigEditor(true), smallEditor(true), plainSmall;
        bigEditor.box.setText(big);
        smallEditor.box.setText(small);
        plainSmall.box.setText(small);
        bigEditor.box.widget()->setFocus();
        std::printf("enter_10mb_coloured_over_1kb: %.2f\n",
                    keyRatio(bigEditor, smallEditor, false, Qt::Key_Return, QString()));
        std::printf(
            "brace_10mb_coloured_over_1kb: %.2f\n",
            keyRatio(bigEditor, smallEditor, false, Qt::Key_BraceRight, QStringLiteral("\t")));
        // Over the small text without colours: drawing in several colours costs more
        // than drawing in one, whatever the size.
        std::printf(
            "brace_10mb_coloured_over_1kb_plain: %.2f\n",
            keyRatio(bigEditor, plainSmall, false, Qt::Key_BraceRight, QStringLiteral("\t")));
        // The first view of the end of a large text: the marks learn what the lines
        // above start in, once. Against the bare widget going to its end.
        std::vector<double> ours, bareEnds;
        for (int i = 0; i < 3; ++i) {
            Editor e;
            e.box.setText(big);
            QCoreApplication::processEvents();
            ours.push_back(timeMs([&] {
                e.box.setSelStart(e.box.length());
                e.box.widget()->viewport()->repaint();
            }));
            QWidget window;
            QPlainTextEdit edit(&window);
            edit.resize(800, 600);
            window.show();
            edit.setPlainText(big);
            QCoreApplication::processEvents();
            bareEnds.push_back(timeMs([&] {
                edit.moveCursor(QTextCursor::End);
                edit.viewport()->repaint();
            }));
        }
        std::printf("first_view_of_the_end_10mb_over_bare: %.2f\n",
                    median(ours) / median(bareEnds));
        std::fflush(stdout);
    }
    recoveryWhileTyping(big, dir.filePath("recovery"));

    const QString path = dir.filePath("Big.java");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(big.toUtf8());
    }

    std::vector<double> loads, bare;
    for (int i = 0; i < 5; ++i) {
        {
            Editor e;
            NoDialogs dialogs;
            CommonDialog dialog(&dialogs);
            QuietMsgBox msg;
            Document doc(e.state, e.box, dialog, msg, [](const QString &) {});
            e.state.fname = path;
            loads.push_back(timeMs([&] { doc.loaddoc(); }));
        }
        {
            QWidget window;
            QPlainTextEdit edit(&window);
            edit.resize(800, 600);
            window.show();
            bare.push_back(timeMs([&] { edit.setPlainText(big); }));
        }
    }
    std::printf("open_10mb_over_setplaintext: %.2f\n", median(loads) / median(bare));
    std::printf("open_10mb_coloured_over_plain: %.2f\n", openColouredOverPlain(path));
    std::printf("end_of_10mb_coloured_over_plain: %.2f\n", jumpToEndColouredOverPlain(big));
    {
        const QString self = QCoreApplication::applicationFilePath();
        const long coloured = peakOfChild(self, true);
        const long plain = peakOfChild(self, false);
        std::printf("peak_10mb_coloured_over_plain: %.3f (%ld kB, %ld kB)\n",
                    double(coloured) / double(plain), coloured, plain);
    }
    std::printf("open_400mb_random_refused_over_setplaintext_10mb: %.3f\n",
                randomMs / median(bare));
    std::fflush(stdout);

    std::vector<double> saves, writes, scans, boxScans;
    {
        Editor e;
        e.box.setText(big);
        NoDialogs dialogs;
        CommonDialog dialog(&dialogs);
        QuietMsgBox msg;
        Document doc(e.state, e.box, dialog, msg, [](const QString &) {});
        e.state.fhave = 1;
        e.state.fpath = dir.filePath("Saved.java");
        const QString plainPath = dir.filePath("Plain.java");
        for (int i = 0; i < 7; ++i) {
            saves.push_back(timeMs([&] { doc.savedoc(); }));
            writes.push_back(timeMs([&] {
                QStringEncoder encoder(QStringConverter::Utf8);
                const QByteArray bytes = encoder.encode(big);
                QFile f(plainPath);
                f.open(QIODevice::WriteOnly);
                f.write(bytes);
            }));
            // The check before a compile: the scan alone, and with the text taken
            // from the box as the compile takes it.
            qint64 found = 0;
            scans.push_back(timeMs([&] { found += scanFullWidth(big).count; }));
            boxScans.push_back(timeMs([&] { found += checkFullWidth(e.box, msg) ? 0 : 1; }));
            if (found != 0)
                std::fprintf(stderr, "the sample text holds full-width forms in code\n");
        }
    }
    std::printf("save_10mb_over_write: %.2f\n", median(saves) / median(writes));
    std::printf("fullwidth_scan_10mb_over_save: %.3f\n", median(scans) / median(saves));
    std::printf("fullwidth_check_10mb_over_save: %.3f\n", median(boxScans) / median(saves));
    std::printf("  (save %.1f ms, scan %.2f ms, text from the box and scan %.1f ms)\n",
                median(saves), median(scans), median(boxScans));
    backtrackingSearchStall();
    findAndReplace(big, dir.path());
    liveErrors(dir.path());
    return 0;
}
