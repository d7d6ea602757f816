#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace rukoconsole {

// One line of a jav.bat script, read the way the Windows command interpreter
// reads the lines that the editor writes.
struct ScriptStep
{
    enum class Kind {
        Nothing,      // an empty line or a drive line such as "C:"
        ChangeFolder, // "cd X": argument is X (empty for a bare "cd")
        SetPath,      // "path X": argument is X (empty for a bare "path")
        Echo,         // "echo X": argument is the text X, printed as a line
        Run,          // anything else: the whole line names a program and its arguments
    };
    Kind kind = Kind::Nothing;
    QString line;     // the line as written, without its line end and CRs
    QString argument; // the folder for ChangeFolder and SetPath, the text for Echo

    friend bool operator==(const ScriptStep &, const ScriptStep &) = default;
};

// Splits a script into its steps. Lines end with CR LF; a lone LF also ends one.
// Every CR in a line is dropped, as the Windows interpreter does.
QList<ScriptStep> interpretScript(QStringView text);

struct ProgramCall
{
    QString program; // as returned by the locator
    QStringList arguments;
};

// Maps a candidate program name to the executable it names, or to an empty text.
using ProgramLocator = std::function<QString(const QString &name)>;

// The program of a Run line is the longest prefix, cut at a space, that the locator
// accepts; the rest, split at spaces, are its arguments. A line that starts with a
// double quote names its program up to the closing quote. Nothing when no prefix
// names a program.
std::optional<ProgramCall> resolveProgramLine(QStringView line, const ProgramLocator &locate);

// The first word of a Run line (or its quoted program), for messages about a program
// that is not there.
QString programWord(QStringView line);

// Whether a program (a path or a bare name) is the Java compiler: javac, or javac.exe.
bool isCompilerProgram(QStringView program);

// The file system's locator: a name holding a slash is a path (relative to the working
// folder); a bare name is looked for in the search folders. Only executable regular
// files count.
QString locateProgram(const QString &name, const QString &workingFolder,
                      const QStringList &searchFolders);

} // namespace rukoconsole
