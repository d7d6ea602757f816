#include "jdkenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

namespace ruko {

namespace {

const QString kJavacOptions = QStringLiteral("JDK_JAVAC_OPTIONS");
const QString kApiJar = QStringLiteral("applet-api.jar");
const QString kViewerJar = QStringLiteral("rukoviewer.jar");
// The viewer's answer when java has no Applet API.
constexpr int kNoAppletApi = 3;
constexpr int kProbeMillis = 10000;

QString program(const QString &folder, const char *name)
{
#ifdef Q_OS_WIN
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
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"']+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"'\"'\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct ProbeResult
{
    qint64 size = -1;
    QDateTime modified;
    bool has = true;
};

} // namespace

QString jdkHome(const QString &jdir)
{
    if (jdir.trimmed().isEmpty())
        return {};
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(jdir));
    const QFileInfo javac(program(dir, "javac"));
    const QString bin = javac.exists() ? QFileInfo(javac.canonicalFilePath()).absolutePath() : dir;
    if (QFileInfo(bin).fileName().compare(QStringLiteral("bin"), Qt::CaseInsensitive) != 0 ||
        !isProgram(program(bin, "java")))
        return {};
    return QDir::toNativeSeparators(QFileInfo(bin).absolutePath());
}

int releaseMajor(const QByteArray &releaseFile)
{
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
    folders << programDir << programDir + QStringLiteral("/../share/rukojava/appletviewer");
    return folders;
}

QString findViewerJarFolder(const QString &vdir, const QString &programDir)
{
    for (const QString &folder : viewerJarCandidates(vdir, programDir)) {
        if (QFileInfo(folder + QLatin1Char('/') + kApiJar).isFile())
            return QFileInfo(folder).absoluteFilePath();
    }
    return {};
}

std::optional<bool> probeAppletApi(const QString &java, const QString &viewerJar)
{
    QProcess process;
    process.setProgram(java);
    process.setArguments({QStringLiteral("-cp"), viewerJar, QStringLiteral("rukoviewer.Main"),
                          QStringLiteral("--has-applet-api")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(kProbeMillis)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (process.exitCode() == 0)
        return true;
    if (process.exitCode() == kNoAppletApi)
        return false;
    return std::nullopt;
}

bool hasAppletApi(const QString &home, const QString &viewerJar, const AppletApiProbe &probe)
{
    const QString dir = QDir::fromNativeSeparators(home);
    QFile release(dir + QStringLiteral("/release"));
    const int major = release.open(QIODevice::ReadOnly) ? releaseMajor(release.read(1 << 16)) : 0;
    if (major >= kFirstJdkWithoutAppletApi)
        return false;
    const QFileInfo modules(dir + QStringLiteral("/lib/modules"));
    if ((major > 0 && major < 9) || !modules.isFile())
        return true; // no modules: the classes of JDK 8 and older, which all have it

    // A JDK image can leave out the classes and still name a release that has them.
    static QHash<QString, ProbeResult> probed;
    const QString key = QFileInfo(dir).canonicalFilePath();
    const auto known = probed.constFind(key);
    if (known != probed.cend() && known->size == modules.size() &&
        known->modified == modules.lastModified())
        return known->has;
    const std::optional<bool> answer =
        probe(program(dir + QStringLiteral("/bin"), "java"), viewerJar);
    const bool has = answer.value_or(true);
    probed.insert(key, {modules.size(), modules.lastModified(), has});
    return has;
}

QStringList appletApiOptions(const QString &appletApiJar)
{
    return {QStringLiteral("--patch-module"), QStringLiteral("java.desktop=") + appletApiJar,
            QStringLiteral("--add-exports"),
            QStringLiteral("java.desktop/java.applet=ALL-UNNAMED")};
}

QString javacOptionsWithAppletApi(const QString &userOptions, const QString &appletApiJar)
{
    QStringList words;
    for (const QString &option : appletApiOptions(appletApiJar))
        words << optionWord(option);
    const QString ours = words.join(QLatin1Char(' '));
    return userOptions.trimmed().isEmpty() ? ours : userOptions + QLatin1Char(' ') + ours;
}

void addJdkVariables(QProcessEnvironment &environment, const QString &jdir, const QString &vdir,
                     const QString &programDir, const AppletApiProbe &probe)
{
    const QString home = jdkHome(jdir);
    if (home.isEmpty())
        return;
    environment.insert(QStringLiteral("JAVA_HOME"), home);
    const QString jars = findViewerJarFolder(vdir, programDir);
    if (jars.isEmpty() || hasAppletApi(home, jars + QLatin1Char('/') + kViewerJar, probe))
        return;
    const QString user = environment.contains(kJavacOptions)
                             ? environment.value(kJavacOptions)
                             : qEnvironmentVariable(kJavacOptions.toLatin1().constData());
    environment.insert(kJavacOptions,
                       javacOptionsWithAppletApi(
                           user, QDir::toNativeSeparators(jars + QLatin1Char('/') + kApiJar)));
}

} // namespace ruko
