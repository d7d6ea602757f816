/*
 * Keeps a JDK's compiler running as a child java process with rukocompile.jar and talks to it
 * through its standard input and output. Requests are a header line ("compile" or "check", an id
 * and a field count) followed by length-prefixed UTF-8 fields. Replies are the lines "ready",
 * "checker", "fallback" and "skipped", or a "done"/"checked" header followed by a byte-counted
 * body. At most one compile and one check are outstanding, and each has its own single-shot timer
 * whose expiry restarts the process. stop() and finished() answer both pending callbacks with no
 * result before dropping the process. The state moves from None to Starting to Ready, or to Gone
 * when the process ends or breaks the protocol.
 */
#include "compileservice.h"

#include "compile/jdkfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace ruko {

namespace {

const QString kJarName = QStringLiteral("rukocompile.jar");

// An empty result means the path does not exist, so every comparison below also requires a
// non-empty canonical path; otherwise two missing paths would match.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// One field of a request: its UTF-8 byte count on a line, the bytes and a line feed.
void appendField(QByteArray &request, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Example: "héllo" is 6 UTF-8 bytes, so it is sent as "6\nhéllo\n"; counting bytes rather than
    // characters keeps multi-byte text parseable.
    request += QByteArray::number(bytes.size()) + '\n' + bytes + '\n';
}

} // namespace

CompileService::CompileService(QString jar, QObject *parent)
    : QObject(parent), m_jar(std::move(jar)), m_timer(new QTimer(this)),
      m_checkTimer(new QTimer(this))
{
    // Until a compile request brings a console's environment, the locale is taken from the
    // editor's own environment.
    m_locale = localeOf([] {
        QMap<QString, QString> variables;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &name : system.keys())
            variables.insert(name, system.value(name));
        return variables;
    }());
    // Both timers share one handler, so a slow compile and a slow check both restart the whole
    // process.
    for (QTimer *timer : {m_timer, m_checkTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(kAnswerMillis);
        connect(timer, &QTimer::timeout, this, &CompileService::notAnswering);
    }
}

void CompileService::setAnswerMillis(int millis)
{
    m_timer->setInterval(millis);
    m_checkTimer->setInterval(millis);
}

void CompileService::notAnswering()
{
    // A service that stops answering is ended and started again.
    stop();
    start();
}

CompileService::~CompileService()
{
    // Cleared first so that nothing is answered during destruction, and the process is
    // disconnected so that its finished signal cannot reach a half-destroyed object.
    m_pending = nullptr;
    m_pendingCheck = nullptr;
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

// Looks beside the program first, then in the installed share folder; the empty result makes
// start() do nothing.
QString CompileService::findJar(const QString &programDir)
{
    for (const QString &folder :
         {programDir, programDir + QStringLiteral("/../share/rukojava/compileservice")}) {
        const QFileInfo jar(folder + QLatin1Char('/') + kJarName);
        if (jar.isFile())
            return jar.absoluteFilePath();
    }
    return {};
}

const QStringList &CompileService::localeVariables()
{
    static const QStringList names{QStringLiteral("LANG"), QStringLiteral("LANGUAGE"),
                                   QStringLiteral("LC_ALL"), QStringLiteral("LC_CTYPE"),
                                   QStringLiteral("LC_MESSAGES")};
    return names;
}

// Only variables that are present are copied, so an unset LANG and an empty LANG give different
// maps and therefore count as different locales.
QMap<QString, QString> CompileService::localeOf(const QMap<QString, QString> &environment) const
{
    QMap<QString, QString> locale;
    for (const QString &name : localeVariables()) {
        if (environment.contains(name))
            locale.insert(name, environment.value(name));
    }
    return locale;
}

qint64 CompileService::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void CompileService::want(const QString &home, const QString &folder)
{
    // The same folder reached by another path is no reason to start again.
    const bool sameFolder = folder == m_folder || (!canonical(folder).isEmpty() &&
                                                   canonical(folder) == canonical(m_folder));
    // A restart is skipped only while the same settings are starting or ready, or have already
    // failed before ever becoming ready.
    const bool same = home == m_home && sameFolder;
    if (same && (m_state == State::Starting || m_state == State::Ready))
        return;
    // One that ended before it was ever ready would only end again.
    if (same && m_state == State::Gone && !m_everReady)
        return;
    m_home = home;
    m_folder = folder;
    // Any other case restarts. An empty home makes start() return at once, which leaves the
    // service ended.
    stop();
    start();
}

void CompileService::start()
{
    // A missing jar, home or folder leaves the state at None without any error.
    if (m_jar.isEmpty() || m_home.isEmpty() || !QFileInfo(m_folder).isDir())
        return;
    const QString java = toolProgram(m_home + QStringLiteral("/bin"), "java");
    if (!QFileInfo(java).isExecutable())
        return;
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // In-process javac would read these itself: they travel with each compile.
    environment.remove(QStringLiteral("JDK_JAVAC_OPTIONS"));
    environment.remove(QStringLiteral("CLASSPATH"));
    // The editor's own locale variables are replaced by those last seen from a console, so javac's
    // messages read as they would in that console.
    for (const QString &name : localeVariables())
        environment.remove(name);
    for (auto it = m_locale.begin(); it != m_locale.end(); ++it)
        environment.insert(it.key(), it.value());
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(m_folder);
    // Only standard output carries the protocol; whatever the JVM prints to standard error is
    // discarded.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setProgram(java);
    // A small heap and the serial collector keep it small after many compiles; the
    // quick compiler alone keeps its code small too (about 135 MB against 175 MB
    // after 30 compiles and 30 checks), and was no slower. Run as a jar: its
    // manifest opens javac's message formatter to the checks.
    m_process->setArguments({QStringLiteral("-Xmx64m"), QStringLiteral("-XX:+UseSerialGC"),
                             QStringLiteral("-XX:TieredStopAtLevel=1"),
                             QStringLiteral("-Xshare:auto"), QStringLiteral("-jar"), m_jar,
                             m_home});
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &CompileService::readOutput);
    connect(m_process.get(), &QProcess::finished, this, &CompileService::finished);
    // A program that fails to start never emits finished, so the failure is routed to finished()
    // to mark the service Gone.
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finished();
    });
    // Everything tied to the previous process is reset, including half-read replies and the check
    // thread id.
    m_buffer.clear();
    m_everReady = false;
    m_checkThread = 0;
    m_state = State::Starting;
    m_process->start();
}

void CompileService::stop()
{
    // Pending callers get no result, so a console falls back to its own javac. wasReady is read
    // before the state changes, so readyChanged(false) is emitted only on a real transition.
    answerPending(std::nullopt, {});
    answerCheck(std::nullopt);
    const bool wasReady = isReady();
    m_state = State::None;
    if (m_process) {
        m_process->disconnect(this);
        m_process->closeWriteChannel();
        m_process->kill();
        // Dropped once it has ended: this may run inside the process's own signal.
        QProcess *ended = m_process.release();
        ended->setParent(this);
        connect(ended, &QProcess::finished, ended, &QObject::deleteLater);
    }
    if (wasReady)
        emit readyChanged(false);
}

void CompileService::finished()
{
    // No process means stop() or an earlier call has already dropped it.
    if (!m_process)
        return;
    answerPending(std::nullopt, {});
    answerCheck(std::nullopt);
    const bool wasReady = isReady();
    // Gone, unlike None, lets a later want(), compile() or check() restart a process that had
    // worked before.
    m_state = State::Gone;
    // Dropped later: this may run inside the process's own signal.
    QProcess *ended = m_process.release();
    ended->disconnect(this);
    ended->setParent(this);
    ended->deleteLater();
    if (wasReady)
        emit readyChanged(false);
}

void CompileService::compile(const editorlink::Compile &request, Answer answer)
{
    // No status means that the console runs javac itself.
    const editorlink::Compiled none{request.id, std::nullopt, {}};
    const QMap<QString, QString> locale = localeOf(request.environment);
    const bool sameJdk = !m_home.isEmpty() && !canonical(request.javac).isEmpty() &&
                         canonical(request.javac) ==
                             canonical(toolProgram(m_home + QStringLiteral("/bin"), "javac"));
    const bool sameFolder =
        canonical(request.folder) == canonical(m_folder) && !canonical(m_folder).isEmpty();
    // The restarted process is not yet ready, so this request falls back while the next request in
    // that folder and locale can use it.
    if (sameJdk && (!sameFolder || locale != m_locale)) {
        // Ready for the next compile in that folder, with that locale.
        m_locale = locale;
        m_folder = request.folder;
        stop();
        start();
        answer(none);
        return;
    }
    // The process died after having worked. It is restarted here, but this request still falls
    // back because the state is now Starting.
    if (sameJdk && m_state == State::Gone && m_everReady) {
        stop();
        start();
    }
    // Options for the JVM itself are the launcher's alone.
    const bool jvmOptions = std::any_of(request.arguments.begin(), request.arguments.end(),
                                        [](const QString &a) { return a.startsWith(u"-J"); });
    if (!sameJdk || !isReady() || m_pending || jvmOptions) {
        answer(none);
        return;
    }
    // Compiles and checks share one id counter starting at 1, so an id never equals -1, the
    // "nothing pending" mark. Example header: "compile 7 1 3\n" for one variable and three
    // arguments.
    const qint64 id = ++m_nextId;
    QByteArray bytes;
    // Both variables were removed from the process environment at start, so the console's values
    // arrive with each compile.
    const QStringList passed{QStringLiteral("CLASSPATH"), QStringLiteral("JDK_JAVAC_OPTIONS")};
    qsizetype envs = 0;
    for (const QString &name : passed) {
        if (request.environment.contains(name)) {
            appendField(bytes, name + u'=' + request.environment.value(name));
            ++envs;
        }
    }
    for (const QString &argument : request.arguments)
        appendField(bytes, argument);
    m_pendingId = id;
    m_pendingConsoleId = request.id;
    m_pending = std::move(answer);
    m_process->write(QByteArrayLiteral("compile ") + QByteArray::number(id) + ' ' +
                     QByteArray::number(envs) + ' ' + QByteArray::number(request.arguments.size()) +
                     '\n' + bytes);
    m_timer->start();
}

void CompileService::check(const CheckRequest &request, CheckAnswer answer)
{
    // The older text's findings would come too late to be of use.
    answerCheck(std::nullopt);
    // The home is compared canonically, so the same JDK reached by another path still counts.
    const bool sameJdk = !m_home.isEmpty() && !canonical(request.home).isEmpty() &&
                         canonical(request.home) == canonical(m_home);
    if (sameJdk && m_state == State::Gone && m_everReady) {
        stop();
        start();
    }
    const QByteArray text = request.text.toUtf8();
    if (!sameJdk || !isReady() || text.size() > kMaxCheckBytes) {
        answer(std::nullopt);
        return;
    }
    const qint64 id = ++m_nextId;
    QByteArray bytes;
    appendField(bytes, request.fileName);
    // The text is already UTF-8, so it is framed by hand in appendField's format. The field count
    // is the options plus two (file name and text).
    bytes += QByteArray::number(text.size()) + '\n' + text + '\n';
    for (const QString &option : request.options)
        appendField(bytes, option);
    m_pendingCheckId = id;
    m_pendingCheck = std::move(answer);
    m_process->write(QByteArrayLiteral("check ") + QByteArray::number(id) + ' ' +
                     QByteArray::number(request.options.size() + 2) + '\n' + bytes);
    m_checkTimer->start();
}

// The callback is moved out and cleared before it is called, so a callback that issues a new check
// does not have its fresh pending check erased.
void CompileService::answerCheck(std::optional<QList<Finding>> findings)
{
    m_checkTimer->stop();
    if (!m_pendingCheck)
        return;
    const CheckAnswer answer = std::move(m_pendingCheck);
    m_pendingCheck = nullptr;
    m_pendingCheckId = -1;
    answer(std::move(findings));
}

std::optional<QList<CompileService::Finding>> CompileService::findingsOf(const QByteArray &bytes,
                                                                         qsizetype count)
{
    // Each: "KIND START END LINE COLUMN LENGTH", a line feed, the message and a line feed.
    QList<Finding> findings;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            return std::nullopt;
        const QList<QByteArray> words = bytes.sliced(pos, end - pos).split(' ');
        if (words.size() != 6 || (words.at(0) != "error" && words.at(0) != "warning"))
            return std::nullopt;
        int numbers[5];
        for (int n = 0; n < 5; ++n) {
            bool ok = false;
            numbers[n] = words.at(n + 1).toInt(&ok);
            if (!ok || numbers[n] < 0)
                return std::nullopt;
        }
        Finding finding;
        finding.error = words.at(0) == "error";
        finding.start = numbers[0];
        finding.end = numbers[1];
        finding.line = numbers[2];
        finding.column = numbers[3];
        const qsizetype length = numbers[4];
        pos = end + 1;
        // Comparing the remaining size before reading the byte at pos + length keeps every read
        // inside the buffer; the message must also end in a line feed.
        if (finding.end < finding.start || finding.line < 1 || finding.column < 1 ||
            bytes.size() - pos < length + 1 || bytes.at(pos + length) != '\n')
            return std::nullopt;
        finding.message = QString::fromUtf8(bytes.sliced(pos, length));
        pos += length + 1;
        findings.append(std::move(finding));
    }
    // Leftover bytes after the counted findings mean the body does not match its header.
    if (pos != bytes.size())
        return std::nullopt;
    return findings;
}

// The id is kept on every platform, so checkThreadId() reports it even where the priority is left
// alone.
void CompileService::lowerCheckPriority(qint64 thread)
{
    m_checkThread = thread;
#ifdef Q_OS_LINUX
    // Java's thread priorities mean nothing on Linux: the kernel's nice value does.
    // Only a thread of the service's own is touched.
    const qint64 pid = processId();
    // On Linux, setpriority with PRIO_PROCESS and a thread id renices just that thread; 19 is the
    // lowest priority.
    if (pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1/task/%2").arg(pid).arg(thread)))
        ::setpriority(PRIO_PROCESS, id_t(thread), 19);
#endif
}

// Answered with the console's own request id, not the id used with the service.
void CompileService::answerPending(std::optional<int> status, const QByteArray &output)
{
    m_timer->stop();
    if (!m_pending)
        return;
    const Answer answer = std::move(m_pending);
    m_pending = nullptr;
    m_pendingId = -1;
    answer(editorlink::Compiled{m_pendingConsoleId, status, output});
}

void CompileService::readOutput()
{
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    // An answer's receiver may end or replace the service: what is left was its.
    const QProcess *const reading = m_process.get();
    while (m_process.get() == reading) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            return;
        // A reply header line is split into space-separated words.
        const QList<QByteArray> words = m_buffer.first(end).split(' ');
        if (words.size() == 1 && words.at(0) == "ready") {
            m_buffer.remove(0, end + 1);
            m_state = State::Ready;
            m_everReady = true;
            emit readyChanged(true);
            continue;
        }
        bool idOk = false;
        const qint64 id = words.value(1).toLongLong(&idOk);
        if (words.size() == 2 && idOk && id > 0 && words.at(0) == "checker") {
            m_buffer.remove(0, end + 1);
            lowerCheckPriority(id);
            continue;
        }
        // The service declined that compile, so the console is told to run javac itself.
        if (words.size() == 2 && words.at(0) == "fallback" && idOk) {
            m_buffer.remove(0, end + 1);
            if (id == m_pendingId)
                answerPending(std::nullopt, {});
            continue;
        }
        // A skipped check is answered with no findings if it is still the current one.
        if (words.size() == 2 && words.at(0) == "skipped" && idOk) {
            m_buffer.remove(0, end + 1);
            if (id == m_pendingCheckId)
                answerCheck(std::nullopt);
            continue;
        }
        bool countOk = false;
        bool sizeOk = false;
        const int count = words.value(2).toInt(&countOk);
        const qsizetype size = words.value(3).toLongLong(&sizeOk);
        const bool done = words.value(0) == "done";
        const bool checked = words.value(0) == "checked";
        // A header that is neither a known line nor a well-formed "done" or "checked" line ends
        // the process.
        if (words.size() != 4 || !(done || checked) || !idOk || !countOk || !sizeOk || size < 0 ||
            (checked && count < 0)) {
            offProtocol();
            return;
        }
        // The header stays in the buffer and is parsed again once more output arrives.
        if (m_buffer.size() < end + 1 + size)
            return; // the rest is on its way
        const QByteArray output = m_buffer.sliced(end + 1, size);
        m_buffer.remove(0, end + 1 + size);
        if (checked) {
            std::optional<QList<Finding>> findings = findingsOf(output, count);
            if (!findings) {
                offProtocol();
                return;
            }
            // Findings for an older check are dropped after their body has been consumed.
            if (id == m_pendingCheckId)
                answerCheck(std::move(findings));
            continue;
        }
        // For "done", the third word carries javac's exit status.
        const int status = count;
        // Output for a compile already answered (by timeout or fallback) is dropped. Example of
        // the size rule below: 3000 bytes of output counts as 3000*4/3+1024 = 5024 against the
        // link's limit.
        if (id != m_pendingId)
            continue;
        // An answer too long for the link: the console's own javac prints it.
        if (output.size() * 4 / 3 + 1024 > editorlink::kMaxAnswerBytes)
            answerPending(std::nullopt, {});
        else
            answerPending(status, output);
    }
}

void CompileService::offProtocol()
{
    // Not the protocol: nothing it says can be trusted any more.
    stop();
    // Set after stop(), which leaves None, so that a later request restarts a process that had
    // been ready.
    m_state = State::Gone;
}

} // namespace ruko
