// The check before a compile, against a slow reference written here: a plain state
// machine over the text, one character at a time, that asks javaCharKind (the JDK's
// table, searched) about every character beyond ASCII.

#include "compile/fullwidthscan.h"
#include "fuzzcheck.h"

using namespace ruko;

namespace {

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

enum class Word { None, Identifier, Number };

// What javac makes of one character of code in a word: legal or not, and the word after.
bool takes(char32_t c, Word &word)
{
    const bool asciiLetter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    const bool ignorableControl = c <= 0x08 || (c >= 0x0E && c <= 0x1B && c != 0x1A) || c == 0x7F;
    if (asciiLetter) {
        if (word == Word::None)
            word = Word::Identifier;
        return true;
    }
    if (c >= '0' && c <= '9') {
        if (word == Word::None)
            word = Word::Number;
        return true;
    }
    const JavaChar kind =
        c < 0x80 ? (ignorableControl ? JavaChar::Part : JavaChar::Other) : javaCharKind(c);
    if (kind == JavaChar::Start) {
        if (word != Word::Identifier)
            word = Word::Identifier;
        return true;
    }
    if (kind == JavaChar::Part && word == Word::Identifier)
        return true;
    const bool plain = c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n' ||
                       (c > 0x20 && c < 0x7F && c != '#' && c != '`' && c != '\\');
    word = Word::None;
    return plain && kind == JavaChar::Other;
}

FullWidthScan reference(QStringView text)
{
    enum class State { Code, LineComment, BlockComment, Quoted, TextBlock };
    State state = State::Code;
    char16_t quote = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) -> char16_t { return i < n ? text[i].unicode() : 0; };
    FullWidthScan scan;
    Word word = Word::None;
    auto report = [&](qsizetype at, qsizetype length, char32_t c, bool illegal) {
        scan.illegal += illegal;
        if (scan.count++ == 0) {
            scan.firstIllegal = illegal;
            scan.position = at;
            scan.length = length;
            scan.character = c;
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        switch (state) {
        case State::Code:
            if (c == u'/' && at(i + 1) == u'/') {
                word = Word::None;
                state = State::LineComment;
                i += 2;
            } else if (c == u'/' && at(i + 1) == u'*') {
                word = Word::None;
                state = State::BlockComment;
                i += 2;
            } else if (c == u'"' && at(i + 1) == u'"' && at(i + 2) == u'"') {
                word = Word::None;
                state = State::TextBlock;
                i += 3;
            } else if (c == u'"' || c == u'\'') {
                word = Word::None;
                state = State::Quoted;
                quote = c;
                ++i;
            } else if (c == u'\\' && at(i + 1) == u'u') {
                qsizetype k = i + 1;
                while (at(k) == u'u')
                    ++k;
                bool ok = k + 4 <= n;
                char32_t meant = 0;
                for (qsizetype h = k; ok && h < k + 4; ++h) {
                    const int v = QChar(at(h)).isDigit() && at(h) < 0x80 ? at(h) - u'0'
                                  : (at(h) >= u'a' && at(h) <= u'f')     ? at(h) - u'a' + 10
                                  : (at(h) >= u'A' && at(h) <= u'F')     ? at(h) - u'A' + 10
                                                                         : -1;
                    ok = v >= 0;
                    meant = meant * 16 + char32_t(qMax(v, 0));
                }
                if (!ok) {
                    report(i, k - i, u'\\', true);
                    word = Word::None;
                    i = k;
                    break;
                }
                // An escaped quote, slash, backslash, U+001A or surrogate is left alone.
                const bool leftAlone = meant == u'"' || meant == u'\'' || meant == u'/' ||
                                       meant == u'\\' || meant == 0x1A ||
                                       (meant >= 0xD800 && meant < 0xE000);
                const bool legal = leftAlone ? (word = Word::None, true) : takes(meant, word);
                if (!legal || isFullWidthForm(char16_t(meant)))
                    report(i, k + 4 - i, meant, !legal);
                i = k + 4;
            } else if (c == 0x1A) {
                qsizetype k = i + 1;
                while (k < n &&
                       (at(k) == u' ' || at(k) == u'\t' || at(k) == u'\f' || isLineEnd(at(k))))
                    ++k;
                if (!(word == Word::Identifier && i + 1 < n) && k < n) {
                    report(i, 1, c, true);
                    word = Word::None;
                }
                i = (word == Word::Identifier && i + 1 < n) || k < n ? i + 1 : n;
            } else {
                char32_t code = c;
                qsizetype length = 1;
                if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(at(i + 1))) {
                    code = QChar::surrogateToUcs4(c, at(i + 1));
                    length = 2;
                }
                const bool lone = QChar::isSurrogate(code);
                const bool legal = !lone && takes(code, word);
                if (lone)
                    word = Word::None;
                if (!legal || isFullWidthForm(c))
                    report(i, length, code, !legal);
                i += length;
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
        fast.column != slow.column || fast.length != slow.length ||
        fast.character != slow.character || fast.illegal != slow.illegal ||
        fast.firstIllegal != slow.firstIllegal) {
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
