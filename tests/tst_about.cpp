/*
 * Tests the About window and the system-information lookup behind its button. sysInfo runs
 * StartSysInfo once per row against a FakeRegistry, a RecordingStarter and a ScriptedMsgBox.
 * Before the call it makes files and folders under a temporary folder whose path replaces $TMP in
 * the row. Afterwards it checks which programs were started, which keys were opened and closed,
 * and whether a message was shown. window and outlivesMainWindow drive the real Form1 through its
 * ver action and find the About window among the top-level widgets by object name; cleanup deletes
 * any left behind so the next test cannot find it.
 */
#include "about/frmabout.h"
#include "about/sysinfo.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/splash.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeregistry.h"
#include "fakes/recordingstarter.h"
#include "platform/twips.h"
#include "version.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruko;
using namespace ruko::test;

namespace {

// The two keys in the order the lookup opens them; sysInfo expects the opened list to be a prefix
// of this pair, so a row that stops after the first key shows only kMsinfoKey.
const QByteArray kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QByteArray kLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// Puts the temporary folder in place of every $TMP. The list is taken by value, so the fetched
// column stays as it was; for example "$TMP/si" with a folder "/t/abc" gives "/t/abc/si".
QStringList replaced(QStringList list, const QString &tmp)
{
    for (QString &s : list)
        s.replace(QStringLiteral("$TMP"), tmp);
    return list;
}

// Like scriptedOptions in support.h, but also hands Form1 the recording starter and the fake
// registry, so what the About window does goes through these fakes; no printer or recovery folder
// is set.
Form1Options fakeOptions(ScriptedDialogs &dialogs, ScriptedMsgBox &msg, RecordingStarter &starter,
                         FakeRegistry &registry, const QString &settingsDir)
{
    Form1Options options;
    options.dialogs = &dialogs;
    options.msgBox = &msg;
    options.starter = &starter;
    options.registry = &registry;
    options.settingsDir = settingsDir;
    return options;
}

// Returns the first visible top-level widget named frmAbout. A hidden one is passed over, and null
// comes back when none is shown or the named widget is not a frmAbout.
frmAbout *shownAbout()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
            return qobject_cast<frmAbout *>(w);
    return nullptr;
}

// The lowest row and rightmost column that a label's text inks, drawn as the label
// draws it but without its bounds.
QPoint inkExtent(const QLabel *label)
{
    // Twice the width and four times the height leave room for text that would run past the label,
    // so the overflow is drawn and measured instead of clipped.
    QImage image(label->width() * 2, label->height() * 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so it has finished drawing before the pixels are
        // read.
        QPainter p(&image);
        p.setFont(label->font());
        p.setPen(Qt::black);
        // The layout rectangle has the label's width, so word wrap breaks lines where the label
        // would, but the whole image height, so wrapped lines past the label's bottom still
        // appear.
        p.drawText(QRect(0, 0, label->width(), image.height()),
                   int(label->alignment()) | Qt::TextWordWrap, label->text());
    }
    // (-1, -1) stays when nothing is inked, which then passes any bounds check.
    QPoint extent(-1, -1);
    // Rows are scanned top down, so y ends at the lowest inked row, while x keeps the rightmost
    // column seen on any row; ink on rows 3 to 14 reaching column 80 at most gives (80, 14).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                extent = QPoint(qMax(extent.x(), x), y);
    return extent;
}

} // namespace

class TstAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void cleanup();
    void sysInfo_data();
    void sysInfo();
    void getKeyValueKeepsOrClears();
    void window();
    void outlivesMainWindow();
};

void TstAbout::cleanup()
{
    // An About window left by a failed check would stand in for the next test's.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Every frmAbout is deleted, visible or hidden; the list is copied first because deleting
    // changes the set of top-level widgets.
    for (QWidget *w : windows)
        if (w->objectName() == QLatin1String("frmAbout"))
            delete w;
}

void TstAbout::sysInfo_data()
{
    QTest::addColumn<QByteArray>("first"); // MSINFO\PATH; null: no such key
    QTest::addColumn<int>("firstType");
    QTest::addColumn<QString>("second"); // Shared Tools Location\MSINFO; null: no such key
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("existing"); // programs the starter can start
    QTest::addColumn<QStringList>("tools");    // desktop tools, looked for in $TMP/bin
    QTest::addColumn<QStringList>("starts");   // "program|arguments"
    QTest::addColumn<int>("keysOpened");
    QTest::addColumn<bool>("message");

    // On Windows the backslash before MSINFO32.EXE is a separator; elsewhere it is part
    // of the file's name. Either way the created file is the path the button checks.
    const QString file = QStringLiteral("$TMP/si\\MSINFO32.EXE");
    const QByteArray msinfo = "C:\\Tools\\msinfo32.exe";
    const QByteArray fits = "C:\\" + QByteArray(1020, 'x');    // 1023 bytes and NUL
    const QByteArray tooLong = "C:\\" + QByteArray(1021, 'x'); // 1024 bytes and NUL
    const QStringList none;
    const QByteArray missing;
    const QString absent;

    // The value holds a second string after the first NUL; only the text up to that NUL is
    // started, and since the start succeeds the second key is never opened, hence one key.
    QTest::newRow("first key names a program: started, second not read")
        << QByteArray(msinfo + '\0' + "stale" + '\0') << 1 << "$TMP/si" << QStringList{file} << none
        << QStringList{QString::fromLatin1(msinfo), file} << none << QStringList{msinfo + '|'} << 1
        << false;
    QTest::newRow("second key's folder holds the file: it starts")
        << missing << 1 << "$TMP/si" << QStringList{file} << none << QStringList{file} << none
        << QStringList{file + '|'} << 2 << false;
    QTest::newRow("folder lacks the file: message")
        << missing << 1 << "$TMP/si" << none << QStringList{QStringLiteral("$TMP/si")} << none
        << none << none << 2 << true;
    // A directory made at the file's path is listed as startable, yet nothing starts: the check
    // wants a file, not just a name that exists.
    QTest::newRow("a folder of that name is not the file: message")
        << missing << 1 << "$TMP/si" << none << QStringList{file} << QStringList{file} << none
        << none << 2 << true;
    QTest::newRow("neither key: message")
        << missing << 1 << absent << none << none << none << none << none << 2 << true;
    // The fetched path is not among the startable programs, so the start fails; the message
    // follows without falling back to the second key, though that key's folder holds the file.
    QTest::newRow("program missing: message, second key not tried")
        << QByteArray("C:\\nowhere\\msinfo32.exe\0", 25) << 1 << "$TMP/si" << QStringList{file}
        << none << QStringList{file} << none << QStringList{"C:\\nowhere\\msinfo32.exe|"} << 1
        << true;
    // One byte over the 1023 that fit, so the first lookup fails and the second key's file is
    // started instead, after both keys are opened.
    QTest::newRow("value longer than 1023 bytes: that lookup fails")
        << QByteArray(tooLong + '\0') << 1 << "$TMP/si" << QStringList{file} << none
        << QStringList{QString::fromLatin1(tooLong), file} << none << QStringList{file + '|'} << 2
        << false;
    QTest::newRow("1023 bytes fit")
        << QByteArray(fits + '\0') << 1 << absent << none << none
        << QStringList{QString::fromLatin1(fits)} << none << QStringList{fits + '|'} << 1 << false;
    // Type 4 with the bytes FE FF FF FF read low byte first is 0xFFFFFFFE, shown as 4294967294
    // rather than -2; no program of that name can start, so the message follows.
    QTest::newRow("number value: unsigned decimal")
        << QByteArray("\xfe\xff\xff\xff", 4) << 4 << absent << none << none << none << none
        << QStringList{"4294967294|"} << 1 << true;
    // An unhandled type gives an empty program name; the start is still tried with it and fails,
    // and the second key stays unopened.
    QTest::newRow("other type: empty program fails")
        << QByteArray("C:\\x.exe\0", 9) << 3 << absent << none << none << none << none
        << QStringList{"|"} << 1 << true;
    // With neither key, each desktop tool is looked for in $TMP/bin: ruko-none has no file there
    // and is skipped without a start, then ruko-info is found and started with its remaining words
    // as arguments.
    QTest::newRow("no keys: first desktop tool on the path")
        << missing << 1 << absent << QStringList{QStringLiteral("$TMP/bin/ruko-info")} << none
        << QStringList{QStringLiteral("$TMP/bin/ruko-info")}
        << QStringList{QStringLiteral("ruko-none"), QStringLiteral("ruko-info --overview")}
        << QStringList{QStringLiteral("$TMP/bin/ruko-info|--overview")} << 2 << false;
}

void TstAbout::sysInfo()
{
    QFETCH(QByteArray, first);
    QFETCH(int, firstType);
    QFETCH(QString, second);
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, tools);
    QFETCH(QStringList, starts);
    QFETCH(int, keysOpened);
    QFETCH(bool, message);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    for (const QString &dir : replaced(dirs, root))
        QVERIFY(QDir().mkpath(dir));
    // Each file is created empty and given owner execute permission, so an executable check on it
    // can pass where permissions apply.
    for (const QString &path : replaced(files, root)) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    FakeRegistry registry;
    // A null column means no value at all; an empty but non-null array would still add one.
    if (!first.isNull())
        registry.keys[kMsinfoKey]["PATH"] = {quint32(firstType), first};
    // replace alters the fetched copy in place before it is stored as UTF-8 text.
    if (!second.isNull())
        registry.keys[kLocationKey]["MSINFO"] = {kRegSz, second.replace("$TMP", root).toUtf8()};
    RecordingStarter starter;
    // existing is always set here, so only the listed programs can start; an empty list makes
    // every start fail with a not-found error.
    starter.existing = replaced(existing, root);
    ScriptedMsgBox msg;

    SysInfoServices services{registry, starter, msg};
    // Any tools the services come with are dropped, so only the row's tools are tried.
    services.tools.clear();
    for (const QString &tool : tools) {
        // The first word is the program, the rest its arguments: "ruko-info --overview" gives
        // ruko-info with {"--overview"}.
        QStringList words = tool.split(QLatin1Char(' '));
        services.tools.append({words.takeFirst(), words});
    }
    services.searchPaths = {root + QStringLiteral("/bin")};

    StartSysInfo(services);

    QStringList started;
    for (const RecordingStarter::Call &s : starter.calls) {
        started << s.program + QLatin1Char('|') + s.arguments.join(QLatin1Char(' '));
        // No start may be given a working folder.
        QVERIFY(s.folder.isEmpty());
    }
    QCOMPARE(started, replaced(starts, root));
    // keysOpened 1 expects only kMsinfoKey, 2 expects both in this order.
    QCOMPARE(registry.opened, (QList<QByteArray>{kMsinfoKey, kLocationKey}.mid(0, keysOpened)));
    // Each key opened was asked for with read rights alone.
    QCOMPARE(registry.rights, QList<quint32>(keysOpened, kKeyRead));
    // Zero open keys: every key opened was closed again, on success and failure alike.
    QCOMPARE(registry.openKeys, 0);
    QCOMPARE(msg.shown.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(msg.shown[0].text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
        QCOMPARE(msg.shown[0].buttons, MsgButtons::Ok);
        QCOMPARE(msg.shown[0].icon, MsgIcon::None);
        QCOMPARE(msg.shown[0].title, QStringLiteral("Ruko Java"));
    }
}

void TstAbout::getKeyValueKeepsOrClears()
{
    FakeRegistry registry;
    registry.keys["K"]["binary"] = {3, QByteArray("\x01\x02", 2)};
    QString text = QStringLiteral("given");
    // A value of type 3 is found, so the call succeeds, yet the text keeps what it held before.
    QVERIFY(GetKeyValue(registry, kHkeyLocalMachine, QStringLiteral("K"), QStringLiteral("binary"),
                        text));
    QCOMPARE(text, QStringLiteral("given"));
    // A missing value makes the call fail and empties the text.
    QVERIFY(!GetKeyValue(registry, kHkeyLocalMachine, QStringLiteral("K"),
                         QStringLiteral("missing"), text));
    QCOMPARE(text, QString());
    QCOMPARE(registry.openKeys, 0);
}

void TstAbout::window()
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    RecordingStarter starter;
    FakeRegistry registry;
    // Form1 gets the fakes, so the About window's button reaches the empty fake registry and the
    // recording starter.
    Form1 form(fakeOptions(dialogs, msg, starter, registry, tmp.path()));
    form.show();
    QAction *ver = form.action(QStringLiteral("ver"));
    QVERIFY(ver->isEnabled());

    ver->trigger();
    QPointer<frmAbout> about = shownAbout();
    QVERIFY(about);
    // No parent and not modal: the About window is a top-level window of its own and leaves the
    // main window usable, which outlivesMainWindow relies on.
    QVERIFY(!about->parentWidget());
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("Ruko Java") + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(about->lblVersion()->text(),
             frmSplash::versionText(RUKO_VERSION_MAJOR, RUKO_VERSION_MINOR, RUKO_VERSION_PATCH));
    QCOMPARE(about->cmdSysInfo()->text(), QStringLiteral("ｼｽﾃﾑ情報."));
    // Positions are given in twips and compared after twipsToPixels.
    QCOMPARE(about->pos(), QPoint(twipsToPixels(2340), twipsToPixels(1932)));
    const QColor none; // a picture or a button: no text colour of its own
    const struct
    {
        QWidget *control;
        QRect twips;
        QColor text;
        bool bold;
    } places[] = {
        {about->image1(), {240, 240, 6144, 3072}, none, false},
        {about->lblVersion(), {2160, 1080, 3012, 228}, Qt::black, true},
        {about->lblDescription(0), {2160, 1440, 3888, 216}, Qt::black, false},
        {about->lblDescription(1), {2160, 1800, 3888, 216}, Qt::black, false},
        {about->label1(), {240, 3360, 2652, 492}, Qt::white, false},
        {about->cmdOK(), {3120, 3360, 1548, 345}, none, false},
        {about->cmdSysInfo(), {4800, 3360, 1548, 345}, none, false},
    };
    for (const auto &p : places) {
        // Each twips rectangle is converted part by part: position and size separately, not corner
        // to corner.
        const QRect px(twipsToPixels(p.twips.x()), twipsToPixels(p.twips.y()),
                       twipsToPixels(p.twips.width()), twipsToPixels(p.twips.height()));
        const QByteArray control = p.control->objectName().toLatin1();
        const char *name = control.constData();
        QCOMPARE(p.control->geometry(), px);
        // Each control must lie wholly inside the window.
        QVERIFY(about->rect().contains(px));
        QVERIFY2(p.control->font().family() == QStringLiteral("ＭＳ Ｐゴシック"), name);
        QVERIFY2(qFuzzyCompare(p.control->font().pointSizeF(), 10.2), name);
        QVERIFY2(p.control->font().bold() == p.bold, name);
        // Only the labels carry a text colour; for the picture and the buttons the invalid colour
        // skips these checks.
        if (p.text.isValid()) {
            QVERIFY2(p.control->palette().color(QPalette::WindowText) == p.text, name);
            // Transparent: the picture or the window shows around the text.
            QVERIFY2(!p.control->autoFillBackground(), name);
        }
    }
    // A black, auto-filled window background is what shows through the transparent labels and
    // around the controls.
    QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(about->autoFillBackground());
    // Beside Label1, below the picture, the window itself shows.
    const QImage shot = about->grab().toImage();
    // At 120 by 3700 twips the point is left of Label1, which starts at x 240, and below the
    // picture, which ends at y 240 + 3072 = 3312, so only the window's own black can be there.
    QCOMPARE(shot.pixelColor(twipsToPixels(120), twipsToPixels(3700)), QColor(Qt::black));
    // Enter presses OK, whatever has the focus; the other button is no default.
    QVERIFY(about->cmdOK()->isDefault());
    QVERIFY(!about->cmdSysInfo()->isDefault());

    // No text is cut off: each label holds all that its text inks.
    for (const QLabel *label : {about->lblVersion(), about->lblDescription(0),
                                about->lblDescription(1), about->label1()}) {
        // inkExtent draws without clipping, so ink past the label's width or height means the
        // label would cut its text.
        const QPoint ink = inkExtent(label);
        QVERIFY2(ink.x() < label->width() && ink.y() < label->height(),
                 qPrintable(label->objectName()));
    }

    // The system-information button says so when nothing is found, and the window stays.
    about->cmdSysInfo()->click();
    // The fake registry holds no keys; one message is shown and the About window stays open.
    QCOMPARE(msg.shown.size(), 1);
    QVERIFY(about->isVisible());

    // A second ver shows the same window without loading it again.
    about->setWindowTitle(QStringLiteral("still loaded"));
    // The title was changed just before; finding it unchanged afterwards shows the window was
    // reused, not rebuilt.
    ver->trigger();
    QCOMPARE(shownAbout(), about.data());
    QCOMPARE(about->windowTitle(), QStringLiteral("still loaded"));

    QTest::keyClick(about, Qt::Key_Escape);
    // Escape closes the window and it is deleted; QTRY_VERIFY waits, since the deletion may come
    // later through the event loop.
    QTRY_VERIFY(about.isNull());

    // A new one after the close, loaded again; Enter presses OK.
    ver->trigger();
    about = shownAbout();
    QVERIFY(about);
    // The original title is back, so this is a freshly built window.
    QCOMPARE(about->windowTitle(), QStringLiteral("Ruko Java") + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    QTest::keyClick(about, Qt::Key_Return);
    QTRY_VERIFY(about.isNull());
}

void TstAbout::outlivesMainWindow()
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    ScriptedMsgBox msg;
    RecordingStarter starter;
    FakeRegistry registry;
    // Made on the heap with WA_DeleteOnClose, so closing it deletes it and emits destroyed, which
    // drives the checks below.
    auto *form = new Form1(fakeOptions(dialogs, msg, starter, registry, tmp.path()));
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->action(QStringLiteral("ver"))->trigger();
    QPointer<frmAbout> about = shownAbout();
    QVERIFY(about);

    // The program ends when its last window closes: the About window, after the main window.
    QObject scope; // ends the connections with this test
    bool aboutShownAfterMain = false;
    bool aboutGoneAtEnd = false;
    // When the main window has been deleted the About window must still be visible; its close is
    // then queued rather than done inside the destroyed signal.
    connect(form, &QObject::destroyed, &scope, [&] {
        aboutShownAfterMain = about && about->isVisible();
        // The About window is the timer's context, so if it is already gone the queued close is
        // dropped.
        QTimer::singleShot(0, about, &QWidget::close);
    });
    // lastWindowClosed must come only once the About window is gone or hidden, that is, after both
    // windows.
    connect(qApp, &QGuiApplication::lastWindowClosed, &scope,
            [&] { aboutGoneAtEnd = !about || !about->isVisible(); });
    // If the loop never ends, the guard exits it with code 1 after ten seconds, so the test fails
    // instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &scope, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    // The close is queued so that it happens inside the event loop started below.
    QTimer::singleShot(0, form, &QWidget::close);
    // exec returns 0 when the application quits after its last window closes; 1 means the guard
    // fired.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(aboutShownAfterMain);
    QVERIFY(aboutGoneAtEnd);
    QTRY_VERIFY(about.isNull());
}

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
