#include "fullwidthscan.h"

#include "platform/msgbox.h"
#include "platform/textbox.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ruko {

namespace {

using Ptr = const char16_t *;

// ASCII characters at which code stops being plain code.
constexpr std::array<bool, 128> kCodeStops = [] {
    std::array<bool, 128> stops{};
    stops[u'/'] = true;
    stops[u'"'] = true;
    stops[u'\''] = true;
    return stops;
}();

// To the line end, which is code again.
Ptr skipLineComment(Ptr p, Ptr end)
{
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

// Past the closing "*/", or to the end of an unclosed comment.
Ptr skipBlockComment(Ptr p, Ptr end)
{
    for (; p < end; ++p) {
        if (*p == u'*' && p + 1 < end && p[1] == u'/')
            return p + 2;
    }
    return end;
}

// A backslash and the character it escapes.
Ptr afterEscape(Ptr p, Ptr end)
{
    return end - p > 2 ? p + 2 : end;
}

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Past the closing quote. A literal left open ends at its line end, as javac's
// error does, so that the next lines are scanned as code; a backslash does not
// carry it over the line end.
Ptr skipQuoted(Ptr p, Ptr end, char16_t quote)
{
    while (p < end) {
        const char16_t c = *p;
        if (c == u'\\' && p + 1 < end && isLineEnd(p[1]))
            return p + 1;
        if (c == u'\\')
            p = afterEscape(p, end);
        else if (c == quote)
            return p + 1;
        else if (isLineEnd(c))
            return p;
        else
            ++p;
    }
    return end;
}

// Past the closing """; escapes as in strings, line ends included.
Ptr skipTextBlock(Ptr p, Ptr end)
{
    while (p < end) {
        if (*p == u'\\')
            p = afterEscape(p, end);
        else if (*p == u'"' && p + 2 < end && p[1] == u'"' && p[2] == u'"')
            return p + 3;
        else
            ++p;
    }
    return end;
}

// The next character at which plain code needs a closer look: a code stop, or
// anything from U+3000 up. Eight characters at a time where SSE2 is there.
Ptr nextOfInterest(Ptr p, Ptr end)
{
#ifdef __SSE2__
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i apostrophe = _mm_set1_epi16(u'\'');
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i belowWide = _mm_set1_epi16(static_cast<short>(0x2FFF ^ 0x8000));
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, slash), _mm_cmpeq_epi16(v, quote)),
                         _mm_or_si128(_mm_cmpeq_epi16(v, apostrophe),
                                      _mm_cmpgt_epi16(_mm_xor_si128(v, flip), belowWide)));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && (*p < 128 ? !kCodeStops[*p] : *p < 0x3000))
        ++p;
    return p;
}

} // namespace

FullWidthScan scanFullWidth(QStringView text)
{
    FullWidthScan scan;
    const Ptr begin = text.utf16();
    const Ptr end = begin + text.size();
    Ptr p = begin;
    while ((p = nextOfInterest(p, end)) < end) {
        const char16_t c = *p;
        if (c < 128) {
            const qint64 left = end - p;
            if (c == u'/' && left > 1 && p[1] == u'/')
                p = skipLineComment(p + 2, end);
            else if (c == u'/' && left > 1 && p[1] == u'*')
                p = skipBlockComment(p + 2, end);
            else if (c == u'"' && left > 2 && p[1] == u'"' && p[2] == u'"')
                p = skipTextBlock(p + 3, end);
            else if (c == u'"' || c == u'\'')
                p = skipQuoted(p + 1, end, c);
            else
                ++p;
            continue;
        }
        if (isFullWidthForm(c)) {
            if (scan.count++ == 0)
                scan.position = p - begin;
        }
        ++p;
    }
    if (scan.count == 0)
        return scan;

    // Line and column of the first only, so the loop above need not count lines.
    qint64 line = 1;
    qint64 lineStart = 0;
    for (qint64 i = 0; i < scan.position; ++i) {
        const char16_t c = begin[i];
        if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && begin[i + 1] == u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    scan.line = line;
    scan.column = scan.position - lineStart + 1;
    return scan;
}

QString fullWidthTitle()
{
    return QStringLiteral("全角文字の確認");
}

QString fullWidthMessage(const FullWidthScan &scan, QChar first)
{
    const QString shown = first == QChar(0x3000) ? QStringLiteral("「　」（全角スペース）")
                                                 : QStringLiteral("「%1」").arg(first);
    return QStringLiteral("コードの中に全角の空白や英数字・記号が %1 個あります。\n"
                          "最初は %2 行目の %3 文字目の%4です。\n"
                          "コンパイルエラーの原因になることがあります。\n\n"
                          "その場所へ移動しますか？\n"
                          "「はい」で移動します。「いいえ」でこのままコンパイルします。")
        .arg(scan.count)
        .arg(scan.line)
        .arg(scan.column)
        .arg(shown);
}

bool askFullWidth(const FullWidthScan &scan, TextBox &box, MsgBox &msg)
{
    if (!scan.found())
        return true;
    const QChar first = box.charAt(scan.position + 1);
    const MsgAnswer answer = msg.show(fullWidthMessage(scan, first), MsgButtons::YesNo,
                                      MsgIcon::Exclamation, fullWidthTitle());
    if (answer != MsgAnswer::Yes)
        return true;
    box.setSelStart(scan.position);
    box.setSelLength(1);
    box.setFocus();
    return false;
}

bool checkFullWidth(TextBox &box, MsgBox &msg)
{
    return askFullWidth(scanFullWidth(box.text()), box, msg);
}

} // namespace ruko
