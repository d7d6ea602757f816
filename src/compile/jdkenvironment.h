#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ruko {

// The JDK of the chosen javac, and what the programs that a compile or a run starts
// need to know of it: JAVA_HOME, so that the viewer runs on that JDK, and, for a JDK
// without the Applet API (JDK 26 and later), javac options that give it ours.

// The JDK folder of a javac folder: the folder above the bin that holds the real javac
// (a link such as /usr/bin/javac is followed), when that bin also holds java. Empty
// otherwise.
QString jdkHome(const QString &jdir);

// The feature release in a JDK's release file: JAVA_VERSION="17.0.15" gives 17,
// "1.8.0_392" gives 8; 0 when it names none.
int releaseMajor(const QByteArray &releaseFile);

// JDK 26 removed java.applet and javax.swing.JApplet.
inline constexpr int kFirstJdkWithoutAppletApi = 26;

// Where the bundled viewer keeps its jars (rukoviewer.jar and applet-api.jar): beside
// the chosen viewer, beside the program in a build, in share/rukojava/appletviewer
// when installed. The first folder that holds applet-api.jar, or empty.
QStringList viewerJarCandidates(const QString &vdir, const QString &programDir);
QString findViewerJarFolder(const QString &vdir, const QString &programDir);

// Asks the JDK's java whether it has the Applet API, through the viewer's jar: true or
// false, nullopt when it could not tell.
using AppletApiProbe =
    std::function<std::optional<bool>(const QString &java, const QString &viewerJar)>;
std::optional<bool> probeAppletApi(const QString &java, const QString &viewerJar);

// Whether the JDK at home has an Applet API of its own. The release file decides for
// JDK 26 and later and for JDKs without modules (8 and older); any other JDK is probed
// once per folder, and again only when its lib/modules changes, so a compile does not
// start java for it. A JDK it cannot tell about is taken to have one: it is left alone.
bool hasAppletApi(const QString &home, const QString &viewerJar,
                  const AppletApiProbe &probe = probeAppletApi);

// The options that put our Applet API into java.desktop and open its package.
QStringList appletApiOptions(const QString &appletApiJar);

// JDK_JAVAC_OPTIONS: the user's own options, then ours, each a word as javac reads
// that variable (quotes group, backslashes are plain characters).
QString javacOptionsWithAppletApi(const QString &userOptions, const QString &appletApiJar);

// Adds JAVA_HOME for the JDK of jdir and, where that JDK has no Applet API and ours is
// found, JDK_JAVAC_OPTIONS after any the user has set (in `environment` or, failing
// that, in the editor's own). Nothing for a jdir that is not a JDK's bin folder.
void addJdkVariables(QProcessEnvironment &environment, const QString &jdir, const QString &vdir,
                     const QString &programDir, const AppletApiProbe &probe = probeAppletApi);

} // namespace ruko
