/*
 * Finds a JDK's home and the viewer's jars, reads the JDK's release file, and works out whether
 * its java has the Applet API. appletApiByRelease() answers from the release file and from whether
 * lib/modules exists. Where that leaves the answer open, AppletApiCheck runs a probe in the
 * background and stores the answer under the JDK's canonical path, together with the size and time
 * of lib/modules. A watcher on lib and lib/modules asks again once a change has settled. The file
 * also maps the document's encoding to a Java charset name and builds the javac option text that
 * child processes get.
 */
#include "jdkenvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ruko {

namespace {

const QString kJavacOptions = QStringLiteral("JDK_JAVAC_OPTIONS");
const QString kApiJar = QStringLiteral("applet-api.jar");
const QString kViewerJar = QStringLiteral("rukoviewer.jar");
// The viewer's answer when java has no Applet API.
constexpr int kNoAppletApi = 3;

QString program(const QString &folder, const char *name)
{
#ifdef Q_OS_WIN
    // On Windows the executable's name gets .exe.
    return folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".exe");
#else
    return folder + QLatin1Char('/') + QLatin1String(name);
#endif
}

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// One word of JDK_JAVAC_OPTIONS: quoted where it holds a space or a quote. Adjacent
// quoted pieces join, so a double quote goes in single quotes of its own.
QString optionWord(const QString &word)
{
    // A word with no white space and no quote of either kind goes in unquoted.
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"']+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Example: a"b becomes "a"'"'"b", which reads back as one word a"b.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"'\"'\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString jdkHome(const QString &jdir)
{
    // A blank folder means no JDK.
    if (jdir.trimmed().isEmpty())
        return {};
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(jdir));
    const QFileInfo javac(program(dir, "javac"));
    // The folder given should be the JDK's bin. When javac is found there, the folder is taken
    // from its canonical path, so a link such as /usr/bin/javac leads to the real bin folder.
    const QString bin = javac.exists() ? QFileInfo(javac.canonicalFilePath()).absolutePath() : dir;
    // A folder that is not named bin, or has no runnable java, gives no home. Example: C:/jdk/bin
    // gives C:\jdk, but C:/jdk itself gives an empty home.
    if (QFileInfo(bin).fileName().compare(QStringLiteral("bin"), Qt::CaseInsensitive) != 0 ||
        !isProgram(program(bin, "java")))
        return {};
    return QDir::toNativeSeparators(QFileInfo(bin).absolutePath());
}

int releaseMajor(const QByteArray &releaseFile)
{
    // Reads only the leading numbers of JAVA_VERSION, with or without its opening quote, on any
    // line of the file.
    static const QRegularExpression version(QStringLiteral("^JAVA_VERSION=\"?(\\d+)(?:\\.(\\d+))?"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = version.match(QString::fromLatin1(releaseFile));
    if (!m.hasMatch())
        return 0;
    const int first = m.captured(1).toInt();
    // Before JDK 9 the versions read 1.8.0 and the like.
    return first == 1 && m.hasCaptured(2) ? m.captured(2).toInt() : first;
}

QStringList viewerJarCandidates(const QString &vdir, const QString &programDir)
{
    QStringList folders;
    if (!vdir.trimmed().isEmpty())
        folders << QDir::cleanPath(QDir::fromNativeSeparators(vdir));
    // The user's folder is tried first, then the program's own folder, then the shared install
    // folder beside it.
    folders << programDir << programDir + QStringLiteral("/../share/rukojava/appletviewer");
    return folders;
}

QString findViewerJarFolder(const QString &vdir, const QString &programDir)
{
    for (const QString &folder : viewerJarCandidates(vdir, programDir)) {
        // A folder counts only when it holds applet-api.jar, and both jars are then taken from
        // that same folder.
        if (QFileInfo(folder + QLatin1Char('/') + kApiJar).isFile())
            return QFileInfo(folder).absoluteFilePath();
    }
    return {};
}

JdkTools jdkTools(const QString &jdir, const QString &vdir)
{
    JdkTools tools;
    tools.home = jdkHome(jdir);
    // Without a JDK home, no jars are looked up either.
    if (tools.home.isEmpty())
        return tools;
    const QString jars = findViewerJarFolder(vdir, QCoreApplication::applicationDirPath());
    if (!jars.isEmpty()) {
        tools.viewerJar = jars + QLatin1Char('/') + kViewerJar;
        tools.appletApiJar = jars + QLatin1Char('/') + kApiJar;
    }
    return tools;
}

int jdkRelease(const QString &home)
{
    if (home.isEmpty())
        return 0;
    QFile release(QDir::fromNativeSeparators(home) + QStringLiteral("/release"));
    // At most 64 KiB of the release file is read. A missing or unreadable file gives 0.
    return release.open(QIODevice::ReadOnly) ? releaseMajor(release.read(1 << 16)) : 0;
}

AppletApi appletApiByRelease(const QString &home)
{
    const QString dir = QDir::fromNativeSeparators(home);
    const int major = jdkRelease(home);
    // A release at or above kFirstJdkWithoutAppletApi is known to lack the API.
    if (major >= kFirstJdkWithoutAppletApi)
        return AppletApi::Absent;
    if ((major > 0 && major < 9) || !QFileInfo(dir + QStringLiteral("/lib/modules")).isFile())
        return AppletApi::Present; // no modules: the classes of JDK 8 and older, which all have it
    // A modular JDK with no readable release number, or below that release, needs the probe.
    return AppletApi::Unknown;
}

void startAppletApiProbe(const QString &java, const QString &viewerJar, QObject *context,
                         AppletApiDone done)
{
    // The process is a child of context, so it goes away with it.
    auto *process = new QProcess(context);
    process->setProgram(java);
    process->setArguments({QStringLiteral("-cp"), viewerJar, QStringLiteral("rukoviewer.Main"),
                           QStringLiteral("--has-applet-api")});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The first answer disconnects the process, so done is called at most once, even when finished
    // and errorOccurred both fire.
    auto answer = [process, done = std::move(done)](std::optional<bool> has) {
        process->disconnect();
        process->deleteLater();
        done(has);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [answer](int exitCode, QProcess::ExitStatus status) {
                         // A crash, or any exit code other than 0 and kNoAppletApi, gives no
                         // answer, not false.
                         if (status != QProcess::NormalExit)
                             answer(std::nullopt);
                         else if (exitCode == 0)
                             answer(true);
                         else if (exitCode == kNoAppletApi)
                             answer(false);
                         else
                             answer(std::nullopt);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [answer](QProcess::ProcessError e) {
                         // Only a failure to start answers here; other errors are left to
                         // finished.
                         if (e == QProcess::FailedToStart)
                             answer(std::nullopt);
                     });
    // A question nobody waits for any more: end java quietly.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        // The process is disconnected first, so killing it calls no answer.
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000); // only reaps: java is already killed
        }
    });
    process->start();
}

AppletApiCheck::AppletApiCheck(AppletApiProbe probe, int timeoutMillis, QObject *parent)
    : QObject(parent), m_probe(std::move(probe)), m_timeoutMillis(timeoutMillis)
{
    // An update writes lib/modules for a while: ask once it has been quiet for a second.
    m_settle.setSingleShot(true);
    m_settle.setInterval(1000);
    // Each change restarts the single-shot timer, so a burst of changes leads to one timeout a
    // second after the last of them.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &AppletApiCheck::askAgainIfChanged);
}

namespace {

QString jdkKey(const QString &home)
{
    // Different spellings of one JDK share one key. A path that does not exist falls back to the
    // cleaned path.
    const QString canonical = QFileInfo(home).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(home)) : canonical;
}

} // namespace

AppletApiCheck::Modules AppletApiCheck::modulesOf(const QString &home)
{
    const QFileInfo modules(QDir::fromNativeSeparators(home) + QStringLiteral("/lib/modules"));
    // The size and modification time of lib/modules identify the state the stored answer was given
    // for.
    return {modules.size(), modules.lastModified()};
}

AppletApi AppletApiCheck::known(const QString &home) const
{
    // An answer from the release file needs no probe and takes precedence over any stored one.
    const AppletApi byRelease = appletApiByRelease(home);
    if (byRelease != AppletApi::Unknown)
        return byRelease;
    const auto answer = m_answers.constFind(jdkKey(home));
    // A stored answer for a lib/modules that has since changed is treated as unknown.
    if (answer == m_answers.cend() || !(answer->modules == modulesOf(home)))
        return AppletApi::Unknown;
    return answer->has ? AppletApi::Present : AppletApi::Absent;
}

bool AppletApiCheck::asking(const QString &home) const
{
    return m_running.contains(jdkKey(home));
}

void AppletApiCheck::ask(const QString &home, const QString &viewerJar)
{
    const QString key = jdkKey(home);
    // A known answer, or a probe already running for this JDK, makes the call do nothing.
    if (known(home) != AppletApi::Unknown || m_running.contains(key))
        return;
    watch(key, viewerJar);
    // Everything the probe starts hangs on this object: ending the probe ends them.
    auto *probe = new QObject(this);
    m_running.insert(key, probe);
    // The modules state is taken before the probe starts, so a change during the probe makes its
    // answer stale in known().
    const Modules modules = modulesOf(home);
    // The timer has the probe as its context, so it does not fire once the probe has ended. When
    // it does fire, end() deletes the probe, which kills java.
    QTimer::singleShot(m_timeoutMillis, probe, [this, key, probe] { end(key, probe); });
    QPointer<QObject> alive(probe);
    m_probe(program(QDir::fromNativeSeparators(home) + QStringLiteral("/bin"), "java"), viewerJar,
            probe, [this, key, probe, alive, modules](std::optional<bool> has) {
                // A callback that comes after the probe has been deleted is ignored.
                if (!alive)
                    return;
                // A failed probe stores nothing, so a later ask() tries again.
                if (has)
                    m_answers.insert(key, {modules, *has});
                end(key, probe);
            });
}

void AppletApiCheck::watch(const QString &key, const QString &viewerJar)
{
    m_watched.insert(key, viewerJar);
    // The folder too: an update may put a new file in the place of the old one.
    for (const QString &path :
         {key + QStringLiteral("/lib"), key + QStringLiteral("/lib/modules")}) {
        // Paths that are already watched, or do not exist, are skipped, which lets this run again
        // after each change.
        if (!m_watcher.files().contains(path) && !m_watcher.directories().contains(path) &&
            QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

void AppletApiCheck::askAgainIfChanged()
{
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        // Watching again brings back any path that is no longer watched. ask() then probes only
        // the JDKs whose answer has become unknown and that have no probe running.
        watch(it.key(), it.value());
        ask(it.key(), it.value());
    }
}

void AppletApiCheck::end(const QString &key, QObject *probe)
{
    // A timeout or callback from an earlier probe must not end a newer probe for the same key.
    if (m_running.value(key) != probe)
        return;
    m_running.remove(key);
    probe->deleteLater();
    // probeEnded is sent whether the probe answered, failed or timed out.
    emit probeEnded(key);
}

QStringList appletApiOptions(const QString &appletApiJar)
{
    return {QStringLiteral("--patch-module"), QStringLiteral("java.desktop=") + appletApiJar,
            QStringLiteral("--add-exports"),
            QStringLiteral("java.desktop/java.applet=ALL-UNNAMED")};
}

QStringList javacOptionWords(const QString &options)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : options) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString javacOptions(const QString &userOptions, const QString &appletApiJar,
                     const QString &encoding)
{
    QStringList words;
    if (!userOptions.trimmed().isEmpty())
        words << userOptions;
    if (!appletApiJar.isEmpty()) {
        for (const QString &option : appletApiOptions(appletApiJar))
            words << optionWord(option);
    }
    if (!encoding.isEmpty() && !javacOptionWords(userOptions).contains(QStringLiteral("-encoding")))
        words << QStringLiteral("-encoding") << optionWord(encoding);
    return words.join(QLatin1Char(' '));
}

QString javaCharsetName(TextEncoding encoding)
{
    // A Shift JIS document is named the same way on every platform.
    if (encoding == TextEncoding::ShiftJis)
        return QStringLiteral("windows-31j");
#ifdef Q_OS_WIN
    // Otherwise the name follows the Windows ANSI code page.
    switch (const UINT codePage = GetACP()) {
    case 932:
        return QStringLiteral("windows-31j");
    case 936:
        return QStringLiteral("GBK");
    case 949:
        return QStringLiteral("x-windows-949");
    case 950:
        return QStringLiteral("x-windows-950");
    case 874:
        return QStringLiteral("x-windows-874");
    case 65001:
        return QStringLiteral("UTF-8");
    default:
        // Example: 1252 gives windows-1252, while a code page with no case here, such as 437,
        // gives Cp437.
        if (codePage >= 1250 && codePage <= 1258)
            return QStringLiteral("windows-%1").arg(codePage);
        return QStringLiteral("Cp%1").arg(codePage);
    }
#else
    // Outside Windows, every encoding but Shift JIS is given as UTF-8.
    return QStringLiteral("UTF-8");
#endif
}

void addJdkVariables(QProcessEnvironment &environment, const QString &home,
                     const QString &appletApiJar, const QString &sourceEncoding)
{
    if (!home.isEmpty())
        environment.insert(QStringLiteral("JAVA_HOME"), home);
    // A value already in the environment being built takes precedence over the editor's own
    // environment.
    const QString user = environment.contains(kJavacOptions)
                             ? environment.value(kJavacOptions)
                             : qEnvironmentVariable(kJavacOptions.toLatin1().constData());
    const QString options =
        javacOptions(user, QDir::toNativeSeparators(appletApiJar), sourceEncoding);
    if (!options.isEmpty())
        environment.insert(kJavacOptions, options);
}

} // namespace ruko
