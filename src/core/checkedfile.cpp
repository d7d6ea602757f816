/*
 * Writes a whole file through a QSaveFile, which fills a temporary file and puts it in place of
 * the target only on commit, so a failed write leaves the old file as it was. writeFileChecked
 * checks each step in turn (open, permissions, write, flush, fsync on Unix) and cancels the save
 * at the first failure. copyFileChecked reads the source whole and hands its bytes to
 * writeFileChecked.
 */
#include "checkedfile.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace ruko {

namespace {

// commit() alone can report success after its final flush failed for lack of
// space, leaving an empty file; so every step is checked first.
bool syncToDisk(QSaveFile &file, QString *error)
{
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    // A handle below zero skips the sync instead of failing the write.
    if (fd >= 0 && ::fsync(fd) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#else
    Q_UNUSED(file);
    Q_UNUSED(error);
#endif
    return true;
}

} // namespace

bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error,
                      QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (permissions && !file.setPermissions(permissions)) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush() &&
                         file.error() == QFileDevice::NoError && syncToDisk(file, error);
    if (!written) {
        // A message that syncToDisk left from errno is kept unless the file itself reports an
        // error, which then takes its place.
        if (error->isEmpty() || file.error() != QFileDevice::NoError)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit() || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool copyFileChecked(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        *error = source.errorString();
        return false;
    }
    return writeFileChecked(to, bytes, error);
}

} // namespace ruko
