#include "form1.h"

#include "about/frmabout.h"
#include "application.h"
#include "compile/fullwidthscan.h"
#include "compile/javabuild.h"
#include "compile/javaviewscan.h"
#include "consolelink.h"
#include "editing.h"
#include "editor/appearance.h"
#include "editor/autoindent.h"
#include "editor/document.h"
#include "editor/printing.h"
#include "layout.h"
#include "platform/commondialog.h"
#include "platform/findbar.h"
#include "platform/programstarter.h"
#include "platform/qtdialogs.h"
#include "platform/qtmsgbox.h"
#include "platform/qtprintersurface.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"
#include "recoverykeeper.h"
#include "recoveryoffer.h"
#include "settings/settingsstore.h"
#include "snippets/form2.h"
#include "snippets/form3.h"
#include "snippets/snippetcaret.h"
#include "statusbar1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextDocument>
#include <QToolBar>
#include <cmath>

namespace ruko {

namespace {

const QString kProgramTitle = QStringLiteral("Ruko Java");

// Design geometry of the main window, in twips.
constexpr double kDesignLeft = 3444;
constexpr double kDesignTop = 900;
constexpr double kDesignWidth = 6624;
constexpr double kDesignHeight = 4968;

// Design appearance of the editor: green text on white, "System" at 13.2 points.
constexpr qint32 kDesignForeColor = 0x0000FF00;
constexpr qint32 kDesignBackColor = 0x00FFFFFF;
constexpr float kDesignFontSize = 13.2f;

} // namespace

Form1::Form1(const Form1Options &options, QWidget *parent)
    : QMainWindow(parent),
      m_settingsDir(options.settingsDir.isEmpty() ? defaultSettingsFolder() : options.settingsDir),
      m_givenMsgBox(options.msgBox), m_givenStarter(options.starter),
      m_givenRegistry(options.registry)
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    m_caption = kProgramTitle;
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/rukojava.png")));

    if (options.dialogs) {
        m_dialog = std::make_unique<CommonDialog>(options.dialogs);
    } else {
        m_ownDialogs = std::make_unique<QtDialogBackend>(this);
        m_dialog = std::make_unique<CommonDialog>(m_ownDialogs.get());
    }
    m_starter = options.starter;
    if (!m_starter) {
        m_ownStarter = std::make_unique<QtProgramStarter>();
        m_starter = m_ownStarter.get();
    }
    m_msgBox = options.msgBox;
    if (!m_msgBox) {
        m_ownMsgBox = std::make_unique<QtMsgBox>(this);
        m_msgBox = m_ownMsgBox.get();
    }
    m_printer = options.printer;
    if (!m_printer) {
        QtDialogBackend *qtDialogs = m_ownDialogs.get();
        m_ownPrinter = std::make_unique<QtPrinterSurface>(
            [qtDialogs] { return qtDialogs ? qtDialogs->printer() : nullptr; },
            [this] { return editorTabColumns(*m_text1->widget()); });
        m_printer = m_ownPrinter.get();
    }

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("innerArea"));
    setCentralWidget(m_inner);
    m_inner->installEventFilter(this);

    m_text1 = std::make_unique<QtTextBox>(m_inner);
    m_text1->widget()->setObjectName(QStringLiteral("Text1"));
    m_text1->widget()->setAccessibleName(QStringLiteral("ソースコード"));
    m_text1->setFontName(QStringLiteral("System"));
    m_text1->setFontSize(kDesignFontSize);
    m_text1->setForeColor(kDesignForeColor);
    m_text1->setBackColor(kDesignBackColor);
    m_text1->onKeyPress = [this](qint16 key) { Text1_KeyPress(key); };
    m_text1->onChange = [this] { Text1_Change(); };
    m_text1->onDrop = [this](const QStringList &paths) { m_document->dropFiles(paths); };
    // Brackets and marks read Java as the check before compile does.
    m_text1->setSourceScanner(std::make_shared<JavaViewScan>());

    m_settings = std::make_unique<SettingsStore>(m_settingsDir, *m_msgBox);
    if (options.settingsDir.isEmpty() && m_settingsDir != programSettingsFolder())
        m_settings->setReadFolder(programSettingsFolder());
    // The caption marks unsaved edits: the same "edited" as the question before a text
    // is replaced.
    auto showCaption = [this] {
        setWindowTitle(captionWithMark(m_caption, m_text1->isModified()));
    };
    m_document = std::make_unique<Document>(m_state, *m_text1, *m_dialog, *m_msgBox,
                                            [this, showCaption](const QString &c) {
                                                m_caption = c;
                                                showCaption();
                                            });
    connect(m_text1->widget()->document(), &QTextDocument::modificationChanged, this, showCaption);
    m_editing = std::make_unique<Editing>(*m_text1, *m_document, *m_msgBox, m_settingsDir, m_inner);
    m_editing->findBar()->installEventFilter(this);
    m_document->onFileUsed = [this](const QString &path) { m_editing->fileUsed(path); };

    createMenus();
    createToolbar();
    createStatusBar();
    createJavaBuild();
    createRecoveryKeeper(!options.recoveryDir.isEmpty() ? options.recoveryDir
                         : options.settingsDir.isEmpty()
                             ? defaultRecoveryFolder()
                             : m_settingsDir + QStringLiteral("/recovery"));

    m_text1->widget()->setReservedShortcuts(
        {action(QStringLiteral("comp"))->shortcut(), action(QStringLiteral("exit"))->shortcut()});
    // Ctrl+S saves as a user expects; the menu's captions and keys stay as they are.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            [this] { action(QStringLiteral("ffsave"))->trigger(); });

    setLeftTwips(kDesignLeft);
    setTopTwips(kDesignTop);
    setOuterWidthTwips(kDesignWidth);
    setOuterHeightTwips(kDesignHeight);

    Form_Load(options.commandLine);
    m_text1->widget()->setFocus();
}

Form1::~Form1()
{
    // The snippet windows have no owner and call back into this window.
    delete m_form2.data();
    delete m_form3.data();
    // The text box's widget belongs to the inner area; drop the callbacks first.
    if (m_text1) {
        m_text1->onKeyPress = nullptr;
        m_text1->onChange = nullptr;
        m_text1->onDrop = nullptr;
    }
}

TextBox &Form1::text1()
{
    return *m_text1;
}

QAction *Form1::addAction(QMenu *menu, const QString &name, const QString &caption)
{
    auto *act = menu->addAction(caption);
    act->setObjectName(name);
    m_actions.insert(name, act);
    return act;
}

void Form1::createMenus()
{
    QMenu *files = menuBar()->addMenu(QStringLiteral("ファイル"));
    files->setObjectName(QStringLiteral("IDFILES"));
    connect(addAction(files, QStringLiteral("fnew"), QStringLiteral("新規作成")),
            &QAction::triggered, this, [this] { m_document->newdoc(); });
    connect(addAction(files, QStringLiteral("IDLOAD"), QStringLiteral("開く")), &QAction::triggered,
            this, [this] { m_document->opendoc(); });
    m_editing->addRecentMenu(files);
    files->addSeparator()->setObjectName(QStringLiteral("ber"));
    connect(addAction(files, QStringLiteral("IDSAVE"), QStringLiteral("名前をつけて保存")),
            &QAction::triggered, this, [this] { m_document->saveas(); });
    connect(addAction(files, QStringLiteral("ffsave"), QStringLiteral("上書き保存")),
            &QAction::triggered, this, [this] { m_document->savedoc(); });
    connect(addAction(files, QStringLiteral("fprin"), QStringLiteral("印刷")), &QAction::triggered,
            this, &Form1::fprin_Click);
    QAction *comp = addAction(files, QStringLiteral("comp"), QStringLiteral("コンパイル"));
    comp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    comp->setEnabled(false);
    addAction(files, QStringLiteral("ext"), QStringLiteral("実行"))->setEnabled(false);
    files->addSeparator()->setObjectName(QStringLiteral("SEP"));
    QAction *exit = addAction(files, QStringLiteral("exit"), QStringLiteral("終了"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    const auto add = [this](QMenu *menu, const QString &name, const QString &caption) {
        return addAction(menu, name, caption);
    };
    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("editMenu"));
    m_editing->addEditMenu(edit, add);

    QMenu *sett = menuBar()->addMenu(QStringLiteral("設定"));
    sett->setObjectName(QStringLiteral("sett"));
    QMenu *ff = sett->addMenu(QStringLiteral("テキスト"));
    ff->setObjectName(QStringLiteral("ff"));
    connect(addAction(ff, QStringLiteral("ffont"), QStringLiteral("フォント")), &QAction::triggered,
            this, [this] { ffont_Click(*m_dialog, *m_text1); });
    connect(addAction(ff, QStringLiteral("fcor"), QStringLiteral("フォントカラー")),
            &QAction::triggered, this, [this] { fcor_Click(*m_dialog, *m_text1); });
    connect(addAction(ff, QStringLiteral("fcolo"), QStringLiteral("背景カラー")),
            &QAction::triggered, this, [this] { fcolo_Click(*m_dialog, *m_text1); });
    m_editing->addViewMenu(sett, add);
    addAction(sett, QStringLiteral("fsize"), QStringLiteral("アプレットサイズ"))->setEnabled(false);
    QMenu *tform = sett->addMenu(QStringLiteral("ツールフォーム"));
    tform->setObjectName(QStringLiteral("tform"));
    connect(addAction(tform, QStringLiteral("thyo"), QStringLiteral("表示")), &QAction::triggered,
            this, &Form1::thyo_Click);
    connect(addAction(tform, QStringLiteral("tcha"), QStringLiteral("変更")), &QAction::triggered,
            this, &Form1::tcha_Click);
    sett->addSeparator()->setObjectName(QStringLiteral("brt"));
    QMenu *jfi = sett->addMenu(QStringLiteral("Java File"));
    jfi->setObjectName(QStringLiteral("jfi"));
    addAction(jfi, QStringLiteral("javac"), QStringLiteral("javac"))->setEnabled(false);
    addAction(jfi, QStringLiteral("viewer"), QStringLiteral("appletviewer"))->setEnabled(false);

    QMenu *hi = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    hi->setObjectName(QStringLiteral("hi"));
    connect(addAction(hi, QStringLiteral("ver"), QStringLiteral("バージョン情報")),
            &QAction::triggered, this, &Form1::ver_Click);
}

void Form1::createToolbar()
{
    m_toolbar = new QToolBar(m_inner);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));

    struct Button
    {
        const char *key;
        QString tip;
    };
    const Button buttons[] = {
        {"bnew", QStringLiteral("新規作成")},
        {"open", QStringLiteral("ファイルを開く")},
        {"sabu", QStringLiteral("上書き保存")},
        {nullptr, QString()},
        {"compa", QStringLiteral("コンパイル")},
        {"jikko", QStringLiteral("実行")},
        {nullptr, QString()},
        {"rint", QStringLiteral("印刷")},
    };
    int index = 0;
    for (const Button &b : buttons) {
        ++index;
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *act =
            m_toolbar->addAction(QIcon(QStringLiteral(":/icons/%1.png").arg(key)), b.tip);
        act->setObjectName(key);
        act->setToolTip(b.tip);
        m_actions.insert(key, act);
        connect(act, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
    }
    // Each button is enabled as the menu entry it stands for.
    for (const auto &[key, menuName] :
         {std::pair{"compa", "comp"}, std::pair{"jikko", "ext"}, std::pair{"rint", "fprin"}})
        action(QString::fromLatin1(key))
            ->setEnabled(action(QString::fromLatin1(menuName))->isEnabled());
}

void Form1::Toolbar1_ButtonClick(int index)
{
    static const char *const routes[] = {nullptr, "fnew", "IDLOAD", "ffsave", nullptr,
                                         "comp",  "ext",  nullptr,  "fprin"};
    if (index < 1 || index > 8 || !routes[index])
        return;
    QAction *target = action(QString::fromLatin1(routes[index]));
    if (target && target->isEnabled())
        target->trigger();
}

void Form1::createJavaBuild()
{
    m_build = std::make_unique<JavaBuild>(m_state, *m_dialog, *m_msgBox, *m_starter,
                                          scriptFilePath(m_settingsDir),
                                          [this] { return m_document->savedoc(); });
    m_link = std::make_unique<ConsoleLink>(
        this, m_text1->widget(), [this] { return m_state.fhave == 1 ? m_state.fpath : QString(); });
    m_link->setFileOpener([this](const QString &path) {
        return m_document->openFile(path) == Document::Opened::Yes;
    });
    m_build->setScriptEnvironmentHook([this](QProcessEnvironment &environment) {
        m_link->prepareConsole(environment);
        keepCompileService();
    });
    m_build->setScriptStartedHook([this](qint64 id) { m_link->consoleStarted(id); });
    m_build->setDocumentEncoding([this] { return m_document->encoding(); });
    const std::pair<const char *, void (JavaBuild::*)()> routes[] = {
        {"ext", &JavaBuild::runapplet},
        {"fsize", &JavaBuild::fsize_Click},
        {"javac", &JavaBuild::javac_Click},
        {"viewer", &JavaBuild::viewer_Click}};
    for (const auto &[name, handler] : routes) {
        QAction *act = action(QString::fromLatin1(name));
        act->setEnabled(true);
        connect(act, &QAction::triggered, this, [this, handler] { (m_build.get()->*handler)(); });
    }
    connect(action(QStringLiteral("javac")), &QAction::triggered, this, &Form1::keepCompileService);
    QAction *comp = action(QStringLiteral("comp"));
    comp->setEnabled(true);
    connect(comp, &QAction::triggered, this, &Form1::compile);
    action(QStringLiteral("compa"))->setEnabled(true);
    action(QStringLiteral("jikko"))->setEnabled(true);
}

void Form1::createRecoveryKeeper(const QString &folder)
{
    m_keeper = std::make_unique<RecoveryKeeper>(
        folder,
        [this] {
            RecoveryRecord r;
            r.text = m_text1->text();
            r.path = m_state.fhave == 1 ? m_state.fpath : QString();
            r.encoding = m_document->encoding();
            r.lineEnds = m_document->lineEnds();
            r.caret = m_text1->selStart();
            return r;
        },
        [this] { return m_text1->isModified(); });
    connect(m_text1->widget()->document(), &QTextDocument::modificationChanged, m_keeper.get(),
            [this](bool modified) {
                if (!modified)
                    m_keeper->editsSettled();
            });
}

void Form1::endSession()
{
    m_keeper->endSession();
}

void Form1::compile()
{
    // A full-width space or a curly quote in code is the commonest reason a
    // beginner's applet does not compile: say where it is before javac does.
    if (!checkFullWidth(*m_text1, *m_msgBox))
        return;
    m_build->compile();
}

void Form1::keepCompileService()
{
    m_link->keepCompileService(m_state.jset != 0 ? m_state.jdir : QString());
}

void Form1::dandan()
{
    m_build->dandan();
}

void Form1::createStatusBar()
{
    m_statusBar = new StatusBar1(m_inner);
}

void Form1::Form_Load(const QString &commandLine)
{
    const bool restored = offerRecoveries(QFileInfo(m_keeper->filePath()).path(), QDir::homePath(),
                                          *m_msgBox, [this](const RecoveryRecord &r) {
                                              m_document->restoreEdits(r.text, r.path, r.encoding,
                                                                       r.lineEnds, r.caret);
                                              m_keeper->flushNow();
                                              return QFileInfo::exists(m_keeper->filePath());
                                          });
    // A restored text is the newer one of its file; any other file asks first.
    const QString argumentPath = commandLinePath(commandLine);
    if (!restored ||
        (!commandLine.isEmpty() && QFileInfo(argumentPath) != QFileInfo(m_state.fpath) &&
         m_document->askToSaveEdits()))
        m_document->openCommandLine(commandLine);
    m_statusBar->setPanelText(3, QString());
    readsettings();
    m_build->askAboutJdk();
    keepCompileService();
    m_statusBar->followCaret(m_text1->widget());
}

void Form1::readsettings()
{
    m_settings->readsettings(*this);
}

bool Form1::applyRecord(SettingsRecord record, int slot, const SettingsValues &v)
{
    switch (record) {
    case RecJset:
        m_state.jset = v.jset;
        break;
    case RecJdir:
        m_state.jdir = v.jdir;
        break;
    case RecVset:
        m_state.vset = v.vset;
        break;
    case RecVdir:
        m_state.vdir = v.vdir;
        break;
    case RecAph:
        m_state.aph = v.aph;
        break;
    case RecApw:
        m_state.apw = v.apw;
        break;
    case RecWidth:
        setOuterWidthTwips(v.width);
        break;
    case RecHeight:
        setOuterHeightTwips(v.height);
        break;
    case RecTop:
        setTopTwips(v.top);
        break;
    case RecLeft:
        setLeftTwips(v.left);
        return placeOnAScreen();
    case RecFontName1:
    case RecFontName2:
        m_text1->setFontName(v.fontName);
        break;
    case RecBold:
        m_text1->setFontBold(v.fontBold);
        break;
    case RecItalic:
        m_text1->setFontItalic(v.fontItalic);
        break;
    case RecFontSize:
        m_text1->setFontSize(v.fontSize);
        break;
    case RecForeColor:
        m_text1->setForeColor(v.foreColor);
        break;
    case RecBackColor:
        m_text1->setBackColor(v.backColor);
        break;
    case RecSnippetText:
        m_state.bttext[slot] = v.bttext[slot];
        break;
    case RecSnippetLabel:
        m_state.btlabel[slot] = v.btlabel[slot];
        break;
    case RecSnippetBack:
        m_state.btback[slot] = v.btback[slot];
        break;
    }
    return true;
}

bool Form1::placeOnAScreen()
{
    // Some of the window's title bar must lie on a screen, or it cannot be moved back.
    const QRect grip(m_left.pixels, m_top.pixels, qMax(1, m_width.pixels), 32);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->availableGeometry().intersects(grip))
            return true;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return true;
    const QRect area = primary->availableGeometry();
    setLeftTwips(pixelsToTwips(
        area.left() + qMax(0, qMin(twipsToPixels(kDesignLeft), area.width() - m_width.pixels))));
    setTopTwips(pixelsToTwips(
        area.top() + qMax(0, qMin(twipsToPixels(kDesignTop), area.height() - m_height.pixels))));
    return false;
}

SettingsValues Form1::currentSettings() const
{
    SettingsValues v;
    v.jset = m_state.jset;
    v.jdir = m_state.jdir;
    v.vset = m_state.vset;
    v.vdir = m_state.vdir;
    v.aph = m_state.aph;
    v.apw = m_state.apw;
    // A minimised or maximised window is stored with its normal measures.
    const QRect normal =
        isMaximized() || isMinimized() || isFullScreen() ? normalGeometry() : geometry();
    const QSize extra = frameExtra();
    const QPoint offset = geometry().topLeft() - frameGeometry().topLeft();
    v.width = float(m_width.twipsFor(normal.width() + extra.width()));
    v.height = float(m_height.twipsFor(normal.height() + extra.height()));
    v.top = float(m_top.twipsFor(normal.top() - offset.y()));
    v.left = float(m_left.twipsFor(normal.left() - offset.x()));
    v.fontName = m_text1->fontName();
    v.fontBold = m_text1->fontBold();
    v.fontItalic = m_text1->fontItalic();
    v.fontSize = m_text1->fontSize();
    v.foreColor = m_text1->foreColor();
    v.backColor = m_text1->backColor();
    for (int i = 0; i < kSlotCount; ++i) {
        v.bttext[i] = m_state.bttext[i];
        v.btlabel[i] = m_state.btlabel[i];
        v.btback[i] = m_state.btback[i];
    }
    return v;
}

double Form1::Measure::twipsFor(int current) const
{
    return known && pixels == current ? twips : pixelsToTwips(current);
}

void Form1::writesettings()
{
    m_settings->writesettings(currentSettings());
}

QSize Form1::frameExtra() const
{
    return frameGeometry().size() - geometry().size();
}

namespace {

// A stored measure too small for a usable window (or no number at all) gives way.
int usableExtent(double twips, int minimum)
{
    const double px = std::isfinite(twips) ? twipsToPixels(qBound(-1e7, twips, 1e7)) : 0;
    return qMax(minimum, int(px));
}

int screenCoordinate(double twips)
{
    return std::isfinite(twips) ? twipsToPixels(qBound(-1e7, twips, 1e7)) : 0;
}

} // namespace

void Form1::setOuterWidthTwips(double twips)
{
    const int outer = usableExtent(twips, 120);
    m_width = {twips, outer, true};
    m_requestedOuter.setWidth(outer);
    resize(qMax(1, outer - frameExtra().width()), height());
}

void Form1::setOuterHeightTwips(double twips)
{
    const int outer = usableExtent(twips, 120);
    m_height = {twips, outer, true};
    m_requestedOuter.setHeight(outer);
    resize(width(), qMax(1, outer - frameExtra().height()));
}

void Form1::setTopTwips(double twips)
{
    m_top = {twips, screenCoordinate(twips), true};
    move(x(), m_top.pixels);
}

void Form1::setLeftTwips(double twips)
{
    m_left = {twips, screenCoordinate(twips), true};
    move(m_left.pixels, y());
}

void Form1::honourRequestedSize()
{
    // The frame is known only once the window manager has framed the window.
    if (!m_requestedOuter.isValid() || frameExtra().isNull())
        return;
    const QSize target = m_requestedOuter - frameExtra();
    m_requestedOuter = QSize();
    resize(target);
}

void Form1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    honourRequestedSize();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    honourRequestedSize();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inner && event->type() == QEvent::Resize)
        Form_Resize();
    if (m_editing && watched == m_editing->findBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
         event->type() == QEvent::LayoutRequest))
        Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

void Form1::Form_Resize()
{
    const int innerW = m_inner->width();
    const int innerH = m_inner->height();
    const Text1Size size = layoutText1(pixelsToTwips(innerW), pixelsToTwips(innerH));
    QWidget *editor = m_text1->widget();
    const int width = size.width ? twipsToPixels(*size.width) : editor->width();
    if (size.height)
        m_text1Height = twipsToPixels(*size.height);
    else if (m_text1Height < 0)
        m_text1Height = editor->height();
    // The find bar, while open, takes the bottom of the text box's place.
    FindBar *bar = m_editing->findBar();
    const int barHeight = bar->isVisibleTo(m_inner) ? bar->sizeHint().height() : 0;
    const int top = twipsToPixels(kText1TopTwips);
    editor->setGeometry(0, top, width, qMax(0, m_text1Height - barHeight));
    if (barHeight)
        bar->setGeometry(0, top + m_text1Height - barHeight, width, barHeight);
    m_toolbar->setGeometry(0, 0, innerW, twipsToPixels(kToolbarTwips));
    const int statusH = twipsToPixels(kStatusBarTwips);
    m_statusBar->setGeometry(0, innerH - statusH, innerW, statusH);
}

void Form1::Text1_KeyPress(qint16 keyAscii)
{
    autoIndentKeyPress(m_state, keyAscii);
}

void Form1::Text1_Change()
{
    // A replacement from the find bar changes the text but is no typing: nothing indents.
    if (m_text1->isReplacing()) {
        m_state.dirty = kTrue;
        return;
    }
    autoIndentChange(m_state, *m_text1);
    if (m_keeper)
        m_keeper->textChanged();
}

void Form1::fprin_Click()
{
    printdoc(*m_dialog, *m_text1, *m_printer);
}

void Form1::closeEvent(QCloseEvent *event)
{
    bool cancelled = false;
    if (m_state.dirty != 0) {
        switch (m_msgBox->show(kSaveQuestion, MsgButtons::YesNoCancel, MsgIcon::Exclamation,
                               kSaveQuestionTitle)) {
        case MsgAnswer::Yes:
            // A save that was cancelled or failed keeps the window, so no text is lost.
            cancelled = !m_document->savedoc();
            break;
        case MsgAnswer::Cancel:
            cancelled = true;
            break;
        default:
            break;
        }
    }
    closeSnippetWindows();
    // Settings are written at every close request, also a cancelled one.
    writesettings();
    if (cancelled) {
        event->ignore();
        return;
    }
    // What this editor started ends with it: the consoles, and the applets in them.
    m_build->cancelWaitingStart();
    m_link->closeConsoles(*m_starter);
    // The question was answered: what was not saved was let go.
    m_keeper->discard();
    event->accept();
}

Form2 *Form1::palette() const
{
    return m_form2;
}

Form3 *Form1::snippetEditor() const
{
    return m_form3;
}

Form2 &Form1::form2()
{
    if (!m_form2) {
        m_form2 = new Form2([this](qint16 oin) { inser(oin); });
        m_form2->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *m_form2;
}

void Form1::thyo_Click()
{
    Form2 &palette = form2();
    for (int i = 0; i < kSlotCount; ++i)
        palette.Command1(i)->setText(m_state.btlabel[i]);
    palette.show();
    palette.raise();
    palette.activateWindow();
}

void Form1::tcha_Click()
{
    if (!m_form3) {
        Form3Host host;
        host.chaq = [this](qint16 oin) { chaq(oin); };
        host.btin = [this](const QString &btx, const QString &btb, qint16 btp, qint16 oin) {
            btin(btx, btb, btp, oin);
        };
        m_form3 = new Form3(std::move(host));
        m_form3->setAttribute(Qt::WA_DeleteOnClose);
        m_form3->Form_Load();
    }
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

void Form1::inser(qint16 oin)
{
    if (oin < 0 || oin >= kSlotCount)
        return;
    // The change notification runs inside this write, as after typing.
    m_text1->setSelText(m_state.bttext[oin]);
    const qint64 p = m_text1->selStart();
    m_text1->setSelStart(insertionCaret(p, m_state.btback[oin], m_text1->length()));
    m_text1->setFocus();
    activateWindow();
}

void Form1::chaq(qint16 oin)
{
    if (!m_form3 || oin < 0 || oin >= kSlotCount)
        return;
    const QString &t = m_state.bttext[oin];
    m_form3->Text1()->setText(t);
    m_form3->Text2()->setText(m_state.btlabel[oin]);
    m_form3->Text1()->setCursorPosition(int(landingCaret(t.size(), m_state.btback[oin])));
}

void Form1::btin(const QString &btx, const QString &btb, qint16 btp, qint16 oin)
{
    if (oin < 0 || oin >= kSlotCount)
        return;
    m_state.bttext[oin] = btx;
    m_state.btlabel[oin] = btb;
    m_state.btback[oin] = btp;
    // Creates the palette hidden when it is not open; only thyo shows it.
    form2().Command1(oin)->setText(m_state.btlabel[oin]);
}

void Form1::closeSnippetWindows()
{
    for (QWidget *window : {static_cast<QWidget *>(m_form2), static_cast<QWidget *>(m_form3)}) {
        if (!window)
            continue;
        window->close();
        delete window; // at once: nothing must outlive the close request
    }
}

void Form1::ver_Click()
{
    // An open About window is only shown again; a new one runs its load step.
    if (!m_about)
        m_about = new frmAbout({m_givenMsgBox, m_givenStarter, m_givenRegistry});
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

} // namespace ruko
