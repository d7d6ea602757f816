/*
 * Clamps caret positions and back-offsets into range, so any stored back-offset gives a caret
 * inside the text and any caret gives a storable offset.
 */
#include "snippetcaret.h"

#include <limits>

namespace ruko {

qint64 insertionCaret(qint64 p, qint16 back, qint64 textLength)
{
    // E.g. p 3, back 5, length 10 gives 0; p 8, back -5 gives 13, held at 10.
    return qBound<qint64>(0, p - back, qMax<qint64>(0, textLength));
}

qint64 landingCaret(qint64 fragmentLength, qint16 back)
{
    return insertionCaret(fragmentLength, back, fragmentLength);
}

qint16 storedBackOffset(qint64 fragmentLength, qint64 caret)
{
    const qint64 c = qBound<qint64>(0, caret, qMax<qint64>(0, fragmentLength));
    return qint16(qMin<qint64>(fragmentLength - c, std::numeric_limits<qint16>::max()));
}

} // namespace ruko
