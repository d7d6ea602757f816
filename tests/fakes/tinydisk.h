#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace ruko::test {

// A 64 KB tmpfs under a test folder, for writes that meet a full disk. Mounting
// needs root; where it is refused, mounted() is false.
class TinyDisk
{
public:
    explicit TinyDisk(const QString &parent) : m_root(parent + QStringLiteral("/tinydisk"))
    {
#ifdef Q_OS_LINUX
        QDir().mkpath(m_root);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(m_root).constData(), "tmpfs", 0, "size=64k") == 0;
#endif
    }
    ~TinyDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_root).constData(), MNT_DETACH);
#endif
    }
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    QString path(const QString &name) const
    {
        return m_root + QLatin1Char('/') + name;
    }

    // Takes every free byte, so that the next write fails for lack of space.
    void fill()
    {
        QFile filler(path(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
    }

private:
    QString m_root;
    bool m_mounted = false;
};

} // namespace ruko::test
