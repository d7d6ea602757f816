/*
 * Builds and parses the one-line JSON messages that pass between the editor and its consoles. Each
 * builder turns a message struct into one compact JSON object followed by LF, through lineOf. Each
 * reader parses a line with objectOf, picks the message by the keys it carries, and checks every
 * field through idOf, placeOf, argumentsOf, variablesOf and absolute; any deviation gives nullopt.
 * LineSplitter cuts the incoming byte stream into the lines those readers take. Ids travel as JSON
 * doubles, so only whole numbers from 0 to 2^53 pass.
 */
#include "editorlink.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace ruko::editorlink {

namespace {

QByteArray lineOf(const QJsonObject &object)
{
    // Compact JSON has no whitespace and escapes newlines inside strings, so the appended LF is
    // the only one in the line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> objectOf(QByteArrayView line, qsizetype limit = kMaxLineBytes)
{
    // The length is checked before parsing, so an over-long line is never parsed. Console messages
    // use kMaxLineBytes and editor messages use kMaxAnswerBytes.
    if (line.size() > limit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    // A top-level array or scalar is rejected just as a parse error is.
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
    // Out-of-range places are clamped, not rejected: 0 or -5 becomes 1, 3e9 becomes kMaxPlace, and
    // 12.7 truncates to 12.
    if (number < 1)
        return 1;
    if (number > kMaxPlace)
        return kMaxPlace;
    return int(number);
}

// A whole number that a double holds exactly, as an id.
std::optional<qint64> idOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9007199254740992 is 2^53, above which a double can no longer hold every integer. Fractions
    // such as 3.5 and negatives are rejected as well.
    if (number != std::floor(number) || number < 0 || number > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

bool absolute(const QString &path)
{
    // A NUL anywhere is rejected, because the system would cut the path at it.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && !path.contains(QChar(0));
}

// Names and values of environment variables, as the system takes them.
std::optional<QMap<QString, QString>> variablesOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> result;
    const QJsonObject variables = value.toObject();
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        // One bad entry rejects the whole object. An empty key or a key containing '=' could not
        // be written as NAME=VALUE.
        if (!it.value().isString() || it.key().isEmpty() || it.key().contains(u'=') ||
            it.key().contains(QChar(0)) || it.value().toString().contains(QChar(0)))
            return std::nullopt;
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

std::optional<QStringList> argumentsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue argument : value.toArray()) {
        // One non-string element rejects the whole list; an empty array gives an empty list.
        if (!argument.isString() || argument.toString().contains(QChar(0)))
            return std::nullopt;
        result.append(argument.toString());
    }
    return result;
}

QJsonObject objectOfVariables(const QMap<QString, QString> &variables)
{
    QJsonObject object;
    for (auto it = variables.begin(); it != variables.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

std::optional<Start> startOf(const QJsonObject &object)
{
    const std::optional<qint64> id = idOf(object.value(QStringLiteral("start")));
    const QJsonValue folder = object.value(QStringLiteral("folder"));
    const auto arguments = argumentsOf(object.value(QStringLiteral("arguments")));
    const auto environment = variablesOf(object.value(QStringLiteral("environment")));
    // Exactly four keys are required. A missing key reads as an undefined value and fails its type
    // check, and an extra key fails the size check.
    if (object.size() != 4 || !id || !folder.isString() || !arguments || !environment)
        return std::nullopt;
    // Aggregate order follows the struct (consoleId, arguments, folder, environment), not the
    // order of the keys.
    Start start{*id, *arguments, folder.toString(), *environment};
    if (!absolute(start.folder))
        return std::nullopt;
    return start;
}

std::optional<Compile> compileOf(const QJsonObject &object)
{
    const std::optional<qint64> id = idOf(object.value(QStringLiteral("compile")));
    const QJsonValue javac = object.value(QStringLiteral("javac"));
    const QJsonValue folder = object.value(QStringLiteral("folder"));
    const QJsonValue arguments = object.value(QStringLiteral("arguments"));
    const QJsonValue environment = object.value(QStringLiteral("environment"));
    // The shapes are checked first, so the list and map are converted only for an object that can
    // pass; five keys are required.
    if (object.size() != 5 || !id || !javac.isString() || !folder.isString() ||
        !arguments.isArray() || !environment.isObject())
        return std::nullopt;
    const auto argumentList = argumentsOf(arguments);
    const auto variables = variablesOf(environment);
    if (!argumentList || !variables)
        return std::nullopt;
    // Struct order is id, javac, folder, arguments, environment.
    Compile compile{*id, javac.toString(), folder.toString(), *argumentList, *variables};
    if (!absolute(compile.javac) || !absolute(compile.folder))
        return std::nullopt;
    return compile;
}

std::optional<Compiled> compiledOf(const QJsonObject &object)
{
    const std::optional<qint64> id = idOf(object.value(QStringLiteral("compiled")));
    if (!id)
        return std::nullopt;
    // A lone "compiled" key carries no status, which means the console runs javac itself.
    if (object.size() == 1)
        return Compiled{*id, std::nullopt, {}};
    const QJsonValue status = object.value(QStringLiteral("status"));
    const QJsonValue output = object.value(QStringLiteral("output"));
    // The status must be a whole number within -255..255: 1 passes, while 1.5 or 300 is rejected.
    if (object.size() != 3 || !status.isDouble() || !output.isString() ||
        status.toDouble() != std::floor(status.toDouble()) || std::abs(status.toDouble()) > 255)
        return std::nullopt;
    // The output is base64 so that javac's raw bytes, whatever their encoding, fit in a JSON
    // string. Any malformed base64 rejects the message instead of decoding part of it.
    const auto bytes = QByteArray::fromBase64Encoding(output.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return Compiled{*id, int(status.toDouble()), *bytes};
}

} // namespace

QByteArray helloLine(qint64 consoleId)
{
    // The id goes out as a double, within the range idOf accepts on the other side.
    return lineOf({{QStringLiteral("hello"), double(consoleId)}});
}

QByteArray goToLine(const QString &file, int line, int column)
{
    // Nothing is clamped here; the reader clamps line and column through placeOf.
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

QByteArray spareLine(qint64 spareId)
{
    return lineOf({{QStringLiteral("spare"), double(spareId)}});
}

QByteArray startLine(const Start &start)
{
    return lineOf({{QStringLiteral("start"), double(start.consoleId)},
                   {QStringLiteral("arguments"), QJsonArray::fromStringList(start.arguments)},
                   {QStringLiteral("folder"), start.folder},
                   {QStringLiteral("environment"), objectOfVariables(start.environment)}});
}

QByteArray compileLine(const Compile &compile)
{
    const QJsonObject environment = objectOfVariables(compile.environment);
    return lineOf({{QStringLiteral("compile"), double(compile.id)},
                   {QStringLiteral("javac"), compile.javac},
                   {QStringLiteral("folder"), compile.folder},
                   {QStringLiteral("arguments"), QJsonArray::fromStringList(compile.arguments)},
                   {QStringLiteral("environment"), environment}});
}

QByteArray compiledLine(const Compiled &compiled)
{
    // With no status this writes the one-key form that compiledOf reads back as a missing status.
    if (!compiled.status)
        return lineOf({{QStringLiteral("compiled"), double(compiled.id)}});
    return lineOf({{QStringLiteral("compiled"), double(compiled.id)},
                   {QStringLiteral("status"), *compiled.status},
                   {QStringLiteral("output"), QString::fromLatin1(compiled.output.toBase64())}});
}

// Messages are matched in this order. Any object with "compile" must parse as a Compile. Otherwise
// a one-key "spare" or "hello" is tried, and everything else must be a GoTo.
std::optional<ConsoleMessage> readConsoleMessage(QByteArrayView line)
{
    const std::optional<QJsonObject> object = objectOf(line);
    if (!object)
        return std::nullopt;
    if (object->contains(QStringLiteral("compile"))) {
        if (auto compile = compileOf(*object))
            return *compile;
        return std::nullopt;
    }
    if (object->size() == 1 && object->contains(QStringLiteral("spare"))) {
        const std::optional<qint64> id = idOf(object->value(QStringLiteral("spare")));
        // A spare id of 0 is rejected, while Hello below accepts 0.
        if (!id || *id == 0)
            return std::nullopt;
        return Spare{*id};
    }
    if (object->size() == 1 && object->contains(QStringLiteral("hello"))) {
        const QJsonValue id = object->value(QStringLiteral("hello"));
        // This is the same rule as idOf: a whole number from 0 to 2^53.
        if (!id.isDouble() || id.toDouble() != std::floor(id.toDouble()) || id.toDouble() < 0 ||
            id.toDouble() > 9007199254740992.0)
            return std::nullopt;
        return Hello{qint64(id.toDouble())};
    }
    const QJsonValue file = object->value(QStringLiteral("file"));
    // GoTo needs exactly three keys. A missing line or column key reads as undefined and fails
    // placeOf.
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

// The larger limit is used because a Compiled answer carries javac's whole output.
std::optional<EditorMessage> readEditorMessage(QByteArrayView line)
{
    const std::optional<QJsonObject> object = objectOf(line, kMaxAnswerBytes);
    if (!object)
        return std::nullopt;
    if (object->contains(QStringLiteral("compiled"))) {
        if (auto compiled = compiledOf(*object))
            return *compiled;
        return std::nullopt;
    }
    if (object->contains(QStringLiteral("start"))) {
        if (auto start = startOf(*object))
            return *start;
        return std::nullopt;
    }
    if (object->size() != 1)
        return std::nullopt;
    if (const QJsonValue shown = object->value(QStringLiteral("shown")); shown.isBool())
        return Shown{shown.toBool()};
    // Only a literal true counts, so {"close":false} is rejected.
    if (object->value(QStringLiteral("close")) == QJsonValue(true))
        return Close{};
    return std::nullopt;
}

// A partial line waits in m_pending across calls. Once pending plus the new piece would exceed
// m_max, pending is dropped and m_skipping stays set until the next LF, so nothing of that line is
// returned. Example with m_max 4: feeding "abc" leaves "abc" pending; feeding "de\nf" gives 5 > 4,
// so the line is dropped, the LF ends the skip, nothing is returned, and "f" waits. A line exactly
// m_max long is kept, an empty line comes out as an empty array, and a CR before the LF stays in
// the line.
QList<QByteArray> LineSplitter::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (!m_skipping) {
            if (m_pending.size() + piece.size() > m_max) {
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
