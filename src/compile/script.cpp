#include "script.h"

#include "core/codec.h"
#include "core/numbers.h"

#include <QFileInfo>
#include <initializer_list>

namespace ruko {

namespace {

const QString kJavaSuffix = QStringLiteral(".java");
const QString kInterpreterCharacters = QStringLiteral("&|<>^%!");

QString inPathStyle(const QString &path, PathStyle style)
{
    if (!style.drive)
        return path;
    QString native = path;
    return native.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return kWindowsPaths;
#else
    return kUnixPaths;
#endif
}

std::optional<SplitPath> splitAtLastSeparator(QStringView path, QChar separator)
{
    const qsizetype at = path.lastIndexOf(separator);
    if (at < 0)
        return std::nullopt;
    return SplitPath{path.left(at).toString(), path.mid(at + 1).toString()};
}

QString rootedFolder(const QString &folder, PathStyle style)
{
    const bool bareDrive = style.drive && folder.size() == 2 && folder.at(1) == QLatin1Char(':');
    if (folder.isEmpty() || bareDrive)
        return folder + style.separator;
    return folder;
}

std::optional<QString> folderOfFile(QStringView path, PathStyle style)
{
    const std::optional<SplitPath> split = splitAtLastSeparator(path, style.separator);
    if (!split)
        return std::nullopt;
    return rootedFolder(split->sdir, style);
}

QString baseName(const QString &sname)
{
    return sname.left(qMax<qsizetype>(0, sname.size() - 4));
}

namespace {

QString toolInFolder(const QString &dir, const QString &tool, PathStyle style)
{
    QString program = dir + style.separator + tool;
    // The command interpreter would take "C:\Program" for the program.
    if (style.drive && dir.contains(QLatin1Char(' ')))
        program = QLatin1Char('"') + program + QLatin1Char('"');
    return program;
}

QStringList scriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                        const QString &lastLine, PathStyle style, const QString &javacEncoding)
{
    // Without drives the whole folder goes to the cd line.
    const QString drive = style.drive ? sdir.left(2) : QString();
    const QString folder = style.drive ? sdir.mid(2) : sdir;
    return {
        drive,
        QStringLiteral("cd ") + folder,
        QStringLiteral("path ") + jdir,
        QStringLiteral("javac ") +
            (javacEncoding.isEmpty() ? QString()
                                     : QStringLiteral("-encoding ") + javacEncoding + u' ') +
            sname,
        lastLine,
    };
}

// Shown by the console and by cmd.exe alike: it holds none of & | < > ^ % ! ( ).
const QString kPackageMessage =
    QStringLiteral("echo package の行があるプログラムは実行できません。"
                   "package の行を消してから、もう一度コンパイルしてください。");

} // namespace

QString viewerLine(const QString &vdir, const QString &sname, PathStyle style)
{
    return toolInFolder(vdir, QStringLiteral("appletviewer"), style) + QLatin1Char(' ') +
           baseName(sname) + QStringLiteral("html");
}

QStringList compileScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                               const QString &vdir, PathStyle style, const QString &javacEncoding)
{
    return scriptLines(sdir, sname, jdir, viewerLine(vdir, sname, style), style, javacEncoding);
}

QString javaLauncher(const QString &jdkHome, const QString &jdir, PathStyle style)
{
    if (jdkHome.isEmpty()) {
        const QString folder = rootedFolder(jdir, style);
        return folder + (folder.endsWith(style.separator) ? QString() : QString(style.separator)) +
               QStringLiteral("java");
    }
    return inPathStyle(jdkHome, style) + style.separator + QStringLiteral("bin") + style.separator +
           QStringLiteral("java");
}

QString programCommand(const QString &java, const ProgramKind &kind, PathStyle style)
{
    // javac puts a packaged class beside its source, where java cannot load it by
    // its full name.
    if (kind.package)
        return kPackageMessage;
    // Named in full, so that the class runs on the JDK that compiled it, whatever
    // java the path finds.
    return QLatin1Char('"') + inPathStyle(java, style) + QStringLiteral("\" ") + kind.mainClass;
}

int programLineNumber(const ProgramKind &kind)
{
    return kind.program && !kind.package ? 5 : 0;
}

QStringList programScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                               const QString &java, const ProgramKind &kind, PathStyle style,
                               const QString &javacEncoding)
{
    return scriptLines(sdir, sname, jdir, programCommand(java, kind, style), style, javacEncoding);
}

QStringList compileOnlyScriptLines(const QString &sdir, const QString &sname, const QString &jdir,
                                   PathStyle style, const QString &javacEncoding)
{
    return scriptLines(sdir, sname, jdir, QString(), style, javacEncoding).first(4);
}

QString appletPagePath(const QString &fpath)
{
    return fpath.left(qMax<qsizetype>(0, fpath.size() - 5)) + QStringLiteral(".html");
}

QString appletPageTag(const QString &sname, qint16 apw, qint16 aph)
{
    return QStringLiteral("<applet code=\"") + baseName(sname) + QStringLiteral("class\" width=") +
           signedNumberText(apw) + QStringLiteral(" height=") + signedNumberText(aph) +
           QLatin1Char('>');
}

QString appletPageLine(const QString &sname, qint16 apw, qint16 aph)
{
    return appletPageTag(sname, apw, aph) + QStringLiteral("</applet>");
}

QStringList appletPageLines(const QString &sname, qint16 apw, qint16 aph, const QStringList &params)
{
    if (params.isEmpty())
        return {appletPageLine(sname, apw, aph)};
    return QStringList{appletPageTag(sname, apw, aph)} + params +
           QStringList{QStringLiteral("</applet>")};
}

bool textFileBytes(const QStringList &lines, QByteArray *out)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return encodeStrict(text, TextEncoding::System, out);
}

bool holdsInterpreterCharacters(QStringView text)
{
    for (QChar c : text) {
        if (kInterpreterCharacters.contains(c))
            return true;
    }
    return false;
}

namespace {

// A line break in anything written into a script line would start a line of its own.
QString lineBreakRefusal(std::initializer_list<QString> paths, PathStyle style)
{
    for (const QString &path : paths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            return QStringLiteral("改行を含むパスは使えません。\n%1").arg(inPathStyle(path, style));
    }
    return {};
}

QString interpreterRefusal(std::initializer_list<QString> paths, PathStyle style)
{
    // Only the Windows command interpreter reads the script's lines as commands.
    if (!style.drive)
        return {};
    for (const QString &path : paths) {
        if (holdsInterpreterCharacters(path))
            return QStringLiteral("次の文字を含むパスは使えません: & | < > ^ % !\n%1")
                .arg(inPathStyle(path, style));
    }
    return {};
}

} // namespace

QString compileRefusal(const QString &fpath, const QString &jdir, const QString &vdir,
                       const QString &scriptPath, PathStyle style)
{
    // The script and the page cut ".java" off by count, so anything else would
    // name files that do not exist.
    const std::optional<SplitPath> split = splitAtLastSeparator(fpath, style.separator);
    const Qt::CaseSensitivity cs = style.drive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!split || split->sname.size() <= kJavaSuffix.size() ||
        !split->sname.endsWith(kJavaSuffix, cs))
        return QStringLiteral("コンパイルできるのは、名前が .java で終わるファイルだけです。\n%1")
            .arg(inPathStyle(fpath, style));
    if (QString refusal = lineBreakRefusal({fpath, jdir, vdir}, style); !refusal.isEmpty())
        return refusal;
    return interpreterRefusal({fpath, jdir, vdir, scriptPath}, style);
}

QString runRefusal(const QString &vdir, const QString &scriptPath, PathStyle style)
{
    if (QString refusal = lineBreakRefusal({vdir}, style); !refusal.isEmpty())
        return refusal;
    return interpreterRefusal({vdir, scriptPath}, style);
}

QString jdkPathRefusal(const QString &jdir, const QString &java, PathStyle style)
{
    // The program's line names java in double quotes: one more would end the name
    // early, and the console would find no program. The javac folder goes the same way.
    for (const QString &path : {jdir, java}) {
        if (path.contains(QLatin1Char('"')))
            return QStringLiteral("JDK のパスに \" があるため、コンパイルできません。"
                                  "\" のない場所にある JDK を選んでください。\n%1")
                .arg(inPathStyle(path, style));
    }
    return {};
}

ScriptCommand scriptCommand(const QString &scriptPath, const QString &consoleProgram,
                            const QString &interpreter, PathStyle style)
{
    // With /s the interpreter drops just the outermost pair of quotes and runs what is
    // inside them, so the path keeps its own whatever it holds. Without it, the quotes
    // around a path holding ( ) or @ are dropped, and the path is cut at its first space.
    if (style.drive)
        return {interpreter.isEmpty() ? QStringLiteral("cmd.exe") : interpreter,
                {QStringLiteral("/s"), QStringLiteral("/k"),
                 QStringLiteral("\"\"") + inPathStyle(scriptPath, style) + QStringLiteral("\"\"")}};
    return {consoleProgram, {scriptPath}};
}

QStringList consoleCandidates(const QString &programDir)
{
    return {programDir + QStringLiteral("/rukojava-console"),
            programDir + QStringLiteral("/../libexec/rukojava/rukojava-console")};
}

QString findConsoleProgram(const QString &programDir)
{
    const QStringList candidates = consoleCandidates(programDir);
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return candidates.first();
}

} // namespace ruko
