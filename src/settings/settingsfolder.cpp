/*
 * Picks the folder for the settings directory from where the program sits, testing writability by
 * briefly creating a probe file rather than by permission bits.
 */
#include "settingsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ruko {

namespace {

bool canCreateFileIn(const QString &folder)
{
    // Opening creates a uniquely named file in the folder; QTemporaryFile removes it again when
    // the probe is destroyed.
    QTemporaryFile probe(folder + QStringLiteral("/.probe-XXXXXX"));
    return probe.open();
}

} // namespace

QString chooseSettingsFolder(const QString &programDir, const QString &configDir)
{
    const QString inConfig = configDir + QStringLiteral("/ruko");
    if (QFileInfo(programDir + QStringLiteral("/../share/rukojava")).isDir())
        return inConfig;
    const QString beside = programDir + QStringLiteral("/ruko");
    const QFileInfo besideInfo(beside);
    // When the folder already exists it must be a directory that accepts a new file; otherwise the
    // program folder must accept one so the folder can be made later.
    const bool writable = besideInfo.exists() ? besideInfo.isDir() && canCreateFileIn(beside)
                                              : canCreateFileIn(programDir);
    return writable ? beside : inConfig;
}

} // namespace ruko
