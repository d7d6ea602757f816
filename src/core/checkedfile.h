#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace ruko {

// Replaces the file at `path` with `bytes` only when every byte has reached the
// disk: written, flushed, synced and checked before the commit. On failure the
// old file is untouched and `error` says why. Given permissions are set before
// any byte is written.
bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error,
                      QFileDevice::Permissions permissions = {});

// Copies a file through the same checks; false if the source cannot be read or
// the copy cannot be written whole.
bool copyFileChecked(const QString &from, const QString &to, QString *error);

} // namespace ruko
