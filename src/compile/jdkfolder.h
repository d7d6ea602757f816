#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ruko {

// Where the JDK of the chosen javac lies, which release it is, and where our jars for
// it are.

// A JDK tool's file in a folder: the name, with ".exe" on Windows.
QString toolProgram(const QString &folder, const char *name);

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
// Whether the javac of that release reads them (0, a release not known, does).
inline bool readsJavacOptions(int release)
{
    return release <= 0 || release >= kFirstJdkReadingJavacOptions;
}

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

} // namespace ruko
