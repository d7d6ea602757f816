#pragma once

#include "core/codec.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace ruko {

// The JDK of the chosen javac, and what the programs that a compile or a run starts
// need to know of it: JAVA_HOME, so that the viewer runs on that JDK, and javac options
// for the document's encoding and, for a JDK without the Applet API (JDK 26 and
// later), for ours.

// The JDK folder of a javac folder: the folder above the bin that holds the real javac
// (a link such as /usr/bin/javac is followed), when that bin also holds java. Empty
// otherwise.
QString jdkHome(const QString &jdir);

// The feature release in a JDK's release file: JAVA_VERSION="17.0.15" gives 17,
// "1.8.0_392" gives 8; 0 when it names none.
int releaseMajor(const QByteArray &releaseFile);
// The feature release that a JDK folder's release file names; 0 when it has none.
int jdkRelease(const QString &home);

// JDK 8's javac ignores JDK_JAVAC_OPTIONS: its options go on its own line.
inline constexpr int kFirstJdkReadingJavacOptions = 9;

// JDK 26 removed java.applet and javax.swing.JApplet.
inline constexpr int kFirstJdkWithoutAppletApi = 26;

// Where the bundled viewer keeps its jars (rukoviewer.jar and applet-api.jar): beside
// the chosen viewer, beside the program in a build, in share/rukojava/appletviewer
// when installed. The first folder that holds applet-api.jar, or empty.
QStringList viewerJarCandidates(const QString &vdir, const QString &programDir);
QString findViewerJarFolder(const QString &vdir, const QString &programDir);

// The JDK of the chosen javac and our jars for it (the viewer's, to ask through, and
// our Applet API): the jars are empty where the JDK or the jars are not found.
struct JdkTools
{
    QString home;
    QString viewerJar;
    QString appletApiJar;
};
JdkTools jdkTools(const QString &jdir, const QString &vdir);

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

// The options that put our Applet API into java.desktop and open its package.
QStringList appletApiOptions(const QString &appletApiJar);

// The words of JDK_JAVAC_OPTIONS as javac reads them: white space parts them, single
// or double quotes group, backslashes are plain characters.
QStringList javacOptionWords(const QString &options);

// JDK_JAVAC_OPTIONS: the user's own options, then ours for the Applet API (none for an
// empty jar), then the source's encoding unless the user's own already name one.
QString javacOptions(const QString &userOptions, const QString &appletApiJar,
                     const QString &encoding);

// The name Java gives a text encoding: the system's code page (UTF-8 except on
// Windows), or windows-31j for Shift-JIS.
QString javaCharsetName(TextEncoding encoding);

// Set for the viewer: the encoding the applet page is written in.
inline constexpr char kPageEncodingVariable[] = "RUKOJAVA_PAGE_ENCODING";

// Adds JAVA_HOME for a JDK's folder (when there is one) and JDK_JAVAC_OPTIONS with
// the source's encoding and, given our jar, the Applet API, after any options the
// user has set (in `environment` or, failing that, in the editor's own).
void addJdkVariables(QProcessEnvironment &environment, const QString &home,
                     const QString &appletApiJar, const QString &sourceEncoding);

} // namespace ruko
