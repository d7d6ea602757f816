#include "consolewindow.h"

#include "diagnosticlinks.h"
#include "editorlinkclient.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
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

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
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

ConsoleWindow::~ConsoleWindow() = default;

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
        break;
    case ScriptRunner::Kind::Status:
        format.setForeground(QColor(0x60, 0x60, 0x60));
        break;
    case ScriptRunner::Kind::Failure:
        format.setForeground(Qt::red);
        break;
    }
    // Everything but program output is a line of its own.
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    const bool atLineStart = cursor.atBlockStart();
    const bool output =
        kind == ScriptRunner::Kind::Output || kind == ScriptRunner::Kind::CompilerOutput;
    if (!output) {
        if (!atLineStart)
            shown.prepend(u'\n');
        shown.append(u'\n');
    }
    QScrollBar *bar = log_->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();
    if (kind == ScriptRunner::Kind::CompilerOutput)
        links_->collect(cursor.position(), shown);
    cursor.insertText(shown, format);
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

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program it waits for, as closing a console does.
    if (runner_)
        runner_->stop();
    event->accept();
}

} // namespace rukoconsole
