// The full-width check before a compile, against a slow reference written here:
// a plain state machine over the text, one character at a time.

#include "compile/fullwidthscan.h"
#include "fuzzcheck.h"

using namespace ruko;

namespace {

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

FullWidthScan reference(QStringView text)
{
    enum class State { Code, LineComment, BlockComment, Quoted, TextBlock };
    State state = State::Code;
    char16_t quote = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) -> char16_t { return i < n ? text[i].unicode() : 0; };
    FullWidthScan scan;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        switch (state) {
        case State::Code:
            if (c == u'/' && at(i + 1) == u'/') {
                state = State::LineComment;
                i += 2;
            } else if (c == u'/' && at(i + 1) == u'*') {
                state = State::BlockComment;
                i += 2;
            } else if (c == u'"' && at(i + 1) == u'"' && at(i + 2) == u'"') {
                state = State::TextBlock;
                i += 3;
            } else if (c == u'"' || c == u'\'') {
                state = State::Quoted;
                quote = c;
                ++i;
            } else {
                if (isFullWidthForm(c) && scan.count++ == 0)
                    scan.position = i;
                ++i;
            }
            break;
        case State::LineComment:
            if (isLineEnd(c))
                state = State::Code;
            else
                ++i;
            break;
        case State::BlockComment:
            if (c == u'*' && at(i + 1) == u'/') {
                state = State::Code;
                i += 2;
            } else {
                ++i;
            }
            break;
        case State::Quoted:
            // javac ends a string or char literal at its line end, escaped or not.
            if (isLineEnd(c)) {
                state = State::Code;
            } else if (c == u'\\' && i + 1 < n && isLineEnd(text[i + 1].unicode())) {
                state = State::Code;
                ++i;
            } else if (c == u'\\') {
                i += 2;
            } else {
                if (c == quote)
                    state = State::Code;
                ++i;
            }
            break;
        case State::TextBlock:
            if (c == u'\\') {
                i += 2;
            } else if (c == u'"' && at(i + 1) == u'"' && at(i + 2) == u'"') {
                state = State::Code;
                i += 3;
            } else {
                ++i;
            }
            break;
        }
    }
    if (scan.count == 0)
        return scan;
    scan.line = 1;
    qsizetype lineStart = 0;
    for (qsizetype k = 0; k < scan.position; ++k) {
        if (text[k] == u'\r' && k + 1 < scan.position && text[k + 1] == u'\n')
            ++k;
        if (isLineEnd(text[k].unicode())) {
            ++scan.line;
            lineStart = k + 1;
        }
    }
    scan.column = scan.position - lineStart + 1;
    return scan;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-8 in, so that quotes, slashes and line ends are single bytes to mutate.
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const FullWidthScan fast = scanFullWidth(text);
    const FullWidthScan slow = reference(text);
    if (fast.count != slow.count || fast.position != slow.position || fast.line != slow.line ||
        fast.column != slow.column) {
        std::fprintf(stderr,
                     "text: %s\nscan: %lld at %lld (%lld:%lld), reference: %lld at %lld "
                     "(%lld:%lld)\n",
                     fuzz::shown(text).constData(), qlonglong(fast.count), qlonglong(fast.position),
                     qlonglong(fast.line), qlonglong(fast.column), qlonglong(slow.count),
                     qlonglong(slow.position), qlonglong(slow.line), qlonglong(slow.column));
        FUZZ_CHECK(false);
    }
    return 0;
}
