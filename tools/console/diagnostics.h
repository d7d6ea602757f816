#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace rukoconsole {

// How the paths in a compiler's output are written: "/a/b" or "C:\a\b".
enum class PathStyle { Unix, Windows };
PathStyle nativePathStyle();

// One error or warning that javac reports at a place in a source file.
struct Diagnostic
{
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
QList<Diagnostic> parseDiagnostics(QStringView output, const QString &workingFolder,
                                   PathStyle style);

} // namespace rukoconsole
