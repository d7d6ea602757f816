/*
 * A window that runs a script of steps and shows what happens. A script file is read and decoded,
 * then a ScriptRunner runs it: its messages go through ConsoleLog into the log view, and its
 * compiler results go to DiagnosticLinks. The window can also wait as a spare for an editor:
 * waitAsSpare connects to the editor's server, and takeStart turns it into a console and runs the
 * requested script. Keys are handled both in keyPressEvent and in a filter on the log and the
 * input line, so Ctrl+C, scrolling, Ctrl+D and Enter act alike wherever the focus is.
 */
#include "consolewindow.h"

#include "consolelog.h"
#include "diagnosticlinks.h"
#include "editorlinkclient.h"
#include "spareviewer.h"

#include "core/consolevariables.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace rukoconsole {

bool loadScript(const QString &path, QList<ScriptStep> *steps, QString *error)
{
    QFile file(path);
    // A file that cannot be opened and a read that fails part way give the same message; *steps is
    // left untouched in either case.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("スクリプトを読めません: %1（%2）").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QObject::tr("スクリプトを読めません: %1（%2）").arg(path, file.errorString());
        return false;
    }
    // The bytes are taken to be in the system's encoding.
    QStringDecoder decoder(QStringDecoder::System);
    const QString text = decoder.decode(bytes);
    *steps = interpretScript(text);
    return true;
}

namespace {

// A plain QWidget is a filler to assistive technology; this one is a window.
QAccessibleInterface *accessibleConsole(const QString &className, QObject *object)
{
    // Qt asks this factory about every object. Anything but a top-level ConsoleWindow gets
    // nullptr, which leaves that object to the other factories and Qt's defaults.
    if (className == QLatin1String(ConsoleWindow::staticMetaObject.className()) &&
        object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

ConsoleWindow::ConsoleWindow(QWidget *parent) : QWidget(parent)
{
    // A function-level static runs its initializer once, so the factory is installed once however
    // many windows are built; the comma operator yields the bool.
    static const bool accessible = (QAccessible::installFactory(accessibleConsole), true);
    Q_UNUSED(accessible);
    setWindowTitle(QStringLiteral("jav"));
    // Closing does not delete the window.
    setAttribute(Qt::WA_DeleteOnClose, false);

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The keyboard stays here: an Enter after the program's end closes nothing.
    log_->setFocusPolicy(Qt::StrongFocus);
    // Key presses in the log go through eventFilter first, as do those in the input line below.
    log_->installEventFilter(this);
    log_->setAccessibleName(QStringLiteral("コンソールの出力"));

    // Ends a running program too, as the close box does.
    closeButton_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton_->setAccessibleName(QStringLiteral("コンソールを閉じる"));
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("プログラムへの入力（Enter で送る）"));
    // Enabled only while the runner reports, through showInputState, that the program reads input.
    input_->setEnabled(false);
    input_->installEventFilter(this);
    input_->setAccessibleName(QStringLiteral("プログラムへの入力"));
    input_->setAccessibleDescription(QStringLiteral("Enter で送ります"));
    connect(input_, &QLineEdit::returnPressed, this, &ConsoleWindow::sendInput);
    endInputButton_ = new QPushButton(QStringLiteral("入力終了"), this);
    endInputButton_->setEnabled(false);
    endInputButton_->setToolTip(QStringLiteral("プログラムの入力を終わりにします（Ctrl+D）"));
    endInputButton_->setAccessibleName(QStringLiteral("入力終了"));
    endInputButton_->setAccessibleDescription(endInputButton_->toolTip());
    connect(endInputButton_, &QPushButton::clicked, this, &ConsoleWindow::endInput);
    stopButton_ = new QPushButton(QStringLiteral("停止"), this);
    stopButton_->setEnabled(false);
    stopButton_->setToolTip(QStringLiteral("プログラムを止めます（Ctrl+C）"));
    stopButton_->setAccessibleName(QStringLiteral("プログラムを停止"));
    stopButton_->setAccessibleDescription(stopButton_->toolTip());
    connect(stopButton_, &QPushButton::clicked, this, &ConsoleWindow::stopProgram);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(input_, 1);
    buttons->addWidget(endInputButton_);
    buttons->addWidget(stopButton_);
    buttons->addSpacing(12);
    buttons->addWidget(closeButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    layout->addLayout(buttons);
    resize(720, 440);

    links_ = new DiagnosticLinks(log_);
    consoleLog_ = new ConsoleLog(log_, links_);
    editorLink_ = new EditorLinkClient(this);
    // A chosen diagnostic goes to showInEditor; the editor's answers and its request to close come
    // back through editorLink_.
    connect(links_, &DiagnosticLinks::activated, this, &ConsoleWindow::showInEditor);
    connect(editorLink_, &EditorLinkClient::answered, this, &ConsoleWindow::showAnswer);
    connect(editorLink_, &EditorLinkClient::closeRequested, this, &QWidget::close);

    // Window-wide, whichever child has the focus.
    auto *next = new QShortcut(this);
    next->setKeys({QKeySequence(Qt::Key_F4), QKeySequence(Qt::Key_F8)});
    connect(next, &QShortcut::activated, links_, &DiagnosticLinks::chooseNext);
    auto *previous = new QShortcut(this);
    previous->setKeys({QKeySequence(Qt::SHIFT | Qt::Key_F4), QKeySequence(Qt::SHIFT | Qt::Key_F8)});
    connect(previous, &QShortcut::activated, links_, &DiagnosticLinks::choosePrevious);
    // Enter sends the chosen diagnostic; until one is chosen it stays the close button's.
    sendShortcut_ = new QShortcut(this);
    sendShortcut_->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    sendShortcut_->setEnabled(false);
    connect(sendShortcut_, &QShortcut::activated, links_, &DiagnosticLinks::activateChosen);
    connect(links_, &DiagnosticLinks::chosenChanged, this,
            [this](int index) { sendShortcut_->setEnabled(index >= 0); });
}

ConsoleWindow::~ConsoleWindow()
{
    // Stopped while the window is still whole: stopping announces the input's end.
    if (runner_) {
        // Disconnected first, so nothing the runner signals while it is deleted reaches this
        // window during its destruction.
        runner_->disconnect(this);
        delete runner_;
    }
}

bool ConsoleWindow::isRunning() const
{
    return runner_ && runner_->isRunning();
}

void ConsoleWindow::runScript(QList<ScriptStep> steps, const QString &workingFolder,
                              const QProcessEnvironment &environment)
{
    // Any previous runner goes with its connections; deleting nullptr does nothing.
    delete runner_;
    runner_ = new ScriptRunner(std::move(steps), workingFolder, environment, this);
    runner_->setEditorLink(editorLink_);
    runner_->setSpareViewer(spareViewer_);
    connect(runner_, &ScriptRunner::message, this, &ConsoleWindow::append);
    connect(runner_, &ScriptRunner::finished, this, &ConsoleWindow::finish);
    connect(runner_, &ScriptRunner::compilerFinished, links_, &DiagnosticLinks::linkCollected);
    connect(runner_, &ScriptRunner::readsInputChanged, this, &ConsoleWindow::showInputState);
    // Stop stays enabled until finish turns it off.
    stopButton_->setEnabled(true);
    runner_->start();
}

void ConsoleWindow::runScriptFile(const QString &path)
{
    runScriptFile(path, QProcessEnvironment::systemEnvironment());
}

bool ConsoleWindow::waitAsSpare(const QProcessEnvironment &environment)
{
    namespace variables = ruko::consolevariables;
    const QString server =
        environment.value(QString::fromLatin1(ruko::editorlink::kServerVariable));
    bool isNumber = false;
    const qint64 spareId =
        environment.value(QString::fromLatin1(variables::kSpare)).toLongLong(&isNumber);
    // Both are required: a server name and a positive whole spare id. A value of "0", "-3" or
    // "abc" returns false, and nothing is set up.
    if (server.isEmpty() || !isNumber || spareId <= 0)
        return false;
    // spare_ stays true until takeStart accepts a start; quitIfSpare checks it, so a lost link
    // quits only a console that is still waiting.
    spare_ = true;
    spareViewer_ = new SpareViewer(this);
    connect(editorLink_, &EditorLinkClient::startRequested, this, &ConsoleWindow::takeStart);
    // A spare of an editor that has gone, or that closes its consoles, has nothing
    // to wait for. (Queued: the link may be lost before the event loop runs.)
    const auto quitIfSpare = [this] {
        if (spare_)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    connect(editorLink_, &EditorLinkClient::lost, this, quitIfSpare);
    connect(editorLink_, &EditorLinkClient::closeRequested, this, quitIfSpare);
    editorLink_->connectAsSpare(server, spareId);
    // The spare viewer starts at once with the spare script, in the current folder.
    spareViewer_->start(environment.value(QString::fromLatin1(variables::kSpareScript)),
                        QDir::currentPath(), environment);
    return true;
}

void ConsoleWindow::takeStart(const ruko::editorlink::Start &start)
{
    namespace variables = ruko::consolevariables;
    // Anything else is left unanswered: the editor then ends this spare and starts
    // a console cold.
    if (!spare_ || start.arguments.size() != 1 || !QDir::setCurrent(start.folder))
        return;
    // Cleared first, so a second start is ignored and a lost link no longer quits the application.
    spare_ = false;
    editorLink_->becomeConsole(start.consoleId);
    // As a console started now would have it: the editor's environment, and what the
    // editor sets on top of it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The spare and per-run variables this process was started with are removed before the
    // editor's values go on top.
    for (const char *name : {variables::kSpare, variables::kSpareScript})
        environment.remove(QString::fromLatin1(name));
    for (const char *name : variables::kPerRunVariables)
        environment.remove(QString::fromLatin1(name));
    for (auto it = start.environment.begin(); it != start.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    show();
    raise();
    activateWindow();
    // QDir::setCurrent above made the start's folder current, and runScriptFile takes that as the
    // working folder.
    runScriptFile(start.arguments.first(), environment);
}

void ConsoleWindow::runScriptFile(const QString &path, const QProcessEnvironment &environment)
{
    QList<ScriptStep> steps;
    QString error;
    if (!loadScript(path, &steps, &error)) {
        // A script that cannot be read is shown as a failure, and the window ends as after a run:
        // Stop is disabled and scriptFinished is emitted.
        showFailure(error);
        finish();
        return;
    }
    runScript(std::move(steps), QDir::currentPath(), environment);
}

void ConsoleWindow::showFailure(const QString &text)
{
    append(ScriptRunner::Kind::Failure, text);
}

void ConsoleWindow::append(ScriptRunner::Kind kind, const QString &text)
{
    // The working folder lets stack frames in output be linked; without a runner, none are.
    consoleLog_->append(kind, text, runner_ ? runner_->workingFolder() : QString());
}

void ConsoleWindow::finish()
{
    // Queued output goes in before the window shows that the run has ended.
    consoleLog_->flush();
    stopButton_->setEnabled(false);
    closeButton_->setDefault(true);
    log_->setFocus();
    emit scriptFinished();
}

void ConsoleWindow::stopProgram()
{
    if (runner_ && runner_->isRunning())
        runner_->interrupt();
}

// from is the widget whose key press this was, or nullptr from keyPressEvent; with nullptr neither
// copy applies, so the program is asked to stop.
void ConsoleWindow::copyOrStop(QWidget *from)
{
    // As in the Windows console: a selection where the keys are is copied, else
    // the program stops. A selection elsewhere is not what the learner sees.
    if (from == log_ && log_->textCursor().hasSelection())
        log_->copy();
    else if (from == input_ && input_->hasSelectedText())
        input_->copy();
    else
        stopProgram();
}

bool ConsoleWindow::scrollLog(const QKeyEvent *key)
{
    // The view moves, not the log's cursor: a selection stays for Ctrl+C.
    QScrollBar *bar = log_->verticalScrollBar();
    // The keypad flag is masked off, so the keypad's Home, End and page keys count too.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Home)
        bar->setValue(bar->minimum());
    else if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_End)
        bar->setValue(bar->maximum());
    else if (modifiers == Qt::NoModifier && key->key() == Qt::Key_PageUp)
        bar->setValue(bar->value() - bar->pageStep());
    else if (modifiers == Qt::NoModifier && key->key() == Qt::Key_PageDown)
        bar->setValue(bar->value() + bar->pageStep());
    else
        return false;
    // true: the key was handled and goes no further.
    return true;
}

void ConsoleWindow::sendInput()
{
    if (runner_)
        runner_->sendLine(input_->text());
    // The line is cleared even with no runner to take it.
    input_->clear();
}

void ConsoleWindow::endInput()
{
    // As on a terminal, what is typed still goes before the end.
    if (!input_->text().isEmpty())
        sendInput();
    if (runner_)
        runner_->endInput();
}

void ConsoleWindow::showInputState(bool reads)
{
    // Read before input_ is disabled, since disabling takes its focus away.
    const bool typing = input_->hasFocus();
    input_->setEnabled(reads);
    endInputButton_->setEnabled(reads);
    // The learner types as soon as the console is in front; afterwards the keys
    // go back to the log.
    if (reads)
        input_->setFocus();
    else if (typing || !focusWidget())
        log_->setFocus();
}

void ConsoleWindow::showInEditor(const Diagnostic &diagnostic)
{
    // Only the source folder's own files go to the editor, which opens them.
    const QFileInfo file(diagnostic.file);
    // Inside means a .java file whose folder, once symbolic links and dots are resolved, is the
    // runner's working folder.
    const bool inFolder = runner_ && file.suffix() == QStringLiteral("java") &&
                          QFileInfo(file.absolutePath()).canonicalFilePath() ==
                              QFileInfo(runner_->workingFolder()).canonicalFilePath();
    if (!inFolder)
        showAnswer(false, diagnostic.file);
    else if (!editorLink_->goTo(diagnostic.file, diagnostic.line, diagnostic.column))
        consoleLog_->note(tr("エディタにつながっていないため、エラーの行を表示できません。"));
}

void ConsoleWindow::showAnswer(bool shown, const QString &file)
{
    // Only a refusal is noted; a file that was shown needs no line.
    if (!shown)
        consoleLog_->note(
            tr("このエラーのファイルは、エディタで開いているファイルではありません: %1")
                .arg(QDir::toNativeSeparators(file)));
}

namespace {

bool isCtrlC(const QKeyEvent *key)
{
    return key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier;
}

} // namespace

void ConsoleWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes only an idle console; while a program runs, the key goes on to the base class.
    if (event->key() == Qt::Key_Escape && !isRunning()) {
        close();
        return;
    }
    if (isCtrlC(event)) {
        // Keys that reach the window itself come from no watched widget, so Ctrl+C here stops the
        // program.
        copyOrStop(nullptr);
        return;
    }
    if (scrollLog(event))
        return;
    QWidget::keyPressEvent(event);
}

bool ConsoleWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C and scrolling from the log or the input line are handled here, before those widgets
    // see them.
    if ((watched == log_ || watched == input_) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCtrlC(key)) {
            copyOrStop(static_cast<QWidget *>(watched));
            return true;
        }
        if (scrollLog(key))
            return true;
    }
    // In the input line, Enter and Ctrl+D must not reach the window's shortcuts: accepting
    // ShortcutOverride keeps them as key presses for the line edit, whose returnPressed then sends
    // the line.
    if (watched == input_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool endOfInput = key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier;
        if (event->type() == QEvent::ShortcutOverride) {
            // Enter sends the line here, never the chosen link.
            if (enter || endOfInput)
                event->accept();
        } else if (endOfInput) {
            // Ctrl+D is consumed, so the line edit never sees it.
            endInput();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program it waits for, as closing a console does.
    if (runner_)
        runner_->stop();
    // Always accepted: the window closes whether or not a program was running.
    event->accept();
}

} // namespace rukoconsole
