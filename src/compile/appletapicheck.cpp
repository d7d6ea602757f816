/*
 * Decides whether a JDK has the Applet API. It first looks at the release number and the presence
 * of a modules image. When those cannot tell, java is run in the background through the viewer's
 * jar and its exit code is read. AppletApiCheck keeps one answer per canonical JDK folder, valid
 * while lib/modules keeps the size and time read when the probe started. It runs at most one probe
 * per JDK, tied to a context object that a timeout or an answer deletes. It watches lib and
 * lib/modules and asks again one second after they stop changing.
 */
#include "appletapicheck.h"

#include "jdkfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace ruko {

namespace {

// The viewer's answer when java has no Applet API.
constexpr int kNoAppletApi = 3;

} // namespace

AppletApi appletApiByRelease(const QString &home)
{
    const QString dir = QDir::fromNativeSeparators(home);
    const int major = jdkRelease(home);
    // Release 26 and later: Absent, without starting java.
    if (major >= kFirstJdkWithoutAppletApi)
        return AppletApi::Absent;
    // A release from 1 to 8, or no lib/modules file at all, gives Present. For example, release 17
    // with a modules file gives Unknown and so a probe.
    if ((major > 0 && major < 9) || !QFileInfo(dir + QStringLiteral("/lib/modules")).isFile())
        return AppletApi::Present; // no modules: the classes of JDK 8 and older, which all have it
    return AppletApi::Unknown;
}

void startAppletApiProbe(const QString &java, const QString &viewerJar, QObject *context,
                         AppletApiDone done)
{
    // A child of context, so the process object goes when the context does.
    auto *process = new QProcess(context);
    process->setProgram(java);
    process->setArguments({QStringLiteral("-cp"), viewerJar, QStringLiteral("rukoviewer.Main"),
                           QStringLiteral("--has-applet-api")});
    // Only the exit code is read; no output is collected.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Disconnecting first means a later finished or errorOccurred cannot call done a second time.
    // deleteLater is used because this runs inside the process's own signal.
    auto answer = [process, done = std::move(done)](std::optional<bool> has) {
        process->disconnect();
        process->deleteLater();
        done(has);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [answer](int exitCode, QProcess::ExitStatus status) {
                         // Exit code 0 means true, kNoAppletApi means false, and a crash or any
                         // other code means nullopt.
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
                         // Only FailedToStart answers here, since for a crash Qt still emits
                         // finished, which answers.
                         if (e == QProcess::FailedToStart)
                             answer(std::nullopt);
                     });
    // A question nobody waits for any more: end java quietly.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        // Drops the answer connections, so done is never called for a context that is going.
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
    // Every change restarts the timer, so the timeout comes one second after the last change.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &AppletApiCheck::askAgainIfChanged);
}

namespace {

QString jdkKey(const QString &home)
{
    const QString canonical = QFileInfo(home).canonicalFilePath();
    // canonicalFilePath is empty for a missing path. The cleaned path then gives one key for
    // differently written forms of the same folder.
    return canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(home)) : canonical;
}

} // namespace

AppletApiCheck::Modules AppletApiCheck::modulesOf(const QString &home)
{
    const QFileInfo modules(QDir::fromNativeSeparators(home) + QStringLiteral("/lib/modules"));
    return {modules.size(), modules.lastModified()};
}

AppletApi AppletApiCheck::known(const QString &home) const
{
    // The release answer comes before any cached probe answer.
    const AppletApi byRelease = appletApiByRelease(home);
    if (byRelease != AppletApi::Unknown)
        return byRelease;
    const auto answer = m_answers.constFind(jdkKey(home));
    // A cached answer counts only while lib/modules has the same size and time; otherwise the JDK
    // is Unknown again.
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
    // A second ask while one is known or running does nothing.
    if (known(home) != AppletApi::Unknown || m_running.contains(key))
        return;
    watch(key, viewerJar);
    // Everything the probe starts hangs on this object: ending the probe ends them.
    auto *probe = new QObject(this);
    m_running.insert(key, probe);
    // Read before the probe starts. If the image changes during the probe, the stored pair no
    // longer matches, and known() reports Unknown.
    const Modules modules = modulesOf(home);
    // On timeout, end deletes the context, which kills java, so done never comes.
    QTimer::singleShot(m_timeoutMillis, probe, [this, key, probe] { end(key, probe); });
    QPointer<QObject> alive(probe);
    m_probe(toolProgram(QDir::fromNativeSeparators(home) + QStringLiteral("/bin"), "java"),
            viewerJar, probe, [this, key, probe, alive, modules](std::optional<bool> has) {
                // Ignores an answer that arrives after its context was deleted.
                if (!alive)
                    return;
                // A nullopt answer stores nothing, so the next ask probes again.
                if (has)
                    m_answers.insert(key, {modules, *has});
                end(key, probe);
            });
}

void AppletApiCheck::watch(const QString &key, const QString &viewerJar)
{
    // Keeps the jar, so a re-ask after a change has something to run through.
    m_watched.insert(key, viewerJar);
    // The folder too: an update may put a new file in the place of the old one.
    for (const QString &path :
         {key + QStringLiteral("/lib"), key + QStringLiteral("/lib/modules")}) {
        // Only existing paths not watched yet are added. Since watch runs again on each settle, a
        // replaced file is picked up again.
        if (!m_watcher.files().contains(path) && !m_watcher.directories().contains(path) &&
            QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

void AppletApiCheck::askAgainIfChanged()
{
    // For each watched JDK, the paths are watched again and asked again; ask does nothing while
    // the stored pair still matches.
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        watch(it.key(), it.value());
        ask(it.key(), it.value());
    }
}

void AppletApiCheck::end(const QString &key, QObject *probe)
{
    // An answer followed by a timeout, or the reverse, ends the probe only once; the second call
    // finds another context or none.
    if (m_running.value(key) != probe)
        return;
    m_running.remove(key);
    // deleteLater, because end can run inside the probe's own callback.
    probe->deleteLater();
    emit probeEnded(key);
}

} // namespace ruko
