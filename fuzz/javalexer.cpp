// The line lexer that colours Java, over any text.
//
// Properties:
// - a line's spans lie inside it, in order, without overlap, none empty or plain;
// - the state alone comes out the same as with the spans;
// - line ends do not matter: LF and CR LF give every character the same class;
// - a line's classes never depend on the lines after it.

#include "core/javalexer.h"
#include "fuzzcheck.h"

using namespace ruko;
using javalex::Kind;
using javalex::LineState;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    LineState state = LineState::Code;
    for (QStringView line : lines) {
        if (line.contains(u'\r'))
            continue; // a lone CR ends a line of its own in the text
        QList<javalex::Span> spans;
        const LineState next = javalex::lexLine(line, state, &spans);
        FUZZ_CHECK(javalex::lexLine(line, state) == next);
        qsizetype at = 0;
        for (const javalex::Span &s : spans) {
            FUZZ_CHECK(s.start >= at && s.length > 0 && s.start + s.length <= line.size());
            FUZZ_CHECK(s.kind != Kind::Plain);
            at = s.start + s.length;
        }
        state = next;
    }

    const QList<Kind> classes = javalex::classesOf(text);
    FUZZ_CHECK(classes.size() == text.size());

    QString crlf;
    QList<qsizetype> original; // where each character of `crlf` came from, -1 for an added CR
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            crlf += u'\r';
            original << -1;
        }
        crlf += text[i];
        original << i;
    }
    const QList<Kind> crlfClasses = javalex::classesOf(crlf);
    for (qsizetype i = 0; i < crlf.size(); ++i)
        FUZZ_CHECK(original[i] < 0 || crlfClasses[i] == classes[original[i]]);

    const qsizetype cut = text.indexOf(u'\n', text.size() / 2);
    if (cut >= 0) {
        const QList<Kind> head = javalex::classesOf(QStringView(text).left(cut));
        for (qsizetype i = 0; i < cut; ++i)
            FUZZ_CHECK(head[i] == classes[i]);
    }
    return 0;
}
