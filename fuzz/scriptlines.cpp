// The console's reading of jav.bat: lines to steps, and a Run line to a program and
// its arguments.
//
// Properties:
// - no line, folder or argument holds a CR or LF;
// - a Run line reaches no shell: the program is one the locator returned for a
//   prefix of the line cut at a space (or for the text between a leading double quote
//   and the next one), and the arguments are the rest split at spaces, every character
//   as written (the runner hands them to QProcess as a list).

#include "scriptlines.h"
#include "fuzzcheck.h"

#include <QSet>

using namespace rukoconsole;

namespace {

bool holdsLineEnd(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Accepts the names a script names in practice, and some that a fuzzer finds.
QString locate(const QString &name)
{
    static const QSet<QString> known{QStringLiteral("javac"), QStringLiteral("appletviewer"),
                                     QStringLiteral("a"), QStringLiteral("/a b")};
    if (known.contains(name) || name.endsWith(QStringLiteral("/javac")) ||
        name.endsWith(QStringLiteral("/appletviewer")))
        return QStringLiteral("/located/") + name;
    return {};
}

QStringView withoutLeadingBlanks(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return line.mid(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QList<ScriptStep> steps = interpretScript(script);
    FUZZ_CHECK(steps.size() <= script.count(u'\n') + 1);
    for (const ScriptStep &step : steps) {
        FUZZ_CHECK(!holdsLineEnd(step.line));
        FUZZ_CHECK(!holdsLineEnd(step.argument));
        FUZZ_CHECK(!holdsLineEnd(programWord(step.line)));
        if (step.kind != ScriptStep::Kind::Run)
            continue;

        QStringList asked;
        const std::optional<ProgramCall> call =
            resolveProgramLine(step.line, [&](const QString &name) {
                FUZZ_CHECK(!name.isEmpty() && !holdsLineEnd(name));
                asked << name;
                return locate(name);
            });
        if (!call)
            continue;
        // Longest first: every longer candidate was asked for and refused.
        const QString name = asked.last();
        for (qsizetype i = 0; i + 1 < asked.size(); ++i) {
            FUZZ_CHECK(locate(asked[i]).isEmpty());
            FUZZ_CHECK(asked[i].size() > asked[i + 1].size());
        }
        FUZZ_CHECK(call->program == locate(name));
        const QStringView body = withoutLeadingBlanks(step.line);
        if (body.startsWith(u'"')) {
            // A quoted program is asked for once, as written up to the closing quote
            // (or the line's end); the arguments are what follows that quote.
            const qsizetype close = body.indexOf(u'"', 1);
            FUZZ_CHECK(asked.size() == 1);
            FUZZ_CHECK(name == (close < 0 ? body.mid(1) : body.mid(1, close - 1)));
            const QString rest = close < 0 ? QString() : body.mid(close + 1).toString();
            FUZZ_CHECK(call->arguments == rest.split(u' ', Qt::SkipEmptyParts));
            for (const QString &argument : call->arguments)
                FUZZ_CHECK(!argument.isEmpty() && !argument.contains(u' '));
            continue;
        }
        FUZZ_CHECK(body.startsWith(name));
        const QStringView rest = body.mid(name.size());
        FUZZ_CHECK(rest.isEmpty() || rest.front() == u' ');
        FUZZ_CHECK(call->arguments == rest.toString().split(u' ', Qt::SkipEmptyParts));
        for (const QString &argument : call->arguments)
            FUZZ_CHECK(!argument.isEmpty() && !argument.contains(u' ') && !holdsLineEnd(argument));
    }
    return 0;
}
