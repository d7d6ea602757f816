#include "diagnostics.h"

#include <limits>
#include <optional>

namespace rukoconsole {

namespace {

struct Line
{
    qsizetype start;
    QStringView text; // without its line end
};

QList<Line> splitLines(QStringView output)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < output.size()) {
        qsizetype end = output.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? output.size() : end + 1;
        if (end < 0)
            end = output.size();
        QStringView text = output.mid(start, end - start);
        if (text.endsWith(u'\r'))
            text.chop(1);
        lines.append({start, text});
        start = next;
    }
    return lines;
}

struct Header
{
    QStringView file;
    int line;
    Diagnostic::Kind kind;
};

// A warning or a note, in English or Japanese: what follows "<file>.java:<line>: ",
// or a line of its own.
bool isRemark(QStringView message)
{
    for (QStringView word : {u"warning:", u"Note:", u"警告:", u"ノート:"})
        if (message.startsWith(word))
            return true;
    return false;
}

Diagnostic::Kind kindOf(QStringView message)
{
    return isRemark(message) ? Diagnostic::Kind::Warning : Diagnostic::Kind::Error;
}

// "<file>.java:<digits>: ..." at the very start of the line.
std::optional<Header> readHeader(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    static constexpr QStringView suffix = u".java:";
    for (qsizetype at = text.indexOf(suffix); at > 0; at = text.indexOf(suffix, at + 1)) {
        qsizetype i = at + suffix.size();
        qint64 number = 0;
        const qsizetype digits = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' &&
               number <= std::numeric_limits<int>::max()) {
            number = number * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == digits || number < 1 || number > std::numeric_limits<int>::max())
            continue;
        if (text.mid(i, 2) != u": ")
            continue;
        return Header{text.left(at + 5), int(number), kindOf(text.mid(i + 2))};
    }
    return std::nullopt;
}

// The index of the "^" in a line of blanks and that one caret.
std::optional<qsizetype> caretIndex(QStringView text)
{
    const QStringView body = text.trimmed();
    if (body != u"^")
        return std::nullopt;
    const qsizetype at = text.indexOf(u'^');
    for (qsizetype i = 0; i < at; ++i)
        if (text[i] != u' ' && text[i] != u'\t')
            return std::nullopt;
    return at;
}

bool isSeparator(QChar c, PathStyle style)
{
    return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

bool hasDrive(QStringView path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].unicode() < 128 && path[0].isLetter();
}

QString joined(const QString &folder, QStringView file, PathStyle style)
{
    if (folder.isEmpty())
        return file.toString();
    const QChar separator = style == PathStyle::Windows ? u'\\' : u'/';
    if (isSeparator(folder.back(), style))
        return folder + file.toString();
    return folder + separator + file.toString();
}

// javac names the file as it was given; a relative name is relative to its folder.
// A file it found on its source path (the current folder) comes as "./Person.java".
QString absoluteFile(QStringView file, const QString &folder, PathStyle style)
{
    while (file.size() > 2 && file[0] == u'.' && isSeparator(file[1], style))
        file = file.mid(2);
    if (style == PathStyle::Unix)
        return file.startsWith(u'/') ? file.toString() : joined(folder, file, style);
    if (hasDrive(file))
        return file.toString();
    if (file.size() >= 2 && isSeparator(file[0], style) && isSeparator(file[1], style))
        return file.toString(); // \\server\share
    // "\java\Hello.java": on the working folder's drive.
    if (isSeparator(file[0], style))
        return (hasDrive(folder) ? folder.left(2) : QString()) + file.toString();
    return joined(folder, file, style);
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Unix;
#endif
}

QList<Diagnostic> parseDiagnostics(QStringView output, const QString &workingFolder,
                                   PathStyle style)
{
    const QList<Line> lines = splitLines(output);
    QList<Diagnostic> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<Header> header = readHeader(lines.at(i).text);
        if (!header)
            continue;
        Diagnostic d;
        d.file = absoluteFile(header->file, workingFolder, style);
        d.line = header->line;
        d.kind = header->kind;
        d.start = lines.at(i).start;
        d.length = lines.at(i).text.size();
        // The echoed source line may look like a diagnostic itself: skip it with its caret.
        if (i + 2 < lines.size()) {
            if (const std::optional<qsizetype> caret = caretIndex(lines.at(i + 2).text)) {
                d.column = int(qMin<qsizetype>(*caret + 1, std::numeric_limits<int>::max()));
                i += 2;
            }
        }
        found.append(d);
    }
    return found;
}

QList<std::pair<qsizetype, qsizetype>> remarkLines(QStringView output)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    for (const Line &line : splitLines(output)) {
        if (isRemark(line.text))
            found.append({line.start, line.text.size()});
    }
    return found;
}

bool lacksAppletApi(QStringView output)
{
    // Missing from the JDK, or in a module that the JDK does not hold.
    for (QStringView sentence :
         {u"package java.applet does not exist", u"package java.applet is not visible",
          u"パッケージjava.appletは存在しません", u"パッケージjava.appletは表示不可です"})
        if (output.contains(sentence))
            return true;
    return false;
}

QList<Diagnostic> parseStackTrace(QStringView output, const QString &workingFolder, PathStyle style,
                                  const std::function<bool(const QString &)> &fileExists)
{
    QList<Diagnostic> found;
    for (const Line &line : splitLines(output)) {
        const QStringView text = line.text;
        qsizetype at = 0;
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        if (!text.mid(at).startsWith(u"at "))
            continue;
        // "<module>/<class>.<method>(<File>.java:<line>)": the place is in the
        // parentheses that end the line, and no name in the frame holds a blank.
        const QStringView frame = text.mid(at + 3).trimmed();
        const qsizetype open = frame.indexOf(u'(');
        if (open <= 0 || !frame.endsWith(u')') || frame.left(open).contains(u' '))
            continue;
        const QStringView place = frame.mid(open + 1, frame.size() - open - 2);
        const qsizetype colon = place.lastIndexOf(u':');
        if (colon <= 0)
            continue;
        const QStringView file = place.left(colon);
        const QStringView digits = place.mid(colon + 1);
        bool ok = !digits.isEmpty();
        for (QChar c : digits)
            ok = ok && c >= u'0' && c <= u'9';
        const int number = ok ? digits.toInt(&ok) : 0;
        if (!ok || number < 1)
            continue;
        // A bare file name only: "C:Hello.java" would name a file on a drive of its own.
        if (!file.endsWith(u".java") || file.size() == 5 || file.contains(u'/') ||
            file.contains(u'\\') || file.contains(u'(') || file.contains(u':'))
            continue;
        const QString path = absoluteFile(file, workingFolder, style);
        if (!fileExists(path))
            continue;
        Diagnostic d;
        d.kind = Diagnostic::Kind::StackFrame;
        d.file = path;
        d.line = number;
        d.start = line.start + at;
        d.length = text.size() - at;
        found.append(d);
    }
    return found;
}

} // namespace rukoconsole
