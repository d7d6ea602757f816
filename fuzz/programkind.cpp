// The program-or-applet rule over any text.
//
// Properties:
// - only a program names a main class, and that class is a word of the source (or,
//   from JDK 25, the file's class of a compact source);
// - line ends do not matter: LF and CR LF give the same answer;
// - what follows a line end in a comment changes nothing, whatever state the text
//   ends in (an open comment, literal, text block or class).

#include "compile/programkind.h"
#include "fuzzcheck.h"

using namespace ruko;

namespace {

void check(const QString &source, int jdkRelease)
{
    const ProgramKind kind = programKind(source, u"Hello", jdkRelease);
    FUZZ_CHECK(kind.program == !kind.mainClass.isEmpty());
    FUZZ_CHECK(!kind.program || kind.mainClass == u"Hello" || source.contains(kind.mainClass));
    FUZZ_CHECK(!(kind.program && kind.applet));

    QString crlf = source;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    FUZZ_CHECK(programKind(crlf, u"Hello", jdkRelease) == kind);

    const QString commented =
        source + QStringLiteral("\n// class A extends Applet { public static void main(String[] "
                                "a) {} }\n/* package p; class B { } */");
    FUZZ_CHECK(programKind(commented, u"Hello", jdkRelease) == kind);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(fuzz::bytesOf(data, size));
    check(source, 0);
    check(source, kFirstJdkWithSimpleMains);
    return 0;
}
