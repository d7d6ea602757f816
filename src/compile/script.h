#pragma once

#include "programkind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace ruko {

// How paths look where the script runs: Windows has a backslash and a drive
// ("C:") in front of every folder; elsewhere the separator is '/' and there is
// no drive.
struct PathStyle
{
    QChar separator;
    bool drive;
};
inline constexpr PathStyle kWindowsPaths{u'\\', true};
inline constexpr PathStyle kUnixPaths{u'/', false};
PathStyle nativePathStyle();

struct SplitPath
{
    QString sdir;  // up to the last separator, without it
    QString sname; // after it
};
// nullopt when the path holds no separator.
std::optional<SplitPath> splitAtLastSeparator(QStringView path, QChar separator);

// The folder of a chosen file, whatever the file's name; a file in the root
// keeps the separator so that the folder is not empty.
std::optional<QString> folderOfFile(QStringView path, PathStyle style);

// sname less its last 4 characters: "Hello." for Hello.java.
QString baseName(const QString &sname);

// The five lines of jav.bat written by a compile. A javacEncoding goes on the javac
// line itself (for a javac that does not read JDK_JAVAC_OPTIONS).
QStringList compileScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                               const QString &vdir, PathStyle style,
                               const QString &javacEncoding = {});
// Line 5 alone: the whole script of a run. On Windows the program is quoted when
// vdir holds a space.
QString viewerLine(const QString &vdir, const QString &sname, PathStyle style);

// The launcher of the JDK whose javac compiles: bin/java in the JDK's folder, or java
// beside javac when no JDK folder is known.
QString javaLauncher(const QString &jdkHome, const QString &jdir, PathStyle style);

// A program's lines 1 to 4 as for an applet, then, in place of the viewer line, the
// line that runs its main class: `"<java>" <class>`, the launcher by its full path in
// double quotes. A class in a package cannot be started from the source folder: for
// it that line says why instead.
QStringList programScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                               const QString &java, const ProgramKind &kind, PathStyle style,
                               const QString &javacEncoding = {});
// The program's line: line 5 of a compile, and the whole script of a run.
QString programCommand(const QString &java, const ProgramKind &kind, PathStyle style);
// The number of the script line that runs the program in a compile's script, or 0.
int programLineNumber(const ProgramKind &kind);

// A class that is neither a program nor an applet: lines 1 to 4, nothing to start.
QStringList compileOnlyScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                                   PathStyle style, const QString &javacEncoding = {});

// The applet page: fpath less ".java", then ".html", and its one line.
QString appletPagePath(const QString &fpath);
QString appletPageLine(const QString &sname, qint16 apw, qint16 aph);
// The line's opening tag alone.
QString appletPageTag(const QString &sname, qint16 apw, qint16 aph);
// The page with <param> tags: the tag, one param a line, then "</applet>"; without
// params the one line.
QStringList appletPageLines(const QString &sname, qint16 apw, qint16 aph,
                            const QStringList &params);

// Every line followed by CR LF, in the system code page; false when a
// character cannot be written in it.
bool textFileBytes(const QStringList &lines, QByteArray *out);

// A folder as something to start in or to put a program name after: a root
// folder ("C:" alone, or nothing before the first '/') gets its separator.
QString rootedFolder(const QString &folder, PathStyle style);

// Characters that the Windows command interpreter reads as its own in a script line.
bool holdsInterpreterCharacters(QStringView text);

// Why a compile cannot write its files, or empty when it can. The checks that
// guard the character cuts and the script lines.
QString compileRefusal(const QString &fpath, const QString &jdir, const QString &vdir,
                       const QString &scriptPath, PathStyle style);
QString runRefusal(const QString &vdir, const QString &scriptPath, PathStyle style);
// Why the JDK cannot go into the script (a double quote in the javac folder or in
// the launcher's path), or empty when it can.
QString jdkPathRefusal(const QString &jdir, const QString &java, PathStyle style);

// What starts a script: the command interpreter on Windows, our console elsewhere.
// The interpreter reads its command line itself: its arguments are written as they are.
struct ScriptCommand
{
    QString program;
    QStringList arguments;
};
ScriptCommand scriptCommand(const QString &scriptPath, const QString &consoleProgram,
                            const QString &interpreter, PathStyle style);

// The console that runs jav.bat where no command interpreter reads it: beside
// the program in a build, in libexec when installed.
QStringList consoleCandidates(const QString &programDir);
QString findConsoleProgram(const QString &programDir);

} // namespace ruko
