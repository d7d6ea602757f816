#pragma once

#include <QtGlobal>

namespace ruko {

// Where the caret lands after an insertion: `back` characters before the caret p
// that the insertion left. An edited settings file can hold any back-offset, so the
// result is kept inside the text instead of being refused by the text box.
qint64 insertionCaret(qint64 p, qint16 back, qint64 textLength);

// Where the snippet editor puts its caret for a fragment: length − back, kept
// inside the fragment.
qint64 landingCaret(qint64 fragmentLength, qint16 back);

// The back-offset that a store keeps for a caret at `caret`: length − caret. A caret
// more than 32767 characters before the end cannot be held in 16 bits; it is stored
// as the nearest landing point that can, 32767 characters before the end.
qint16 storedBackOffset(qint64 fragmentLength, qint64 caret);

} // namespace ruko
