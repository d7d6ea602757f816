#include "settingsstore.h"

#include "settingsfolder.h"

#include "core/codec.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

JdkLocation findJdk()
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
    const QFileInfo real(QFileInfo(javac).canonicalFilePath());
    JdkLocation jdk;
    jdk.javacDir = QDir::toNativeSeparators(real.absolutePath());
    if (isProgram(real.absolutePath() + QLatin1Char('/') + executableName("appletviewer")))
        jdk.viewerDir = jdk.javacDir;
    return jdk;
}

SettingsValues deliveredSettings()
{
    QFile file(QStringLiteral(":/settings/st.dat"));
    SettingsValues values;
    if (file.open(QIODevice::ReadOnly))
        readSettingsText(QString::fromUtf8(file.readAll()), SettingsValues(), nullptr, &values);
    return values;
}

SettingsValues firstStartSettings(const JdkLocation &jdk)
{
    SettingsValues values = deliveredSettings();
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
    const SettingsValues fallback = firstStartSettings(findJdk());
    SettingsValues read;
    const QString path = filePath();
    QFile file(path);
    if (!file.exists()) {
        // First start: the delivered settings, with this machine's JDK, also on disk.
        // A folder that cannot be written is reported once, at the close.
        readSettingsText(writeSettingsText(fallback), fallback, &target, &read);
        QDir().mkpath(m_folder);
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(encodeSettings(fallback));
            out.commit();
        }
        return;
    }
    QString text;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("設定ファイルを読めませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        TextEncoding encoding;
        if (!decodeGuessing(bytes, &text, &encoding))
            problem = QStringLiteral("設定ファイルの文字コードを判別できません。\n%1")
                          .arg(QDir::toNativeSeparators(path));
    }
    const SettingsReadResult result = readSettingsText(text, fallback, &target, &read);
    if (problem.isEmpty() && result.damaged) {
        problem = result.badLine > 0
                      ? QStringLiteral("設定ファイルの %2 行目を読めませんでした。\n%1")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(result.badLine)
                      : QStringLiteral("設定ファイルが途中で終わっています。\n%1")
                            .arg(QDir::toNativeSeparators(path));
    }
    if (problem.isEmpty())
        return;
    m_keepDamaged = true;
    tell(problem + QStringLiteral("\n読めなかった設定は最初の値にしました。"
                                  "元のファイルは st.dat.bad として残します。"));
}

bool SettingsStore::writesettings(const SettingsValues &values)
{
    const QString path = filePath();
    QString reason;
    if (!QDir().mkpath(m_folder)) {
        reason = QStringLiteral("フォルダを作成できません。");
    } else {
        if (m_keepDamaged && QFile::exists(path)) {
            const QString bad = path + QStringLiteral(".bad");
            QFile::remove(bad);
            if (QFile::copy(path, bad))
                m_keepDamaged = false;
        }
        QSaveFile out(path);
        const QByteArray bytes = encodeSettings(values);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
            return true;
        reason = out.errorString();
    }
    tell(QStringLiteral("設定ファイルを保存できませんでした。\n%1\n%2")
             .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

} // namespace ruko
