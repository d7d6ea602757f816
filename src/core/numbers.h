#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace ruko {

// The value of the number at the start of a text: spaces skipped, then sign,
// digits, point and exponent as far as they fit; 0 when there is none. `found`
// tells whether there was one.
double lenientNumber(QStringView text, bool *found = nullptr);

// Nearest whole number, halves to the even neighbour; nullopt outside [min, max].
// Exact over the whole 64-bit range.
std::optional<qint64> roundHalfEven(double value, qint64 min, qint64 max);

// "300", "-20".
QString numberText(qint64 value);
// " 300", "-20".
QString signedNumberText(qint64 value);

// Full-width digits, signs, full stop and spaces, as a Japanese input method types
// them into a number box, turned into their ASCII forms; everything else kept.
QString asciiNumberForms(QStringView text);

} // namespace ruko
