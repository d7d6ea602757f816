#pragma once

#include <QtGlobal>

namespace ruko {

struct EditorState;
class TextBox;

// Key notification: remembers the last typed character code.
void autoIndentKeyPress(EditorState &state, qint16 keyAscii);

// Change notification: marks the text changed; after an Enter passes the line's
// TABs (one more after "{") to the new line; after "}" typed right behind a TAB
// takes that TAB back. Reads only the line at the caret, never the whole text.
void autoIndentChange(EditorState &state, TextBox &text1);

} // namespace ruko
