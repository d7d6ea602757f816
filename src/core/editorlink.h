#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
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
using ConsoleMessage = std::variant<Hello, GoTo>;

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
using EditorMessage = std::variant<Shown, Close>;

QByteArray helloLine(qint64 consoleId);
QByteArray goToLine(const QString &file, int line, int column);
QByteArray shownLine(bool shown);
QByteArray closeLine();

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
    QList<QByteArray> feed(QByteArrayView bytes);

private:
    QByteArray m_pending;
    bool m_skipping = false;
};

} // namespace ruko::editorlink
