#pragma once

#include <QtGlobal>

namespace ruko {

struct EditorState;
class TextBox;

// How a file indents, as its lines near the caret show it.
struct IndentStyle
{
    bool spaces = false; // else TABs
    int unit = 4;        // spaces a level
};

// Spaces when the indented lines among the 100 above the caret's line (or, when none
// of those is indented, the 100 below it) are all indented with spaces; the unit is
// the smallest step between their indents. Reads a bounded number of characters.
IndentStyle indentStyle(const TextBox &text1, qint64 caret);

// Key notification: remembers the last typed character code.
void autoIndentKeyPress(EditorState &state, qint16 keyAscii);

// Change notification: marks the text changed; after an Enter passes the line's
// indentation (one level more after "{") to the new line; after "}" typed right
// behind a TAB, or behind nothing but spaces in a space-indented file, takes one
// level back. Reads only near the caret, never the whole text.
void autoIndentChange(EditorState &state, TextBox &text1);

} // namespace ruko
