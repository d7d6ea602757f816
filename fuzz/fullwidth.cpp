// The check before a compile, against a slow reference written here: a plain state
// machine over the code characters of the text (comments and literals as the colours'
// lexer has them), one character at a time, that asks javaCharKind (the JDK's table,
// searched) about every character beyond ASCII.

#include "compile/fullwidthscan.h"
#include "core/javalexer.h"
#include "fuzzcheck.h"

using namespace ruko;

namespace {

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// The kind of word javac is in at this point: none, an identifier, or a number literal.
enum class Word { None, Identifier, Number };

// What javac makes of one character of code in a word: legal or not, and the word after.
bool takes(char32_t c, Word &word)
{
    // ASCII letters, $ and _ start an identifier, or continue the current word. Inside a number
    // the word stays Number, as in 0x1F or 10L.
    const bool asciiLetter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    // These ASCII controls (0–8, 0x0E–0x1B, 0x7F) count as Part. 0x1A is left out, so it counts as
    // Other.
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
    // Characters beyond ASCII are classed by javaCharKind. Any other ASCII character is Other
    // unless it is one of the controls above.
    const JavaChar kind =
        c < 0x80 ? (ignorableControl ? JavaChar::Part : JavaChar::Other) : javaCharKind(c);
    // A Start character begins an identifier even right after a number: in "1é" the é starts a new
    // identifier.
    if (kind == JavaChar::Start) {
        if (word != Word::Identifier)
            word = Word::Identifier;
        return true;
    }
    // A Part character is legal only inside an identifier. Elsewhere its kind is not Other, so it
    // falls through to the plain test and is illegal.
    if (kind == JavaChar::Part && word == Word::Identifier)
        return true;
    // Every character that reaches this point ends the word. It is legal only if it is ASCII
    // whitespace or printable ASCII other than #, ` and \, and also of kind Other.
    const bool plain = c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n' ||
                       (c > 0x20 && c < 0x7F && c != '#' && c != '`' && c != '\\');
    word = Word::None;
    return plain && kind == JavaChar::Other;
}

// What Character.digit gives a character beyond ASCII: searched by its own rule.
int digitOf(char32_t c, int radix)
{
    // Decimal digits of any script give their value. Full-width A–Z and a–z give 10–35, so U+FF26
    // is 15: a digit in radix 16, but -1 in radix 10. A value at or above the radix gives -1.
    int v = -1;
    if (QChar::category(c) == QChar::Number_DecimalDigit)
        v = QChar::digitValue(c);
    else if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        v = int(c - (c >= 0xFF41 ? 0xFF41 : 0xFF21)) + 10;
    return v < radix ? v : -1;
}

FullWidthScan reference(QStringView text)
{
    // Comments and literals: where the colours' lexer puts them.
    const QList<javalex::Kind> classes = javalex::classesOf(text);
    const qsizetype n = text.size();
    // Reading past the end gives 0, so the look-aheads below need no bounds checks.
    auto at = [&](qsizetype i) -> char16_t { return i < n ? text[i].unicode() : 0; };
    FullWidthScan scan;
    Word word = Word::None;
    int radix = 10;
    qsizetype numberStart = 0;
    // Every report counts, but only the first sets the place, length, character and firstIllegal.
    auto report = [&](qsizetype at, qsizetype length, char32_t c, bool illegal) {
        scan.illegal += illegal;
        if (scan.count++ == 0) {
            scan.firstIllegal = illegal;
            scan.position = at;
            scan.length = length;
            scan.character = c;
        }
    };
    // One character of code (from an escape or not) at i, `length` long.
    auto code = [&](qsizetype i, qsizetype length, char32_t c) {
        // Inside a number, a character beyond ASCII that is a digit in the current radix is always
        // illegal, for example the full-width 2 in "1２". This is checked before any other rule.
        if (word == Word::Number && c >= 0x80 && digitOf(c, radix) >= 0) {
            report(i, length, c, true);
            return;
        }
        // A new number resets the radix to 10. A second character of x or b after a leading 0
        // switches it to 16 or 2; c | 0x20 folds the capitals X and B.
        if (word == Word::None && c >= '0' && c <= '9') {
            radix = 10;
            numberStart = i;
        } else if (word == Word::Number && i == numberStart + 1 && at(numberStart) == u'0' &&
                   (c | 0x20) == 'x') {
            radix = 16;
        } else if (word == Word::Number && i == numberStart + 1 && at(numberStart) == u'0' &&
                   (c | 0x20) == 'b') {
            radix = 2;
        }
        // A lone surrogate half is illegal and ends the word.
        const bool lone = QChar::isSurrogate(c);
        const bool legal = !lone && takes(c, word);
        if (lone)
            word = Word::None;
        // Full-width forms are reported even when legal, with the illegal flag false.
        if (!legal || isFullWidthForm(char16_t(c)))
            report(i, length, c, !legal);
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        // Comment and literal characters, as classesOf places them, are skipped and end any word.
        if (!javalex::isCode(classes[i])) {
            word = Word::None;
            ++i;
            continue;
        }
        qsizetype backslashes = 0;
        for (qsizetype b = i - 1; b >= 0 && text[b] == u'\\'; --b)
            ++backslashes;
        if (c == u'\\' && at(i + 1) == u'u' && backslashes % 2 == 0) {
            // Any number of u's may follow the backslash; exactly four characters after them are
            // read as hex digits.
            qsizetype k = i + 1;
            while (at(k) == u'u')
                ++k;
            bool ok = k + 4 <= n;
            char32_t meant = 0;
            for (qsizetype h = k; ok && h < k + 4; ++h) {
                // Only ASCII hex digits count; the < 0x80 test rejects digits of other scripts.
                // qMax keeps `meant` defined after a bad digit.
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
                continue;
            }
            // An escaped operator, backslash, U+001A or surrogate is left alone.
            const bool leftAlone = meant == u'"' || meant == u'\'' || meant == u'/' ||
                                   meant == u'\\' || meant == 0x1A ||
                                   (meant >= 0xD800 && meant < 0xE000);
            if (leftAlone)
                word = Word::None;
            else
                code(i, k + 4 - i, meant);
            i = k + 4;
        } else if (c == 0x1A) {
            // k moves past the spaces, tabs, form feeds and line ends that follow the 0x1A.
            qsizetype k = i + 1;
            while (k < n && (at(k) == u' ' || at(k) == u'\t' || at(k) == u'\f' || isLineEnd(at(k))))
                ++k;
            // Not reported inside an identifier that has text after it, nor when only whitespace
            // follows. In "x;\x1Ab" the 0x1A is reported.
            if (!(word == Word::Identifier && i + 1 < n) && k < n) {
                report(i, 1, c, true);
                word = Word::None;
            }
            // When only whitespace follows the 0x1A and it is not inside an identifier, the scan
            // stops at the end.
            i = (word == Word::Identifier && i + 1 < n) || k < n ? i + 1 : n;
        } else if (c == u'/' || c == u'"' || c == u'\'') {
            // A quote or slash in code ends the word without a report.
            word = Word::None;
            ++i;
        } else {
            char32_t cp = c;
            qsizetype length = 1;
            // Halves are joined only when both are code. Otherwise the high half is checked alone,
            // as a lone surrogate.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(at(i + 1)) &&
                javalex::isCode(classes[i + 1])) {
                cp = QChar::surrogateToUcs4(c, at(i + 1));
                length = 2;
            }
            code(i, length, cp);
            i += length;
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
    // The column counts UTF-16 units from the line's start, starting at 1.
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
    // Any field that differs is a finding. The message shows the text, both counts and both
    // places, then aborts.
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
