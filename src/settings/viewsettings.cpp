/*
 * Keeps the view switches and the recent-file list in view.ini inside a settings folder, through
 * QSettings in INI format.
 */
#include "viewsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ruko {

QString viewSettingsFilePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("view.ini"));
}

ViewSettings readViewSettings(const QString &folder)
{
    ViewSettings v;
    const QString path = viewSettingsFilePath(folder);
    // A missing file yields the defaults without opening QSettings.
    if (!QFileInfo(path).isFile())
        return v;
    QSettings ini(path, QSettings::IniFormat);
    // A key that is absent keeps its default.
    v.colours = ini.value(QStringLiteral("view/colours"), v.colours).toBool();
    v.lineNumbers = ini.value(QStringLiteral("view/lineNumbers"), v.lineNumbers).toBool();
    v.fullWidthSpace = ini.value(QStringLiteral("view/fullWidthSpace"), v.fullWidthSpace).toBool();
    v.liveErrors = ini.value(QStringLiteral("view/liveErrors"), v.liveErrors).toBool();
    const QStringList stored = ini.value(QStringLiteral("recent/files")).toStringList();
    // Walking the stored list from its end puts each file in front in turn, restoring newest first
    // while dropping empties and repeats: stored [a, b, a] gives [a] then [b, a] then [a, b].
    for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        if (!it->isEmpty())
            v.recentFiles = withRecentFile(v.recentFiles, *it);
    }
    return v;
}

bool writeViewSettings(const QString &folder, const ViewSettings &v)
{
    QSettings ini(viewSettingsFilePath(folder), QSettings::IniFormat);
    ini.setValue(QStringLiteral("view/colours"), v.colours);
    ini.setValue(QStringLiteral("view/lineNumbers"), v.lineNumbers);
    ini.setValue(QStringLiteral("view/fullWidthSpace"), v.fullWidthSpace);
    ini.setValue(QStringLiteral("view/liveErrors"), v.liveErrors);
    ini.setValue(QStringLiteral("recent/files"), v.recentFiles);
    ini.sync();
    // The status after sync reports whether writing the file failed.
    return ini.status() == QSettings::NoError;
}

QStringList withRecentFile(const QStringList &files, const QString &path)
{
    QStringList out{path};
    for (const QString &f : files) {
        // The new path counts toward the cap: eight old files and a new path keep the path plus
        // the first seven.
        if (out.size() == kRecentFileCount)
            break;
        if (f != path)
            out.append(f);
    }
    return out;
}

} // namespace ruko
