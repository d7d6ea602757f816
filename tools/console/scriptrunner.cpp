#include "scriptrunner.h"

#include "childlocale.h"
#include "classpath.h"
#include "core/consolevariables.h"
#include "diagnostics.h"
#include "editorlinkclient.h"
#include "spareviewer.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace rukoconsole {

namespace variables = ruko::consolevariables;

QProcessEnvironment programsEnvironment(QProcessEnvironment environment)
{
    // Words for the console alone, not for the programs it starts.
    for (const char *name : {variables::kProgramLine, variables::kCompileOnly,
                             variables::kNeedsNewerJdk, variables::kSpare, variables::kSpareScript})
        environment.remove(QString::fromLatin1(name));
    return withCurrentFolderFirst(withUsableLocale(std::move(environment), installedCodeset));
}

void prepareProgramProcess(QProcess &process)
{
    // Its own process group, so that stopping reaches what it starts; and SIGINT as
    // a terminal's program gets it, even when this console was started with it
    // ignored (as a shell's background job is): the JVM then never hears it.
    // It ends with this console, however the console ends (killed, or stopped and
    // then killed), so no program outlives its window.
    const pid_t console = ::getpid();
    process.setChildProcessModifier([console] {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The console may have ended before the line above.
        if (::getppid() != console)
            ::_exit(127);
#else
        Q_UNUSED(console);
#endif
    });
}

ScriptRunner::ScriptRunner(QList<ScriptStep> steps, QString workingFolder,
                           QProcessEnvironment environment, QObject *parent)
    : QObject(parent), steps_(std::move(steps)), workingFolder_(std::move(workingFolder)),
      stopTimer_(new QTimer(this)), warmTimer_(new QTimer(this))
{
    const QString programLine = QString::fromLatin1(variables::kProgramLine);
    const QString compileOnly = QString::fromLatin1(variables::kCompileOnly);
    const QString newerForms = QString::fromLatin1(variables::kNeedsNewerJdk);
    bool isNumber = false;
    const qsizetype line = environment.value(programLine).trimmed().toLongLong(&isNumber);
    if (isNumber && line >= 1 && line <= steps_.size())
        programStep_ = line - 1;
    compileOnly_ = environment.value(compileOnly).trimmed();
    needsNewerJdk_ = !environment.value(newerForms).trimmed().isEmpty();
    environment_ = programsEnvironment(std::move(environment));

    stopTimer_->setSingleShot(true);
    stopTimer_->setInterval(kStopGraceMs);
    connect(stopTimer_, &QTimer::timeout, this, [this] {
        if (process_) {
            forced_ = true;
            killGroup();
        }
    });
    warmTimer_->setSingleShot(true);
    warmTimer_->setInterval(kWarmAnswerMs);
    connect(warmTimer_, &QTimer::timeout, this, [this] {
        if (!warmId_)
            return;
        cancelWarm();
        startProgram(warmCall_);
    });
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
    dropSpare();
    stopTimer_->stop();
    cancelWarm();
    if (process_) {
        process_->disconnect(this);
        killGroup();
        process_->waitForFinished(3000);
        process_.reset();
    }
    compiling_ = false;
    mainProgram_ = false;
    stopping_ = false;
    running_ = false;
    pendingInput_.clear();
    updateInput();
}

void ScriptRunner::killGroup()
{
    const qint64 pid = process_ ? process_->processId() : 0;
    if (pid <= 0)
        return;
    // The program's own children (a launcher's java) go with it.
    ::kill(-pid_t(pid), SIGKILL);
    ::kill(pid_t(pid), SIGKILL);
}

void ScriptRunner::interrupt()
{
    if (!running_)
        return;
    next_ = steps_.size();
    allWell_ = false;
    pendingInput_.clear();
    if (warmId_) {
        // The editor's compile is let go, as javac would be stopped.
        cancelWarm();
        emit message(Kind::Status, tr("停止しました（終了コード %1）").arg(128 + SIGINT));
        endProgram();
        return;
    }
    const qint64 pid = process_ ? process_->processId() : 0;
    if (pid <= 0) {
        // Between two lines: nothing runs, the rest is dropped.
        updateInput();
        return;
    }
    if (stopping_) {
        forced_ = true;
        stopTimer_->stop();
        killGroup();
        return;
    }
    stopping_ = true;
    // As a terminal's Ctrl+C: to the program's whole group; the JVM runs its
    // shutdown hooks and ends.
    if (::kill(-pid_t(pid), SIGINT) != 0)
        ::kill(pid_t(pid), SIGINT);
    stopTimer_->start();
    updateInput();
}

bool ScriptRunner::readsInput() const
{
    return running_ && !inputEnded_ && !stopping_ && (mainProgram_ || programLineAhead());
}

bool ScriptRunner::programLineAhead() const
{
    return programStep_ >= next_ && programStep_ < steps_.size() &&
           steps_.at(programStep_).kind == ScriptStep::Kind::Run;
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
    if (mainProgram_ && started_) {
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
    if (mainProgram_ && started_)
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
        const qsizetype index = next_++;
        const ScriptStep step = steps_.at(index);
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
            if (!info.isDir()) {
                allWell_ = false;
                emit message(Kind::Failure, tr("フォルダが見つかりません: %1").arg(folder));
            } else if (!info.isExecutable()) {
                allWell_ = false;
                emit message(Kind::Failure, tr("フォルダに入れません: %1").arg(folder));
            } else {
                workingFolder_ = folder;
            }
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
            mainProgram_ = index == programStep_;
            runProgram(step);
            if (process_ || warmId_)
                return; // the rest follows when the program has ended
            break;
        }
        updateInput();
    }
    if (running_ && next_ >= steps_.size()) {
        // An applet line that never came: the spare has nothing to show.
        dropSpare();
        running_ = false;
        updateInput();
        if (allWell_ && !compileOnly_.isEmpty())
            emit message(Kind::Text, tr("%1 には main メソッドもアプレットもありません。"
                                        "コンパイルだけしました。")
                                         .arg(compileOnly_));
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
        allWell_ = false;
        mainProgram_ = false;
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
    if (compiling_ && askWarm(*call))
        return;
    startProgram(*call);
}

void ScriptRunner::setEditorLink(EditorLinkClient *link)
{
    link_ = link;
}

bool ScriptRunner::askWarm(const ProgramCall &call)
{
    if (!link_)
        return false;
    // The JVM's own options would make javac print more than the warm compiler can.
    for (const char *name : {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS"}) {
        if (environment_.contains(QString::fromLatin1(name)))
            return false;
    }
    ruko::editorlink::Compile request;
    request.javac = QFileInfo(QDir(workingFolder_), call.program).absoluteFilePath();
    request.folder = workingFolder_;
    request.arguments = call.arguments;
    // What javac reads from its environment: its class path, its options, the
    // locale of its messages.
    for (const char *name : {"CLASSPATH", "JDK_JAVAC_OPTIONS", "LANG", "LANGUAGE", "LC_ALL",
                             "LC_CTYPE", "LC_MESSAGES"}) {
        const QString variable = QString::fromLatin1(name);
        if (environment_.contains(variable))
            request.environment.insert(variable, environment_.value(variable));
    }
    warmId_ = link_->compile(request);
    if (!warmId_)
        return false;
    warmCall_ = call;
    connect(link_, &EditorLinkClient::compiled, this, &ScriptRunner::warmAnswered,
            Qt::UniqueConnection);
    warmTimer_->start();
    updateInput();
    return true;
}

void ScriptRunner::cancelWarm()
{
    warmId_ = 0;
    warmTimer_->stop();
}

void ScriptRunner::warmAnswered(const ruko::editorlink::Compiled &answer)
{
    if (!warmId_ || answer.id != warmId_)
        return;
    cancelWarm();
    if (!answer.status) {
        startProgram(warmCall_);
        return;
    }
    // As javac's own output arrives: decoded, kept and shown.
    const QString text = QStringDecoder(QStringDecoder::Utf8).decode(answer.output);
    if (!text.isEmpty()) {
        compilerText_ += text;
        emit message(Kind::CompilerOutput, text);
    }
    programFinished(*answer.status, QProcess::NormalExit);
}

void ScriptRunner::setSpareViewer(SpareViewer *spare)
{
    spare_ = spare;
}

void ScriptRunner::dropSpare()
{
    if (spare_)
        spare_->discard();
    spare_ = nullptr;
}

bool ScriptRunner::startInSpare(const ProgramCall &call)
{
    if (!spare_ || compiling_)
        return false;
    // One line only: the applet line that it was started for, or none.
    SpareViewer *spare = spare_;
    spare_ = nullptr;
    if (mainProgram_ || !spare->fits(call, workingFolder_, environment_)) {
        spare->discard();
        return false;
    }
    process_ = spare->take(call, environment_);
    if (!process_)
        return false;
    started_ = false;
    stopping_ = false;
    forced_ = false;
    decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    errorDecoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    pendingInput_.clear();
    watchProgram();
    // What it printed while it waited is printed now, as a cold viewer prints it.
    readOutput();
    updateInput();
    return true;
}

void ScriptRunner::watchProgram()
{
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &ScriptRunner::readOutput);
    connect(process_.get(), &QProcess::finished, this, &ScriptRunner::programFinished);
    connect(process_.get(), &QProcess::errorOccurred, this, &ScriptRunner::programFailed);
}

void ScriptRunner::startProgram(const ProgramCall &call)
{
    if (startInSpare(call))
        return;
    started_ = false;
    stopping_ = false;
    forced_ = false;
    process_ = std::make_unique<QProcess>();
    // The programs run in a UTF-8 locale (see withUsableLocale).
    decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    errorDecoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    process_->setProgram(call.program);
    process_->setArguments(call.arguments);
    process_->setWorkingDirectory(workingFolder_);
    process_->setProcessEnvironment(environment_);
    prepareProgramProcess(*process_);
    if (mainProgram_) {
        // Its errors in their own colour, its input from the input line.
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        connect(process_.get(), &QProcess::readyReadStandardError, this, &ScriptRunner::readErrors);
        connect(process_.get(), &QProcess::started, this, &ScriptRunner::programStarted);
    } else {
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setStandardInputFile(QProcess::nullDevice());
        pendingInput_.clear();
    }
    watchProgram();
    process_->start();
    if (process_->processId() > 0)
        ::setpgid(pid_t(process_->processId()), pid_t(process_->processId()));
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
    if (mainProgram_)
        readErrors();
    if (compiling_) {
        emit compilerFinished(workingFolder_);
        if (lacksAppletApi(compilerText_))
            emit message(Kind::Hint,
                         tr("このJDKにはアプレットのAPI（java.applet）がありません。"
                            "もう一度コンパイルしてください。それでも同じなら、"
                            "JDK 25 以前か、アプレットのAPIが入ったJDKを選んでください。"));
        if (needsNewerJdk_ && (status == QProcess::CrashExit || exitCode != 0))
            emit message(Kind::Hint, tr("このファイルは JDK 25 以降の書き方です。設定 › Java File "
                                        "› javac で JDK 25 以降の javac を選んでください。"));
    }
    stopTimer_->stop();
    if (status == QProcess::CrashExit || exitCode != 0)
        allWell_ = false;
    if (stopping_) {
        // A shell's number: 128 and the signal for a program that a signal ended.
        const int code = status == QProcess::CrashExit ? 128 + exitCode : exitCode;
        if (mainProgram_)
            emit message(Kind::Status,
                         forced_ ? tr("プログラムを強制終了しました（終了コード %1）").arg(code)
                                 : tr("プログラムを停止しました（終了コード %1）").arg(code));
        else
            emit message(Kind::Status, forced_ ? tr("強制終了しました（終了コード %1）").arg(code)
                                               : tr("停止しました（終了コード %1）").arg(code));
        endProgram();
        return;
    }
    if (status == QProcess::CrashExit)
        emit message(Kind::Failure, tr("異常終了しました: %1").arg(process_->errorString()));
    else if (mainProgram_)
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
    allWell_ = false;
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
    // (Nothing to drop after the editor's compile.)
    if (QProcess *ended = process_.release()) {
        ended->disconnect(this);
        ended->setParent(this);
        ended->deleteLater();
    }
    decoder_.reset();
    errorDecoder_.reset();
    compiling_ = false;
    stopping_ = false;
    forced_ = false;
    if (mainProgram_) {
        // Input typed for this program is not for the next one.
        mainProgram_ = false;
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
    // an earlier program. A class that is only compiled has nothing to refuse.
    const bool programAhead = programLineAhead();
    if (programAhead || compileOnly_.isEmpty())
        emit message(Kind::Failure,
                     programAhead ? tr("コンパイルエラーがあるため、プログラムは実行しません。")
                                  : tr("コンパイルエラーがあるため、アプレットは表示しません。"));
    next_ = steps_.size();
    pendingInput_.clear();
    updateInput();
}

} // namespace rukoconsole
