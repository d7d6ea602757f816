#include "compileservice.h"

#include "compile/jdkfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>

namespace ruko {

namespace {

const QString kJarName = QStringLiteral("rukocompile.jar");

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// One field of a request: its UTF-8 byte count on a line, the bytes and a line feed.
void appendField(QByteArray &request, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    request += QByteArray::number(bytes.size()) + '\n' + bytes + '\n';
}

} // namespace

CompileService::CompileService(QString jar, QObject *parent)
    : QObject(parent), m_jar(std::move(jar)), m_timer(new QTimer(this))
{
    m_locale = localeOf([] {
        QMap<QString, QString> variables;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &name : system.keys())
            variables.insert(name, system.value(name));
        return variables;
    }());
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAnswerMillis);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A service that stops answering is ended and started again.
        answerPending(std::nullopt, {});
        stop();
        start();
    });
}

CompileService::~CompileService()
{
    m_pending = nullptr;
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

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
    const bool same = home == m_home && sameFolder;
    if (same && (m_state == State::Starting || m_state == State::Ready))
        return;
    // One that ended before it was ever ready would only end again.
    if (same && m_state == State::Gone && !m_everReady)
        return;
    m_home = home;
    m_folder = folder;
    stop();
    start();
}

void CompileService::start()
{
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
    for (const QString &name : localeVariables())
        environment.remove(name);
    for (auto it = m_locale.begin(); it != m_locale.end(); ++it)
        environment.insert(it.key(), it.value());
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(m_folder);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setProgram(java);
    // A small heap and the serial collector keep it small after many compiles.
    m_process->setArguments({QStringLiteral("-Xmx64m"), QStringLiteral("-XX:+UseSerialGC"),
                             QStringLiteral("-Xshare:auto"), QStringLiteral("-cp"), m_jar,
                             QStringLiteral("rukocompile.Service"), m_home});
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &CompileService::readOutput);
    connect(m_process.get(), &QProcess::finished, this, &CompileService::finished);
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finished();
    });
    m_buffer.clear();
    m_everReady = false;
    m_state = State::Starting;
    m_process->start();
}

void CompileService::stop()
{
    answerPending(std::nullopt, {});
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
    if (!m_process)
        return;
    answerPending(std::nullopt, {});
    const bool wasReady = isReady();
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
    const editorlink::Compiled none{request.id, std::nullopt, {}};
    const QMap<QString, QString> locale = localeOf(request.environment);
    const bool sameJdk = !m_home.isEmpty() && !canonical(request.javac).isEmpty() &&
                         canonical(request.javac) ==
                             canonical(toolProgram(m_home + QStringLiteral("/bin"), "javac"));
    const bool sameFolder =
        canonical(request.folder) == canonical(m_folder) && !canonical(m_folder).isEmpty();
    if (sameJdk && (!sameFolder || locale != m_locale)) {
        // Ready for the next compile in that folder, with that locale.
        m_locale = locale;
        m_folder = request.folder;
        stop();
        start();
        answer(none);
        return;
    }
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
    const qint64 id = ++m_nextId;
    QByteArray bytes;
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

void CompileService::check(const CheckRequest &, CheckAnswer answer)
{
    // Not yet spoken to the service.
    answer(std::nullopt);
}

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
    while (true) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            return;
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
        if (words.size() == 2 && words.at(0) == "fallback" && idOk) {
            m_buffer.remove(0, end + 1);
            if (id == m_pendingId)
                answerPending(std::nullopt, {});
            continue;
        }
        bool statusOk = false;
        bool sizeOk = false;
        const int status = words.value(2).toInt(&statusOk);
        const qsizetype size = words.value(3).toLongLong(&sizeOk);
        if (words.size() != 4 || words.at(0) != "done" || !idOk || !statusOk || !sizeOk ||
            size < 0) {
            // Not the protocol: nothing it says can be trusted any more.
            stop();
            m_state = State::Gone;
            return;
        }
        if (m_buffer.size() < end + 1 + size)
            return; // the rest is on its way
        const QByteArray output = m_buffer.sliced(end + 1, size);
        m_buffer.remove(0, end + 1 + size);
        if (id != m_pendingId)
            continue;
        // An answer too long for the link: the console's own javac prints it.
        if (output.size() * 4 / 3 + 1024 > editorlink::kMaxAnswerBytes)
            answerPending(std::nullopt, {});
        else
            answerPending(status, output);
    }
}

} // namespace ruko
