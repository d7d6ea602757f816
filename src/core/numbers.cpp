#include "numbers.h"

#include <cmath>

namespace ruko {

double lenientNumber(QStringView text, bool *found)
{
    if (found)
        *found = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    QString number;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        number += text.at(i++);
    auto digits = [&] {
        bool any = false;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            number += text.at(i++);
            any = true;
        }
        return any;
    };
    bool mantissa = digits();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        number += text.at(i++);
        mantissa = digits() || mantissa;
    }
    if (!mantissa)
        return 0;
    if (found)
        *found = true;
    if (i < n && (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e'))) {
        qsizetype mark = i;
        QString exponent = QStringLiteral("e");
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            exponent += text.at(i++);
        const qsizetype before = i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
            exponent += text.at(i++);
        if (i > before)
            number += exponent;
        else
            i = mark;
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // A well-formed number fails only out of range: an overflow stays infinite,
    // so that no conversion takes it for a value, and an underflow is 0.
    if (!ok)
        return std::isinf(v) ? v : 0.0;
    return v;
}

std::optional<qint64> roundHalfEven(double value, qint64 min, qint64 max)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // the default rounding mode sends halves to even
    // double(max) may round up past the 64-bit range (INT64_MAX becomes 2^63), so the
    // range is checked on the whole number, once it is known to fit.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (r < -kTwoTo63 || r >= kTwoTo63)
        return std::nullopt;
    const qint64 whole = qint64(r);
    if (whole < min || whole > max)
        return std::nullopt;
    return whole;
}

QString numberText(qint64 value)
{
    return QString::number(value);
}

QString signedNumberText(qint64 value)
{
    return (value >= 0 ? QStringLiteral(" ") : QString()) + QString::number(value);
}

QString asciiNumberForms(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ０-９ ＋ － ． lie 0xFEE0 above their ASCII forms.
        if ((u >= 0xFF10 && u <= 0xFF19) || u == 0xFF0B || u == 0xFF0D || u == 0xFF0E)
            out += QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

} // namespace ruko
