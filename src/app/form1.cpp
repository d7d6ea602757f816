#include "form1.h"

#include "about/frmabout.h"
#include "application.h"
#include "compile/fullwidthscan.h"
#include "compile/javabuild.h"
#include "compile/javaviewscan.h"
#include "consolelink.h"
#include "editing.h"
#include "editor/autoindent.h"
#include "editor/document.h"
#include "editor/printing.h"
#include "filewatch.h"
#include "layout.h"
#include "liveerrorswiring.h"
#include "mainmenus.h"
#include "platform/commondialog.h"
#include "platform/filechangedbar.h"
#include "platform/findbar.h"
#include "platform/programstarter.h"
#include "platform/qtdialogs.h"
#include "platform/qtmsgbox.h"
#include "platform/qtprintersurface.h"
#include "platform/qttextbox.h"
#include "platform/twips.h"
#include "recoverykeeper.h"
#include "recoverywiring.h"
#include "settings/settingsstore.h"
#include "settingsbinding.h"
#include "settingssaver.h"
#include "snippethost.h"
#include "statusbar1.h"
#include "windowmeasures.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTextDocument>
#include <QToolBar>

namespace ruko {

Form1::Form1(const Form1Options &options, QWidget *parent)
    : QMainWindow(parent),
      m_settingsDir(options.settingsDir.isEmpty() ? defaultSettingsFolder() : options.settingsDir),
      m_givenMsgBox(options.msgBox), m_givenStarter(options.starter),
      m_givenRegistry(options.registry)
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    m_caption = QStringLiteral("Ruko Java");
    setWindowTitle(m_caption);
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
    m_fileWatch = std::make_unique<FileWatch>(*m_document, this, m_inner);
    m_fileWatch->bar()->installEventFilter(this);
    m_editing = std::make_unique<Editing>(*m_text1, *m_document, *m_msgBox, m_settingsDir, m_inner);
    m_editing->findBar()->installEventFilter(this);
    m_document->onFileUsed = [this](const QString &path) { m_editing->fileUsed(path); };
    m_measures = std::make_unique<WindowMeasures>(*this);
    m_binding = std::make_unique<SettingsBinding>(m_state, *m_text1, *m_measures, *m_settings);
    m_snippets = std::make_unique<SnippetHost>(m_state, *m_text1, *this);

    m_menus = std::make_unique<MainMenus>(menuBar(), m_inner, mainMenuRoutes(*this));
    m_statusBar = new StatusBar1(m_inner);
    createJavaBuild();
    m_liveErrors = wireLiveErrors(*m_text1, m_state, *m_document, *m_build,
                                  m_link->compileService(), m_statusBar);
    m_liveErrors->setEnabled(m_editing->viewSettings().liveErrors);
    // A check made before the JDK's Applet API was known used the wrong options.
    m_build->setAppletApiKnownHook([this] {
        if (!m_liveErrors->pausePending())
            m_liveErrors->checkNow();
    });
    connect(m_editing.get(), &Editing::liveErrorsSwitched, m_liveErrors.get(),
            &LiveErrors::setEnabled);
    m_keeper =
        keepRecovery(!options.recoveryDir.isEmpty()  ? options.recoveryDir
                     : options.settingsDir.isEmpty() ? defaultRecoveryFolder()
                                                     : m_settingsDir + QStringLiteral("/recovery"),
                     *m_text1, m_state, *m_document);
    connect(m_keeper.get(), &RecoveryKeeper::noticeChanged, m_statusBar, &StatusBar1::setNotice);

    m_text1->widget()->setReservedShortcuts(
        {action(QStringLiteral("comp"))->shortcut(), action(QStringLiteral("exit"))->shortcut()});

    m_measures->setLeftTwips(kDesignLeft);
    m_measures->setTopTwips(kDesignTop);
    m_measures->setOuterWidthTwips(kDesignWidth);
    m_measures->setOuterHeightTwips(kDesignHeight);

    Form_Load(options.commandLine);
    m_settingsSaver = std::make_unique<SettingsSaver>(
        *m_settings, [this] { return m_binding->currentSettings(); }, this, m_text1->widget());
    m_build->setSettingsChangedHook([this] { m_settingsSaver->changed(); });
    m_snippets->onSnippetChanged = [this] { m_settingsSaver->changed(); };
    m_text1->widget()->setFocus();
}

Form1::~Form1()
{
    // The snippet windows have no owner and call back into this window.
    m_snippets.reset();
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
    m_build->setSpareConsole(&m_link->spareConsole());
    m_build->setDocumentEncoding([this] { return m_document->encoding(); });
    connect(action(QStringLiteral("javac")), &QAction::triggered, this, &Form1::keepCompileService);
}

void Form1::keepCompileService()
{
    m_link->keepCompileService(m_state.jset != 0 ? m_state.jdir : QString());
}

void Form1::endSession()
{
    m_keeper->endSession();
    // Then, as a close does, the consoles and what runs in them.
    m_build->cancelWaitingStart();
    m_link->closeConsoles(*m_starter);
}

void Form1::compile()
{
    // A full-width space or a curly quote in code is the commonest reason a
    // beginner's applet does not compile: say where it is before javac does.
    if (!checkFullWidth(*m_text1, *m_msgBox))
        return;
    m_build->compile();
}

void Form1::dandan()
{
    m_build->dandan();
}

void Form1::Form_Load(const QString &commandLine)
{
    // A text restored into the editor is the newer one of the command line's file;
    // another file's was saved beside its file.
    if (!offerRecoveryAtStart(*m_keeper, *m_document, *m_msgBox,
                              commandLine.isEmpty() ? QString() : commandLinePath(commandLine)))
        m_document->openCommandLine(commandLine);
    m_statusBar->setPanelText(3, QString());
    m_binding->readsettings();
    m_build->askAboutJdk();
    keepCompileService();
    m_statusBar->followCaret(m_text1->widget());
}

void Form1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    m_measures->honourRequestedSize();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_measures->honourRequestedSize();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inner && event->type() == QEvent::Resize)
        Form_Resize();
    if (m_editing && m_fileWatch &&
        (watched == m_editing->findBar() || watched == m_fileWatch->bar()) &&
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
    // The bar about the file on disk, while shown, takes the top.
    QWidget *diskBar = m_fileWatch->bar();
    const int diskHeight = diskBar->isVisibleTo(m_inner) ? diskBar->sizeHint().height() : 0;
    diskBar->setGeometry(0, top, width, diskHeight);
    editor->setGeometry(0, top + diskHeight, width,
                        qMax(0, m_text1Height - barHeight - diskHeight));
    if (barHeight)
        bar->setGeometry(0, top + m_text1Height - barHeight, width, barHeight);
    m_menus->toolbar()->setGeometry(0, 0, innerW, twipsToPixels(kToolbarTwips));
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
    m_snippets->closeSnippetWindows();
    // Settings are written at every close request, also a cancelled one.
    m_settingsSaver->writeNow();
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
