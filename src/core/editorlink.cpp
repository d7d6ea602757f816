#include "editorlink.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace ruko::editorlink {

namespace {

QByteArray lineOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> objectOf(QByteArrayView line)
{
    if (line.size() > kMaxLineBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<int> placeOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    if (number < 1)
        return 1;
    if (number > kMaxPlace)
        return kMaxPlace;
    return int(number);
}

} // namespace

QByteArray helloLine(qint64 consoleId)
{
    return lineOf({{QStringLiteral("hello"), double(consoleId)}});
}

QByteArray goToLine(const QString &file, int line, int column)
{
    return lineOf({{QStringLiteral("file"), file},
                   {QStringLiteral("line"), line},
                   {QStringLiteral("column"), column}});
}

QByteArray shownLine(bool shown)
{
    return lineOf({{QStringLiteral("shown"), shown}});
}

QByteArray closeLine()
{
    return lineOf({{QStringLiteral("close"), true}});
}

std::optional<ConsoleMessage> readConsoleMessage(QByteArrayView line)
{
    const std::optional<QJsonObject> object = objectOf(line);
    if (!object)
        return std::nullopt;
    if (object->size() == 1 && object->contains(QStringLiteral("hello"))) {
        const QJsonValue id = object->value(QStringLiteral("hello"));
        if (!id.isDouble() || id.toDouble() != std::floor(id.toDouble()) || id.toDouble() < 0 ||
            id.toDouble() > 9007199254740992.0)
            return std::nullopt;
        return Hello{qint64(id.toDouble())};
    }
    const QJsonValue file = object->value(QStringLiteral("file"));
    if (object->size() != 3 || !file.isString())
        return std::nullopt;
    const QString path = file.toString();
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    const std::optional<int> lineNumber = placeOf(object->value(QStringLiteral("line")));
    const std::optional<int> column = placeOf(object->value(QStringLiteral("column")));
    if (!lineNumber || !column)
        return std::nullopt;
    return GoTo{path, *lineNumber, *column};
}

std::optional<EditorMessage> readEditorMessage(QByteArrayView line)
{
    const std::optional<QJsonObject> object = objectOf(line);
    if (!object || object->size() != 1)
        return std::nullopt;
    if (const QJsonValue shown = object->value(QStringLiteral("shown")); shown.isBool())
        return Shown{shown.toBool()};
    if (object->value(QStringLiteral("close")) == QJsonValue(true))
        return Close{};
    return std::nullopt;
}

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (!m_skipping) {
            if (m_pending.size() + piece.size() > kMaxLineBytes) {
                m_pending.clear();
                m_skipping = true;
            } else {
                m_pending += piece;
            }
        }
        if (end < 0)
            break;
        if (!m_skipping)
            lines.append(m_pending);
        m_pending.clear();
        m_skipping = false;
        bytes = bytes.sliced(end + 1);
    }
    return lines;
}

} // namespace ruko::editorlink
