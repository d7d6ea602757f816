#pragma once

#include "core/javalexer.h"

#include <QColor>
#include <array>

namespace ruko {

// WCAG's contrast ratio of two colours, from 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// A colour for each token class, readable on `back` (contrast at least 4.5:1) whatever
// the user picked; plain text is `text` itself.
std::array<QColor, 6> syntaxPalette(const QColor &text, const QColor &back);

inline QColor colourOf(const std::array<QColor, 6> &palette, javalex::Kind kind)
{
    return palette[size_t(kind)];
}

} // namespace ruko
