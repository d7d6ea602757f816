#pragma once

#include "settingsfile.h"

#include <QString>

namespace ruko {

class MsgBox;

// The settings folder: `ruko` beside the program, or in the user's config folder
// where that one cannot be written. It holds st.dat and jav.bat.
QString defaultSettingsFolder();
QString programSettingsFolder();
QString settingsFilePath(const QString &folder);
QString scriptFilePath(const QString &folder);

struct JdkLocation
{
    QString javacDir;  // empty when no javac was found
    QString viewerDir; // empty when no appletviewer stands beside it
};

// JAVA_HOME/bin first, then javac on PATH, links followed to the real JDK folder.
// Without an appletviewer there, the viewer built with the program stands in.
JdkLocation findJdk();
JdkLocation findJdk(const QString &programDir);

// The folder of the viewer built with the program (beside it in a build, in
// lib/rukojava when installed), or empty when it holds no viewer.
QString bundledViewerFolder(const QString &programDir);

// The settings shipped with the program, and those of a first start on this machine.
SettingsValues deliveredSettings();
SettingsValues firstStartSettings(const JdkLocation &jdk);

// st.dat in one folder: the first start, damaged files and failed writes handled
// with one message each and nothing lost.
class SettingsStore
{
public:
    SettingsStore(QString folder, MsgBox &msg);

    QString filePath() const { return settingsFilePath(m_folder); }

    // Where settings were kept before, when that folder cannot be written: its
    // st.dat is read while this folder has none of its own.
    void setReadFolder(const QString &folder) { m_readFolder = folder; }

    void readsettings(SettingsTarget &target);
    // A failed write is told once, and again only after a write has succeeded.
    bool writesettings(const SettingsValues &values);

private:
    void tell(const QString &text);
    bool keepDamagedFile(QString *reason);

    QString m_folder;
    QString m_readFolder;
    MsgBox &m_msg;
    QString m_damagedFile; // read, found damaged, not yet copied aside
    bool m_failureTold = false;
};

} // namespace ruko
