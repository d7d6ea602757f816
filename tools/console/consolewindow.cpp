#include "consolewindow.h"

#include "diagnosticlinks.h"
#include "editorlinkclient.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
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

namespace {

QColor inputColor()
{
    return QColor(0x00, 0x80, 0x00);
}

QColor hintColor()
{
    return QColor(0xa0, 0x50, 0x00);
}

} // namespace

bool loadScript(const QString &path, QList<ScriptStep> *steps, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("スクリプトを読めません: %1（%2）").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QObject::tr("スクリプトを読めません: %1（%2）").arg(path, file.errorString());
        return false;
    }
    QStringDecoder decoder(QStringDecoder::System);
    const QString text = decoder.decode(bytes);
    *steps = interpretScript(text);
    return true;
}

ConsoleWindow::ConsoleWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("jav"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log_->setFocusPolicy(Qt::NoFocus);

    closeButton_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton_->setEnabled(false);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("プログラムへの入力（Enter で送る）"));
    input_->setEnabled(false);
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, &ConsoleWindow::sendInput);
    endInputButton_ = new QPushButton(QStringLiteral("入力終了"), this);
    endInputButton_->setEnabled(false);
    endInputButton_->setToolTip(QStringLiteral("プログラムの入力を終わりにします（Ctrl+D）"));
    connect(endInputButton_, &QPushButton::clicked, this, &ConsoleWindow::endInput);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(input_, 1);
    buttons->addWidget(endInputButton_);
    buttons->addSpacing(12);
    buttons->addWidget(closeButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    layout->addLayout(buttons);
    resize(720, 440);

    links_ = new DiagnosticLinks(log_);
    editorLink_ = new EditorLinkClient(this);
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
    delete runner_;
    runner_ = new ScriptRunner(std::move(steps), workingFolder, environment, this);
    connect(runner_, &ScriptRunner::message, this, &ConsoleWindow::append);
    connect(runner_, &ScriptRunner::finished, this, &ConsoleWindow::finish);
    connect(runner_, &ScriptRunner::compilerFinished, links_, &DiagnosticLinks::linkCollected);
    connect(runner_, &ScriptRunner::readsInputChanged, this, &ConsoleWindow::showInputState);
    closeButton_->setEnabled(false);
    runner_->start();
}

void ConsoleWindow::runScriptFile(const QString &path)
{
    QList<ScriptStep> steps;
    QString error;
    if (!loadScript(path, &steps, &error)) {
        showFailure(error);
        finish();
        return;
    }
    runScript(std::move(steps), QDir::currentPath(), QProcessEnvironment::systemEnvironment());
}

void ConsoleWindow::showFailure(const QString &text)
{
    append(ScriptRunner::Kind::Failure, text);
}

void ConsoleWindow::append(ScriptRunner::Kind kind, const QString &text)
{
    QTextCharFormat format;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    switch (kind) {
    case ScriptRunner::Kind::Command:
        format.setFontWeight(QFont::Bold);
        break;
    case ScriptRunner::Kind::Output:
    case ScriptRunner::Kind::CompilerOutput:
    case ScriptRunner::Kind::Text:
        break;
    case ScriptRunner::Kind::ErrorOutput:
        format.setForeground(Qt::red);
        break;
    case ScriptRunner::Kind::Input:
        format.setForeground(inputColor());
        break;
    case ScriptRunner::Kind::Hint:
        format.setForeground(hintColor());
        break;
    case ScriptRunner::Kind::Status:
        format.setForeground(QColor(0x60, 0x60, 0x60));
        break;
    case ScriptRunner::Kind::Failure:
        format.setForeground(Qt::red);
        break;
    }
    // Everything but program output is a line of its own; typed input follows the
    // program's prompt, as on a terminal.
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    const bool atLineStart = cursor.atBlockStart();
    const bool programOutput =
        kind == ScriptRunner::Kind::Output || kind == ScriptRunner::Kind::ErrorOutput;
    const bool output = programOutput || kind == ScriptRunner::Kind::CompilerOutput;
    if (!output) {
        if (!atLineStart && kind != ScriptRunner::Kind::Input)
            shown.prepend(u'\n');
        shown.append(u'\n');
    }
    const int start = cursor.position();
    QScrollBar *bar = log_->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();
    if (kind == ScriptRunner::Kind::CompilerOutput)
        links_->collect(cursor.position(), shown);
    cursor.insertText(shown, format);
    if (programOutput && runner_)
        links_->linkStackFrames(start, runner_->workingFolder());
    if (follow)
        bar->setValue(bar->maximum());
}

void ConsoleWindow::finish()
{
    closeButton_->setEnabled(true);
    closeButton_->setDefault(true);
    closeButton_->setFocus();
    emit scriptFinished();
}

void ConsoleWindow::sendInput()
{
    if (runner_)
        runner_->sendLine(input_->text());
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
    input_->setEnabled(reads);
    endInputButton_->setEnabled(reads);
    // The learner types as soon as the console is in front.
    if (reads)
        input_->setFocus();
}

void ConsoleWindow::showInEditor(const Diagnostic &diagnostic)
{
    if (!editorLink_->goTo(diagnostic.file, diagnostic.line, diagnostic.column))
        append(ScriptRunner::Kind::Status,
               tr("エディタにつながっていないため、エラーの行を表示できません。"));
}

void ConsoleWindow::showAnswer(bool shown, const QString &file)
{
    if (!shown)
        append(ScriptRunner::Kind::Status,
               tr("このエラーのファイルは、エディタで開いているファイルではありません: %1")
                   .arg(QDir::toNativeSeparators(file)));
}

void ConsoleWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !isRunning()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ConsoleWindow::eventFilter(QObject *watched, QEvent *event)
{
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
    event->accept();
}

} // namespace rukoconsole
