#include "scriptrunner.h"

#include "childlocale.h"
#include "diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace rukoconsole {

ScriptRunner::ScriptRunner(QList<ScriptStep> steps, QString workingFolder,
                           QProcessEnvironment environment, QObject *parent)
    : QObject(parent), steps_(std::move(steps)), workingFolder_(std::move(workingFolder)),
      environment_(withUsableLocale(std::move(environment), installedCodeset))
{
}

ScriptRunner::~ScriptRunner()
{
    stop();
}

void ScriptRunner::start()
{
    if (running_)
        return;
    running_ = true;
    next_ = 0;
    updateInput();
    runNext();
}

void ScriptRunner::stop()
{
    next_ = steps_.size();
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(3000);
        process_.reset();
    }
    compiling_ = false;
    javaProgram_ = false;
    running_ = false;
    pendingInput_.clear();
    updateInput();
}

bool ScriptRunner::readsInput() const
{
    return running_ && !inputEnded_ && (javaProgram_ || javaLineAhead());
}

bool ScriptRunner::javaLineAhead() const
{
    for (qsizetype i = next_; i < steps_.size(); ++i)
        if (steps_.at(i).kind == ScriptStep::Kind::Run &&
            isJavaProgram(programWord(steps_.at(i).line)))
            return true;
    return false;
}

void ScriptRunner::updateInput()
{
    const bool reads = readsInput();
    if (reads == readsInput_)
        return;
    readsInput_ = reads;
    emit readsInputChanged(reads);
}

void ScriptRunner::sendLine(const QString &line)
{
    if (!readsInput())
        return;
    // Shown when the program gets it: javac's output must stay whole in the log.
    if (javaProgram_ && started_) {
        deliver(line);
    } else {
        pendingInput_.append(line);
    }
}

void ScriptRunner::deliver(const QString &line)
{
    emit message(Kind::Input, line);
    process_->write(line.toUtf8() + '\n');
}

void ScriptRunner::endInput()
{
    if (!readsInput())
        return;
    inputEnded_ = true;
    if (javaProgram_ && started_)
        process_->closeWriteChannel();
    updateInput();
}

QStringList ScriptRunner::searchFolders() const
{
    if (pathSet_)
        return {pathFolder_};
    return environment_.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
}

void ScriptRunner::runNext()
{
    while (running_ && next_ < steps_.size()) {
        const ScriptStep step = steps_.at(next_++);
        if (!step.line.trimmed().isEmpty())
            emit message(Kind::Command, QDir::toNativeSeparators(workingFolder_) +
                                            QStringLiteral("> ") + step.line);
        switch (step.kind) {
        case ScriptStep::Kind::Nothing:
            break;
        case ScriptStep::Kind::ChangeFolder: {
            if (step.argument.isEmpty()) {
                emit message(Kind::Output, workingFolder_ + u'\n');
                break;
            }
            const QString folder =
                QDir::cleanPath(QDir(workingFolder_).absoluteFilePath(step.argument));
            const QFileInfo info(folder);
            if (!info.isDir())
                emit message(Kind::Failure, tr("フォルダが見つかりません: %1").arg(folder));
            else if (!info.isExecutable())
                emit message(Kind::Failure, tr("フォルダに入れません: %1").arg(folder));
            else
                workingFolder_ = folder;
            break;
        }
        case ScriptStep::Kind::SetPath:
            if (step.argument.isEmpty()) {
                emit message(Kind::Output, QStringLiteral("PATH=") +
                                               environment_.value(QStringLiteral("PATH")) + u'\n');
                break;
            }
            pathSet_ = true;
            pathFolder_ = step.argument;
            environment_.insert(QStringLiteral("PATH"), pathFolder_);
            break;
        case ScriptStep::Kind::Echo:
            emit message(Kind::Text, step.argument);
            break;
        case ScriptStep::Kind::Run:
            runProgram(step);
            if (process_)
                return; // the rest follows when the program has ended
            break;
        }
        updateInput();
    }
    if (running_ && next_ >= steps_.size()) {
        running_ = false;
        updateInput();
        emit finished();
    }
}

void ScriptRunner::runProgram(const ScriptStep &step)
{
    const QStringList folders = searchFolders();
    const std::optional<ProgramCall> call = resolveProgramLine(step.line, [&](const QString &name) {
        return locateProgram(name, workingFolder_, folders);
    });
    if (!call) {
        const QString word = programWord(step.line);
        if (word.contains(u'/'))
            emit message(Kind::Failure, tr("プログラムが見つかりません: %1").arg(word));
        else
            emit message(Kind::Failure, tr("プログラムが見つかりません: %1（探したフォルダ: %2）")
                                            .arg(word, folders.join(u':')));
        if (isCompilerProgram(word))
            refuseTheRest();
        return;
    }

    compiling_ = isCompilerProgram(call->program);
    compilerText_.clear();
    javaProgram_ = isJavaProgram(call->program);
    started_ = false;
    process_ = std::make_unique<QProcess>();
    // The programs run in a UTF-8 locale (see withUsableLocale).
    decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    errorDecoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    process_->setProgram(call->program);
    process_->setArguments(call->arguments);
    process_->setWorkingDirectory(workingFolder_);
    process_->setProcessEnvironment(environment_);
    if (javaProgram_) {
        // Its errors in their own colour, its input from the input line.
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        connect(process_.get(), &QProcess::readyReadStandardError, this, &ScriptRunner::readErrors);
        connect(process_.get(), &QProcess::started, this, &ScriptRunner::programStarted);
    } else {
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setStandardInputFile(QProcess::nullDevice());
        pendingInput_.clear();
    }
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &ScriptRunner::readOutput);
    connect(process_.get(), &QProcess::finished, this, &ScriptRunner::programFinished);
    connect(process_.get(), &QProcess::errorOccurred, this, &ScriptRunner::programFailed);
    process_->start();
    updateInput();
}

void ScriptRunner::programStarted()
{
    started_ = true;
    for (const QString &line : std::as_const(pendingInput_))
        deliver(line);
    pendingInput_.clear();
    if (inputEnded_)
        process_->closeWriteChannel();
}

void ScriptRunner::readOutput()
{
    if (!process_)
        return;
    const QString text = decoder_->decode(process_->readAllStandardOutput());
    if (text.isEmpty())
        return;
    if (compiling_)
        compilerText_ += text;
    emit message(compiling_ ? Kind::CompilerOutput : Kind::Output, text);
}

void ScriptRunner::readErrors()
{
    if (!process_)
        return;
    const QString text = errorDecoder_->decode(process_->readAllStandardError());
    if (!text.isEmpty())
        emit message(Kind::ErrorOutput, text);
}

void ScriptRunner::programFinished(int exitCode, QProcess::ExitStatus status)
{
    readOutput();
    if (javaProgram_)
        readErrors();
    if (compiling_) {
        emit compilerFinished(workingFolder_);
        if (lacksAppletApi(compilerText_))
            emit message(Kind::Hint,
                         tr("このJDKにはアプレットのAPI（java.applet）がありません。"
                            "もう一度コンパイルしてください。それでも同じなら、"
                            "JDK 25 以前か、アプレットのAPIが入ったJDKを選んでください。"));
    }
    if (status == QProcess::CrashExit)
        emit message(Kind::Failure, tr("異常終了しました: %1").arg(process_->errorString()));
    else if (javaProgram_)
        emit message(Kind::Status, tr("プログラムが終了しました（終了コード %1）").arg(exitCode));
    else
        emit message(Kind::Status, tr("終了コード %1").arg(exitCode));
    const bool failedCompile = compiling_ && (status == QProcess::CrashExit || exitCode != 0);
    endProgram();
    if (failedCompile)
        refuseTheRest();
}

void ScriptRunner::programFailed(QProcess::ProcessError error)
{
    // A crash and a failed read are followed by finished(); only a program that never
    // started ends here.
    if (error != QProcess::FailedToStart)
        return;
    emit message(Kind::Failure,
                 tr("起動できません: %1（%2）").arg(process_->program(), process_->errorString()));
    const bool failedCompile = compiling_;
    endProgram();
    if (failedCompile)
        refuseTheRest();
}

void ScriptRunner::endProgram()
{
    // Dropped later: this runs inside the process's own signal.
    QProcess *ended = process_.release();
    ended->disconnect(this);
    ended->setParent(this);
    ended->deleteLater();
    decoder_.reset();
    errorDecoder_.reset();
    compiling_ = false;
    if (javaProgram_) {
        // Input typed for this program is not for the next one.
        javaProgram_ = false;
        inputEnded_ = false;
        pendingInput_.clear();
    }
    started_ = false;
    updateInput();
    QTimer::singleShot(0, this, &ScriptRunner::runNext);
}

void ScriptRunner::refuseTheRest()
{
    // The viewer would show the class of an earlier compile, or none; java would run
    // an earlier program.
    emit message(Kind::Failure, javaLineAhead()
                                    ? tr("コンパイルエラーがあるため、プログラムは実行しません。")
                                    : tr("コンパイルエラーがあるため、アプレットは表示しません。"));
    next_ = steps_.size();
    pendingInput_.clear();
    updateInput();
}

} // namespace rukoconsole
