#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace rukoconsole {

// How the paths in a compiler's output are written: "/a/b" or "C:\a\b".
enum class PathStyle { Unix, Windows };
PathStyle nativePathStyle();

// One error or warning that javac reports at a place in a source file, or a line
// of a stack trace that names a place in one.
struct Diagnostic
{
    // In the order the keyboard visits them.
    enum class Kind { Error, Warning, StackFrame };
    Kind kind = Kind::Error;
    QString file;         // absolute, in the output's path style
    int line = 1;         // 1-based
    int column = 1;       // 1-based, in characters, a TAB counting one
    qsizetype start = 0;  // the diagnostic's first line in the output: its offset
    qsizetype length = 0; // and its length, without the line end

    friend bool operator==(const Diagnostic &, const Diagnostic &) = default;
};

// The diagnostics in the output of one javac run. A line "<file>.java:<line>: ..."
// starts one; javac echoes the source line under it and then a line that holds
// a "^" under the reported character, copying the source line's TABs, so the
// caret's index in that line is the column. Relative files are taken from
// `workingFolder`, the folder javac ran in.
// A warning or note is a Warning; anything else javac reports at a place is an Error.
QList<Diagnostic> parseDiagnostics(QStringView output, const QString &workingFolder,
                                   PathStyle style);

// javac's warnings and notes that name no place ("Note: ...", "warning: ..."):
// the offset and length of each such line, without its line end.
QList<std::pair<qsizetype, qsizetype>> remarkLines(QStringView output);

// Whether javac's output says that the Applet API is missing from the JDK.
bool lacksAppletApi(QStringView output);

// The frames "at <class>.<method>(<File>.java:<line>)" of stack traces in a program's
// output whose file lies in `workingFolder`, as `fileExists` tells. Column 1; each
// spans its line from "at" on. Frames of the JDK's own classes name no such file.
QList<Diagnostic> parseStackTrace(QStringView output, const QString &workingFolder, PathStyle style,
                                  const std::function<bool(const QString &)> &fileExists);

} // namespace rukoconsole
