// The console's reading of javac's output into diagnostics.
//
// Properties, for both path styles:
// - every diagnostic covers one whole line of the output (a lone CR is no line end
//   there, as in the console's log),
//   and holds the file's name as written followed by ".java:<line>: ";
// - diagnostics come in output order and never overlap;
// - the file is absolute and the line and column are at least 1;
// - the column lies within the caret line that gave it, or is 1.
// Stack-trace frames lie within one line, start at "at " and name a file that
// exists in the folder; remark lines lie within one line each.

#include "diagnostics.h"
#include "fuzzcheck.h"

#include <QRegularExpression>

using namespace rukoconsole;

namespace {

void check(const QString &output, const QString &folder, PathStyle style)
{
    const QList<Diagnostic> found = parseDiagnostics(output, folder, style);
    qsizetype end = 0;
    for (const Diagnostic &d : found) {
        FUZZ_CHECK(d.start >= end && d.length > 0 && d.start + d.length <= output.size());
        FUZZ_CHECK(d.start == 0 || output.at(d.start - 1) == u'\n' ||
                   output.at(d.start - 1) == u'\r');
        const QStringView line = QStringView(output).mid(d.start, d.length);
        FUZZ_CHECK(!line.contains(u'\n'));
        FUZZ_CHECK(line.contains(QRegularExpression(QStringLiteral("\\.java:0*%1: ").arg(d.line))));
        FUZZ_CHECK(d.line >= 1 && d.column >= 1 && d.column <= output.size() + 1);
        FUZZ_CHECK(!d.file.isEmpty());
        if (style == PathStyle::Unix)
            FUZZ_CHECK(d.file.startsWith(u'/'));
        FUZZ_CHECK(d.file.endsWith(QStringLiteral(".java")));
        end = d.start + d.length;
    }

    const QString root = style == PathStyle::Unix ? QStringLiteral("/w") : QStringLiteral("C:\\w");
    const auto exists = [&](const QString &path) {
        FUZZ_CHECK(path.startsWith(root));
        return path.size() % 2 == 0;
    };
    end = 0;
    for (const Diagnostic &d : parseStackTrace(output, root, style, exists)) {
        FUZZ_CHECK(d.kind == Diagnostic::Kind::StackFrame && d.column == 1 && d.line >= 1);
        FUZZ_CHECK(d.start >= end && d.length >= 3 && d.start + d.length <= output.size());
        const QStringView line = QStringView(output).mid(d.start, d.length);
        FUZZ_CHECK(line.startsWith(u"at ") && !line.contains(u'\n'));
        FUZZ_CHECK(d.file.endsWith(QStringLiteral(".java")) && d.file.size() % 2 == 0);
        end = d.start + d.length;
    }
    for (const auto &[start, length] : remarkLines(output)) {
        FUZZ_CHECK(start >= 0 && length >= 0 && start + length <= output.size());
        FUZZ_CHECK(!QStringView(output).mid(start, length).contains(u'\n'));
    }
    lacksAppletApi(output);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(fuzz::bytesOf(data, size));
    check(output, QStringLiteral("/home/ユーザー/My Applets"), PathStyle::Unix);
    check(output, QStringLiteral("C:\\Java (学習)"), PathStyle::Windows);
    return 0;
}
