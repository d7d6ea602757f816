/*
 * Finds the settings folder and the JDK, builds the values of a first start, and reads and writes
 * st.dat through SettingsStore. readsettings hands each value to a SettingsTarget, writes the
 * first-start values to disk when no file exists, and remembers a damaged file; writesettings must
 * copy that file to st.dat.bad before it may overwrite anything. The store's failure flag and its
 * damaged-file path carry state from one call to the next, and every problem reaches the user as a
 * single message box.
 */
#include "settingsstore.h"

#include "core/checkedfile.h"
#include "settingsfolder.h"

#include "core/codec.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ruko {

namespace {

const QString kTitle = QStringLiteral("Ruko Java");

QString executableName(const QString &base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QByteArray encodeSettings(const SettingsValues &values)
{
    QByteArray bytes;
    // The system code page holds whatever the editor holds on Linux; elsewhere
    // fall back to UTF-8 rather than lose a character.
    if (!encodeStrict(writeSettingsText(values), TextEncoding::System, &bytes))
        bytes = writeSettingsText(values).toUtf8();
    return bytes;
}

} // namespace

QString programSettingsFolder()
{
    // Always beside the program, whether or not that folder can be written.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ruko");
}

QString defaultSettingsFolder()
{
    return chooseSettingsFolder(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString settingsFilePath(const QString &folder)
{
    return folder + QStringLiteral("/st.dat");
}

QString scriptFilePath(const QString &folder)
{
    return folder + QStringLiteral("/jav.bat");
}

namespace {

// A JAVA_HOME javac counts only when it is an executable file; otherwise PATH is searched, and no
// javac at all gives empty folders.
JdkLocation detectJdk()
{
    QString javac;
    const QString javaHome = qEnvironmentVariable("JAVA_HOME");
    if (!javaHome.isEmpty()) {
        const QString candidate = javaHome + QStringLiteral("/bin/") + executableName("javac");
        if (isProgram(candidate))
            javac = candidate;
    }
    if (javac.isEmpty())
        javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        return {};
    // Following links turns, for example, a javac on PATH that links into a JDK into that JDK's
    // own bin folder, where appletviewer is looked for.
    const QFileInfo real(QFileInfo(javac).canonicalFilePath());
    JdkLocation jdk;
    jdk.javacDir = QDir::toNativeSeparators(real.absolutePath());
    if (isProgram(real.absolutePath() + QLatin1Char('/') + executableName("appletviewer")))
        jdk.viewerDir = jdk.javacDir;
    return jdk;
}

} // namespace

QString bundledViewerFolder(const QString &programDir)
{
    // In a build the launcher stands beside the program; installed, it has a folder
    // of its own with its jar.
    for (const QString &folder :
         {programDir, programDir + QStringLiteral("/../share/rukojava/appletviewer")}) {
        // The program folder is tried before the installed share folder; the first one holding an
        // executable appletviewer wins.
        if (isProgram(folder + QLatin1Char('/') + executableName("appletviewer")))
            return QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath());
    }
    return {};
}

JdkLocation findJdk(const QString &programDir)
{
    JdkLocation jdk = detectJdk();
    // The bundled viewer stands in even when no javac was found.
    if (jdk.viewerDir.isEmpty())
        jdk.viewerDir = bundledViewerFolder(programDir);
    return jdk;
}

JdkLocation findJdk()
{
    return findJdk(QCoreApplication::applicationDirPath());
}

SettingsValues deliveredSettings()
{
    QFile file(QStringLiteral(":/settings/st.dat"));
    SettingsValues values;
    // A resource that cannot be opened leaves the default-constructed values; with a null target
    // nothing is applied while reading.
    if (file.open(QIODevice::ReadOnly))
        readSettingsText(QString::fromUtf8(file.readAll()), SettingsValues(), nullptr, &values);
    return values;
}

SettingsValues firstStartSettings(const JdkLocation &jdk)
{
    SettingsValues values = deliveredSettings();
    // Only a detected folder replaces the delivered one, and then its switch is set to 1.
    if (!jdk.javacDir.isEmpty()) {
        values.jset = 1;
        values.jdir = jdk.javacDir;
    }
    if (!jdk.viewerDir.isEmpty()) {
        values.vset = 1;
        values.vdir = jdk.viewerDir;
    }
    return values;
}

SettingsStore::SettingsStore(QString folder, MsgBox &msg) : m_folder(std::move(folder)), m_msg(msg)
{
}

void SettingsStore::tell(const QString &text)
{
    m_msg.show(text, MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
}

void SettingsStore::readsettings(SettingsTarget &target)
{
    // The JDK is searched at every read, since the fallback for damaged records also carries this
    // machine's JDK.
    const SettingsValues fallback = firstStartSettings(findJdk());
    SettingsValues read;
    QString path = filePath();
    // Taken only when this folder has no st.dat yet; filePath() still names this folder, so the
    // next write goes here.
    if (!QFile::exists(path) && !m_readFolder.isEmpty() &&
        QFile::exists(settingsFilePath(m_readFolder))) {
        // The program folder's file cannot be written; read it, write here from now on.
        path = settingsFilePath(m_readFolder);
        tell(QStringLiteral("設定ファイルのフォルダに書き込めないため、"
                            "これからの設定は次の場所に保存します。\n%1")
                 .arg(QDir::toNativeSeparators(filePath())));
    }
    QFile file(path);
    if (!file.exists()) {
        // First start: the delivered settings, with this machine's JDK, also on disk.
        // A folder that cannot be written is reported once, at the close.
        readSettingsText(writeSettingsText(fallback), fallback, &target, &read);
        QString ignored;
        if (QDir().mkpath(m_folder))
            writeFileChecked(path, encodeSettings(fallback), &ignored);
        return;
    }
    QString text;
    QList<int> badLines;
    QString problem;
    // An unopenable file leaves the text empty, so every record takes the fallback, and the open
    // error is reported instead of truncation.
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("設定ファイルを読めませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
    } else {
        text = decodeSettingsBytes(file.readAll(), &badLines);
    }
    const SettingsReadResult result = readSettingsText(text, fallback, &target, &read, badLines);
    if (problem.isEmpty() && result.damaged) {
        // A bad line above 0 names the line; 0 means the file ended before the record.
        problem = result.badLine > 0
                      ? QStringLiteral("設定ファイルの %2 行目を読めませんでした。\n%1")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(result.badLine)
                      : QStringLiteral("設定ファイルが途中で終わっています。\n%1")
                            .arg(QDir::toNativeSeparators(path));
    }
    if (problem.isEmpty())
        return;
    // Remembered so that the next write copies this file aside before replacing it; it may lie in
    // the read folder.
    m_damagedFile = path;
    tell(problem + QStringLiteral("\n読めなかった設定は最初の値にしました。"
                                  "元のファイルは st.dat.bad として残します。"));
}

bool SettingsStore::writesettings(const SettingsValues &values)
{
    const QString path = filePath();
    QString reason;
    QString problem;
    // Order matters: the folder must exist, then the damaged file must be kept, and only then is
    // st.dat replaced.
    if (!QDir().mkpath(m_folder)) {
        reason = QStringLiteral("フォルダを作成できません。");
    } else if (!keepDamagedFile(&reason)) {
        // Without its copy the damaged file is all that is left of the user's settings.
        problem = QStringLiteral("壊れた設定ファイルを st.dat.bad として残せなかったため、"
                                 "設定を保存しませんでした。元のファイルはそのままです。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(m_damagedFile), reason);
    } else if (writeFileChecked(path, encodeSettings(values), &reason)) {
        // Cleared so the next failure is reported again.
        m_failureTold = false;
        return true;
    }
    if (problem.isEmpty())
        problem = QStringLiteral("設定ファイルを保存できませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(path), reason);
    // Written at every change: a failure is said once, until a write succeeds again.
    if (!m_failureTold)
        tell(problem);
    // Set even when no message was shown, so repeated failures stay silent.
    m_failureTold = true;
    return false;
}

bool SettingsStore::keepDamagedFile(QString *reason)
{
    // Nothing to keep when no damaged file was read or it has since disappeared.
    if (m_damagedFile.isEmpty() || !QFile::exists(m_damagedFile))
        return true;
    // The copy goes beside this folder's st.dat even when the damaged file came from the read
    // folder.
    if (!copyFileChecked(m_damagedFile, filePath() + QStringLiteral(".bad"), reason))
        return false;
    // Cleared only after a successful copy, so a failed copy is retried at the next write and
    // blocks that write.
    m_damagedFile.clear();
    return true;
}

} // namespace ruko
