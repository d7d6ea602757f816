#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The line protocol between the editor and the console it starts. Each message
// is one line of JSON ending in LF. The editor listens; each console connects,
// greets with its id, and then asks the editor to show diagnostics.
namespace ruko::editorlink {

// Set by the editor in the console's environment.
inline constexpr char kServerVariable[] = "RUKOJAVA_EDITOR_LINK";
inline constexpr char kConsoleIdVariable[] = "RUKOJAVA_CONSOLE_ID";

// A longer line is dropped whole.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;
// The editor's answer to a compile carries javac's whole output: its lines may be
// this long.
inline constexpr qsizetype kMaxAnswerBytes = 8 * 1024 * 1024;
// Line and column are clamped to 1..kMaxPlace; the editor clamps them again to
// its text.
inline constexpr int kMaxPlace = 0x7fffffff;

// Console to editor.
struct Hello
{
    qint64 consoleId = 0;
    friend bool operator==(const Hello &, const Hello &) = default;
};
struct GoTo
{
    QString file;   // absolute
    int line = 1;   // 1-based
    int column = 1; // 1-based, in characters, a TAB counting one
    friend bool operator==(const GoTo &, const GoTo &) = default;
};
// javac's line of a script, for the editor's warm compiler: the program the line
// names, the folder it runs in, its arguments and what javac would read from its
// environment (the class path, JDK_JAVAC_OPTIONS, the locale).
struct Compile
{
    qint64 id = 0;
    QString javac;  // absolute
    QString folder; // absolute
    QStringList arguments;
    QMap<QString, QString> environment;
    friend bool operator==(const Compile &, const Compile &) = default;
};
// A spare console, started ahead and hidden, greets with its spare id and waits for
// a Start. Once it has taken one it greets again, as that console, with a Hello.
struct Spare
{
    qint64 spareId = 0;
    friend bool operator==(const Spare &, const Spare &) = default;
};
using ConsoleMessage = std::variant<Hello, GoTo, Compile, Spare>;

// Editor to console.
struct Shown
{
    bool shown = false; // false: the file is not the editor's document
    friend bool operator==(const Shown &, const Shown &) = default;
};
struct Close
{
    friend bool operator==(const Close &, const Close &) = default;
};
// What javac printed and its exit status; no status: the console runs javac itself.
struct Compiled
{
    qint64 id = 0;
    std::optional<int> status;
    QByteArray output;
    friend bool operator==(const Compiled &, const Compiled &) = default;
};
// Hands a spare console the start that a new console would get: it becomes the
// console `consoleId`, run with these arguments in that folder, with the variables
// that the editor sets on top of its own environment.
struct Start
{
    qint64 consoleId = 0;
    QStringList arguments;
    QString folder; // absolute
    QMap<QString, QString> environment;
    friend bool operator==(const Start &, const Start &) = default;
};
using EditorMessage = std::variant<Shown, Close, Compiled, Start>;

QByteArray helloLine(qint64 consoleId);
QByteArray goToLine(const QString &file, int line, int column);
QByteArray shownLine(bool shown);
QByteArray closeLine();
QByteArray compileLine(const Compile &compile);
QByteArray compiledLine(const Compiled &compiled);
QByteArray spareLine(qint64 spareId);
QByteArray startLine(const Start &start);

// One line without its LF; nullopt for anything that is not a well-formed
// message: malformed JSON, a relative path, a place that is not a number, an
// over-long line.
std::optional<ConsoleMessage> readConsoleMessage(QByteArrayView line);
std::optional<EditorMessage> readEditorMessage(QByteArrayView line);

// Cuts a byte stream into lines without ever holding more than one line's
// limit: the rest of an over-long line is skipped up to its LF.
class LineSplitter
{
public:
    LineSplitter() = default;
    explicit LineSplitter(qsizetype maxLineBytes) : m_max(maxLineBytes) {}
    QList<QByteArray> feed(QByteArrayView bytes);

private:
    QByteArray m_pending;
    bool m_skipping = false;
    qsizetype m_max = kMaxLineBytes;
};

} // namespace ruko::editorlink
