#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace ruko {

// Whether the JDK of the chosen javac has the Applet API: its release file tells, or
// java is asked in the background, and the answers are kept.

// JDK 26 removed java.applet and javax.swing.JApplet.
inline constexpr int kFirstJdkWithoutAppletApi = 26;

enum class AppletApi { Present, Absent, Unknown };

// What the release file tells: JDK 26 and later have no Applet API; a JDK without a
// modules image (8 and older) has its own. Unknown for any other: only java can tell,
// since an image can leave the classes out and still name a release that has them.
AppletApi appletApiByRelease(const QString &home);

// Asks java in the background whether it has the Applet API, through the viewer's jar,
// and calls `done` once, on this thread: true, false, or nullopt when it could not
// tell. When `context` goes first, java is ended and `done` is never called.
using AppletApiDone = std::function<void(std::optional<bool>)>;
using AppletApiProbe = std::function<void(const QString &java, const QString &viewerJar,
                                          QObject *context, AppletApiDone done)>;
void startAppletApiProbe(const QString &java, const QString &viewerJar, QObject *context,
                         AppletApiDone done);

inline constexpr int kAppletApiProbeMillis = 10000;

// The answers for the JDKs this editor compiles with. The release file answers where it
// can; any other JDK is probed in the background, and its answer kept while its
// lib/modules keeps its size and time (when that changes, it is probed again). A probe
// that fails or gives no answer in time keeps nothing, so the next question probes again.
class AppletApiCheck : public QObject
{
    Q_OBJECT
public:
    explicit AppletApiCheck(AppletApiProbe probe = startAppletApiProbe,
                            int timeoutMillis = kAppletApiProbeMillis, QObject *parent = nullptr);

    // As known now; nothing is started.
    AppletApi known(const QString &home) const;
    // Starts a probe when the answer is unknown and none runs for that JDK yet.
    void ask(const QString &home, const QString &viewerJar);
    bool asking(const QString &home) const;

signals:
    // A probe of that JDK ended: answered, failed or out of time.
    void probeEnded(const QString &home);

private:
    struct Modules
    {
        qint64 size = -1;
        QDateTime modified;
        friend bool operator==(const Modules &, const Modules &) = default;
    };
    struct Answer
    {
        Modules modules;
        bool has = true;
    };
    static Modules modulesOf(const QString &home);
    void end(const QString &key, QObject *probe);
    void watch(const QString &key, const QString &viewerJar);
    void askAgainIfChanged();

    AppletApiProbe m_probe;
    int m_timeoutMillis;
    QHash<QString, Answer> m_answers;    // by canonical JDK folder
    QHash<QString, QObject *> m_running; // the same, with the running probe's context
    QHash<QString, QString> m_watched;   // the same, with the viewer's jar to ask through
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace ruko
