/*
 * Locates a JDK from the folder of a chosen javac, reads its feature release from the JDK's
 * release file, and finds the folder holding the bundled viewer and Applet API jars. jdkTools ties
 * these together: it resolves the home with jdkHome first and searches for the jars only when a
 * home was found. Empty strings and 0 stand for "not found" throughout.
 */
#include "jdkfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace ruko {

namespace {

const QString kApiJar = QStringLiteral("applet-api.jar");
const QString kViewerJar = QStringLiteral("rukoviewer.jar");

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString toolProgram(const QString &folder, const char *name)
{
#ifdef Q_OS_WIN
    return folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".exe");
#else
    return folder + QLatin1Char('/') + QLatin1String(name);
#endif
}

QString jdkHome(const QString &jdir)
{
    if (jdir.trimmed().isEmpty())
        return {};
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(jdir));
    const QFileInfo javac(toolProgram(dir, "javac"));
    // When javac exists, the link is resolved: /usr/bin/javac pointing to /usr/lib/jvm/x/bin/javac
    // gives bin /usr/lib/jvm/x/bin. A missing javac leaves the given folder itself to be checked
    // as bin.
    const QString bin = javac.exists() ? QFileInfo(javac.canonicalFilePath()).absolutePath() : dir;
    if (QFileInfo(bin).fileName().compare(QStringLiteral("bin"), Qt::CaseInsensitive) != 0 ||
        !isProgram(toolProgram(bin, "java")))
        return {};
    // The parent of bin, so /usr/lib/jvm/x/bin yields /usr/lib/jvm/x.
    return QDir::toNativeSeparators(QFileInfo(bin).absolutePath());
}

int releaseMajor(const QByteArray &releaseFile)
{
    // MultilineOption lets ^ match at the start of any line, so JAVA_VERSION need not be the
    // file's first line.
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
    // The order sets the precedence: a non-blank chosen viewer folder first, then the program's
    // folder, then the installed share folder.
    folders << programDir << programDir + QStringLiteral("/../share/rukojava/appletviewer");
    return folders;
}

QString findViewerJarFolder(const QString &vdir, const QString &programDir)
{
    for (const QString &folder : viewerJarCandidates(vdir, programDir)) {
        // Only applet-api.jar is checked; rukoviewer.jar is assumed to lie beside it.
        if (QFileInfo(folder + QLatin1Char('/') + kApiJar).isFile())
            return QFileInfo(folder).absoluteFilePath();
    }
    return {};
}

JdkTools jdkTools(const QString &jdir, const QString &vdir)
{
    JdkTools tools;
    tools.home = jdkHome(jdir);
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
    // At most 64 KiB is read; an unopenable or absent file gives 0.
    return release.open(QIODevice::ReadOnly) ? releaseMajor(release.read(1 << 16)) : 0;
}

} // namespace ruko
