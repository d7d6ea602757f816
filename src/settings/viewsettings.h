#pragma once

#include <QString>
#include <QStringList>

namespace ruko {

// What the editor keeps beside st.dat, in a file of its own so that st.dat stays as
// it always was: the view switches and the files used last.
struct ViewSettings
{
    bool colours = true;
    bool lineNumbers = true;
    bool fullWidthSpace = true;
    bool liveErrors = true;  // javac's errors shown as the text is typed
    QStringList recentFiles; // newest first
};

constexpr int kRecentFileCount = 8;

// The file beside st.dat in a settings folder.
QString viewSettingsFilePath(const QString &folder);

// Missing or unreadable: the defaults.
ViewSettings readViewSettings(const QString &folder);
// False when the file could not be written.
bool writeViewSettings(const QString &folder, const ViewSettings &settings);

// The list with `path` in front, once, and no more than eight entries.
QStringList withRecentFile(const QStringList &files, const QString &path);

} // namespace ruko
