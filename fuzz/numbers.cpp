// The lenient number reading, against a slow reference (the grammar checked by hand,
// the value by strtod), and the whole-number conversion against exact arithmetic.

#include "core/numbers.h"
#include "fuzzcheck.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

using namespace ruko;

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Spaces, sign, digits, point, digits, then an exponent only if it has digits.
std::optional<double> referenceNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; i < n && isAsciiDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isAsciiDigit(text[j])) {
            while (j < n && isAsciiDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // strtod rounds correctly, also below the normal range; an overflow is infinite.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    return std::strtod(number.constData(), nullptr);
}

std::optional<qint64> referenceRound(double value, qint64 min, qint64 max)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double down = std::floor(value);
    const double fraction = value - down; // exact
    double r = down;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(down, 2.0) != 0))
        r = down + 1;
    // long double holds every 64-bit integer and 2^63 exactly.
    const long double wide = r;
    if (wide < static_cast<long double>(min) || wide > static_cast<long double>(max))
        return std::nullopt;
    return static_cast<qint64>(r);
}

void checkRound(double value, qint64 min, qint64 max)
{
    const std::optional<qint64> got = roundHalfEven(value, min, max);
    const std::optional<qint64> expected = referenceRound(value, min, max);
    if (got != expected) {
        std::fprintf(stderr, "roundHalfEven(%.17g, %lld, %lld): %s%lld, reference %s%lld\n", value,
                     qlonglong(min), qlonglong(max), got ? "" : "none ", qlonglong(got.value_or(0)),
                     expected ? "" : "none ", qlonglong(expected.value_or(0)));
        FUZZ_CHECK(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    bool found = false;
    const double value = lenientNumber(text, &found);
    const std::optional<double> expected = referenceNumber(text);
    FUZZ_CHECK(found == expected.has_value());
    FUZZ_CHECK(!std::isnan(value));
    if (!(value == expected.value_or(0.0))) {
        std::fprintf(stderr, "lenientNumber(\"%s\"): %.17g, reference %.17g\n",
                     fuzz::shown(text).constData(), value, expected.value_or(0.0));
        FUZZ_CHECK(false);
    }

    // The ranges in use, and the widest one.
    constexpr qint64 lo64 = std::numeric_limits<qint64>::min();
    constexpr qint64 hi64 = std::numeric_limits<qint64>::max();
    checkRound(value, 0, 255);
    checkRound(value, -32768, 32767);
    checkRound(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    checkRound(value, lo64, hi64);

    // Any double and any range, from the raw bytes.
    if (size >= 24) {
        double raw;
        qint64 min;
        qint64 max;
        std::memcpy(&raw, data, 8);
        std::memcpy(&min, data + 8, 8);
        std::memcpy(&max, data + 16, 8);
        checkRound(raw, min, max);
        checkRound(raw, lo64, hi64);
    }
    return 0;
}
