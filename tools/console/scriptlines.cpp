/*
 * Turns a batch script's text into classified steps and a program line into a program and its
 * arguments. interpretScript cuts the text at LF, drops CRs and sorts each line by its leading
 * keyword into nothing, cd, path, echo or a program run. resolveProgramLine offers prefixes of a
 * Run line to a locator callback, longest first, so a program path holding blanks can still be
 * found. locateProgram is a file-system locator for it, and programWord and isCompilerProgram give
 * the name used in messages and spot javac.
 */
#include "scriptlines.h"

#include <QDir>
#include <QFileInfo>

namespace rukoconsole {

namespace {

bool isDriveLine(QStringView line)
{
    const QStringView t = line.trimmed();
    // Only one ASCII letter and a colon count, so a non-ASCII letter before a colon is a Run line.
    return t.size() == 2 && t[1] == u':' && t[0].isLetter() && t[0].unicode() < 128;
}

// "cd X" / "path X" in any case; a bare keyword gives an empty argument.
bool matchCommand(QStringView line, QStringView keyword, QString *argument)
{
    // The keyword must be followed by a space or by blanks only. "cdfoo" and "cd\tX" fail here and
    // become Run lines. Only the one space after the keyword is removed, so "cd  X " gives the
    // argument " X ".
    if (!line.startsWith(keyword, Qt::CaseInsensitive))
        return false;
    const QStringView rest = line.mid(keyword.size());
    if (rest.trimmed().isEmpty()) {
        argument->clear();
        return true;
    }
    if (rest.front() != u' ')
        return false;
    *argument = rest.mid(1).toString();
    return true;
}

QStringView skipLeadingBlanks(QStringView line)
{
    qsizetype i = 0;
    // Only spaces and tabs are skipped; step.line keeps its indentation.
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return line.mid(i);
}

} // namespace

QList<ScriptStep> interpretScript(QStringView text)
{
    QList<ScriptStep> steps;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        // next is taken before end is replaced. With "a\r\nb" the steps are "a" and "b". With
        // "a\n" there is one step, because start then equals the size and no empty step follows.
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        ScriptStep step;
        // The Windows interpreter drops every CR in a line, not only the one before LF.
        step.line = text.mid(start, end - start).toString();
        step.line.remove(u'\r');
        start = next;

        const QStringView body = skipLeadingBlanks(step.line);
        // A line of CRs alone is empty here, since the CRs were removed above.
        if (body.trimmed().isEmpty() || isDriveLine(body))
            step.kind = ScriptStep::Kind::Nothing;
        else if (matchCommand(body, u"cd", &step.argument))
            step.kind = ScriptStep::Kind::ChangeFolder;
        else if (matchCommand(body, u"path", &step.argument))
            step.kind = ScriptStep::Kind::SetPath;
        else if (matchCommand(body, u"echo", &step.argument))
            step.kind = ScriptStep::Kind::Echo;
        else
            step.kind = ScriptStep::Kind::Run;
        steps.append(step);
    }
    return steps;
}

namespace {

// A line that starts with a double quote names its program up to the closing quote
// (or the line's end), as the system writes a path that may hold blanks.
std::optional<std::pair<QStringView, QStringView>> quotedProgram(QStringView body)
{
    if (!body.startsWith(u'"'))
        return std::nullopt;
    const qsizetype close = body.indexOf(u'"', 1);
    // An unclosed quote makes the rest of the line the program, with no arguments.
    if (close < 0)
        return std::pair{body.mid(1), QStringView()};
    return std::pair{body.mid(1, close - 1), body.mid(close + 1)};
}

} // namespace

std::optional<ProgramCall> resolveProgramLine(QStringView line, const ProgramLocator &locate)
{
    const QStringView body = skipLeadingBlanks(line);
    if (const auto quoted = quotedProgram(body)) {
        // An empty pair of quotes gives nothing; it does not fall back to the prefix search.
        if (quoted->first.trimmed().isEmpty())
            return std::nullopt;
        const QString program = locate(quoted->first.toString());
        if (program.isEmpty())
            return std::nullopt;
        return ProgramCall{program, quoted->second.toString().split(u' ', Qt::SkipEmptyParts)};
    }
    // Longest first: the whole line, then every prefix that ends before a space.
    for (qsizetype cut = body.size(); cut > 0; cut = body.lastIndexOf(u' ', cut - 1)) {
        const QStringView candidate = body.left(cut);
        if (candidate.trimmed().isEmpty())
            break;
        const QString program = locate(candidate.toString());
        if (program.isEmpty())
            continue;
        ProgramCall call;
        call.program = program;
        // Arguments are split only at spaces, with no quoting, so a quoted argument is cut at its
        // blanks.
        call.arguments = body.mid(cut).toString().split(u' ', Qt::SkipEmptyParts);
        return call;
    }
    return std::nullopt;
}

QString programWord(QStringView line)
{
    const QStringView body = skipLeadingBlanks(line);
    if (const auto quoted = quotedProgram(body))
        return quoted->first.toString();
    const qsizetype space = body.indexOf(u' ');
    return (space < 0 ? body : body.left(space)).toString();
}

namespace {

bool isNamed(QStringView program, QStringView name)
{
    // Both separators are honoured. With neither, slash is -1 and the whole text is the file name.
    const qsizetype slash = qMax(program.lastIndexOf(u'/'), program.lastIndexOf(u'\\'));
    const QStringView file = program.mid(slash + 1);
    // The bare name is compared case-sensitively and the ".exe" form case-insensitively, so
    // "JAVAC.EXE" matches but "JAVAC" does not.
    return file == name ||
           file.compare(name.toString() + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isCompilerProgram(QStringView program)
{
    return isNamed(program, u"javac");
}

QString locateProgram(const QString &name, const QString &workingFolder,
                      const QStringList &searchFolders)
{
    auto executable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    };
    // Only a forward slash marks a path, which is resolved against the working folder and not
    // searched.
    if (name.contains(u'/'))
        return executable(QDir(workingFolder).absoluteFilePath(name));
    for (const QString &folder : searchFolders) {
        // A relative search folder is taken from the working folder: "bin" under "/w" looks for
        // "/w/bin/name".
        if (folder.isEmpty())
            continue;
        const QString found =
            executable(QDir(QDir(workingFolder).absoluteFilePath(folder)).filePath(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace rukoconsole
