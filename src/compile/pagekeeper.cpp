#include "pagekeeper.h"

#include "core/checkedfile.h"
#include "core/codec.h"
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

bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// Past the '>' that ends the tag opening at `from`; a quoted attribute value may hold
// one. -1 when the tag does not end.
qsizetype pastTag(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            return i + 1;
        if (c != QLatin1Char('='))
            continue;
        qsizetype q = i + 1;
        while (q < text.size() && isHtmlSpace(text.at(q)))
            ++q;
        if (q < text.size() &&
            (text.at(q) == QLatin1Char('"') || text.at(q) == QLatin1Char('\''))) {
            const qsizetype close = text.indexOf(text.at(q), q + 1);
            if (close < 0)
                return -1;
            i = close;
        }
    }
    return -1;
}

// The page an earlier compile of this source wrote, maybe at another applet size.
bool writtenByCompile(const QByteArray &bytes, const QString &sname)
{
    return paramsOfCompilePage(bytes, sname).has_value();
}

KeptPage failed(const QString &path, const QString &reason)
{
    return {false, QString(), QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason};
}

} // namespace

std::optional<QStringList> paramsOfCompilePage(const QByteArray &page, const QString &sname)
{
    QString text;
    if (!page.endsWith("\r\n") || !decodeStrict(page, TextEncoding::System, &text))
        return std::nullopt;
    // The tag is rebuilt from its sizes, so that only compile's exact form counts.
    const QString start =
        QStringLiteral("<applet code=\"") + baseName(sname) + QStringLiteral("class\" width=");
    static const QRegularExpression sizes(
        QStringLiteral("( \\d{1,5}|-\\d{1,5}) height=( \\d{1,5}|-\\d{1,5})>"));
    if (!text.startsWith(start))
        return std::nullopt;
    const QRegularExpressionMatch m =
        sizes.match(text, start.size(), QRegularExpression::NormalMatch,
                    QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return std::nullopt;
    const QString tag = appletPageTag(sname, qint16(m.captured(1).trimmed().toInt()),
                                      qint16(m.captured(2).trimmed().toInt()));
    if (!text.startsWith(tag))
        return std::nullopt;

    QStringList params;
    bool closed = false;
    for (qsizetype i = tag.size(); i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        if (isHtmlSpace(text.at(i))) {
            ++i;
        } else if (closed) {
            return std::nullopt;
        } else if (rest.startsWith(u"</applet>", Qt::CaseInsensitive)) {
            closed = true;
            i += 9;
        } else if (rest.startsWith(u"<param", Qt::CaseInsensitive) &&
                   (rest.size() == 6 || isHtmlSpace(rest.at(6)) || rest.at(6) == u'>' ||
                    rest.at(6) == u'/')) {
            const qsizetype end = pastTag(text, i + 6);
            if (end < 0)
                return std::nullopt;
            params.append(text.mid(i, end - i));
            i = end;
        } else {
            return std::nullopt;
        }
    }
    return params;
}

QStringList compilePageLines(const QString &pagePath, const QString &sname, qint16 apw, qint16 aph)
{
    QStringList params;
    QString ignored;
    // Only a regular file holds a page: reading a pipe would wait for ever.
    if (QFileInfo(pagePath).isFile()) {
        if (const std::optional<QByteArray> old = readAll(pagePath, &ignored))
            params = paramsOfCompilePage(*old, sname).value_or(QStringList());
    }
    return appletPageLines(sname, apw, aph, params);
}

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
