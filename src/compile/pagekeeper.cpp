#include "pagekeeper.h"

#include "core/checkedfile.h"
#include "script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace ruko {

namespace {

// A link counts as taken even when it points nowhere: writing through it would
// put the copy wherever it points.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<QByteArray> readAll(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// The page an earlier compile of this source wrote, maybe at another applet size.
bool writtenByCompile(const QByteArray &bytes, const QString &sname)
{
    static const QRegularExpression sizes(
        QStringLiteral(" width=( \\d{1,5}|-\\d{1,5}) height=( \\d{1,5}|-\\d{1,5})></applet>\r\n$"));
    const QRegularExpressionMatch m = sizes.match(QString::fromLatin1(bytes));
    if (!m.hasMatch())
        return false;
    const int width = m.captured(1).trimmed().toInt();
    const int height = m.captured(2).trimmed().toInt();
    QByteArray page;
    // Rebuilt byte for byte, so that only the exact form counts.
    return textFileBytes({appletPageLine(sname, qint16(width), qint16(height))}, &page) &&
           page == bytes;
}

KeptPage failed(const QString &path, const QString &reason)
{
    return {false, QString(), QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason};
}

} // namespace

KeptPage keepReplacedPage(const QString &pagePath, const QByteArray &page, const QString &sname)
{
    // Only a regular file holds a page; a folder in the way makes writing the page fail
    // with its own message, and reading a pipe would wait for ever.
    if (!QFileInfo(pagePath).isFile())
        return {};
    QString reason;
    const std::optional<QByteArray> old = readAll(pagePath, &reason);
    if (!old)
        return failed(pagePath, reason);
    if (*old == page || writtenByCompile(*old, sname))
        return {};
    for (int n = 1;; ++n) {
        const QString copy =
            pagePath + QStringLiteral(".bak") + (n > 1 ? QString::number(n) : QString());
        if (taken(copy)) {
            // A link, or the page itself under another name, is no copy: the page is
            // about to be replaced through it.
            const QFileInfo info(copy);
            QString ignored;
            if (!info.isSymLink() && info.isFile() &&
                info.canonicalFilePath() != QFileInfo(pagePath).canonicalFilePath() &&
                readAll(copy, &ignored) == old)
                return {true, copy, QString()};
            continue;
        }
        if (!writeFileChecked(copy, *old, &reason))
            return failed(copy, reason);
        return {true, copy, QString()};
    }
}

} // namespace ruko
