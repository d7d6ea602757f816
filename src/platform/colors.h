#pragma once

#include <QColor>

namespace ruko {

// Colours travel as 0x00BBGGRR numbers, as the settings file stores them.
inline QColor colorFromBgr(qint32 bgr)
{
    const auto v = static_cast<quint32>(bgr);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline qint32 bgrFromColor(const QColor &c)
{
    return qint32(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

} // namespace ruko
