#include "autoindent.h"

#include "core/editorstate.h"
#include "platform/textbox.h"

namespace ruko {

namespace {

constexpr char16_t kTab = 9;
constexpr char16_t kLf = 10;
constexpr char16_t kCr = 13;
constexpr char16_t kOpenBrace = 123;
constexpr char16_t kCloseBrace = 125;

void indentNewLine(EditorState &state, TextBox &text1, qint64 s)
{
    if (state.lastkey != kCr)
        return;
    const qint64 a = s - 1; // the CR of the line break just typed
    qint64 k = 0;
    if (s >= 3 && text1.charAt(s - 2) == QChar(kOpenBrace))
        k = 1;
    // Back to the CR that ends the line before, or to the text's first character.
    qint64 j = a;
    char16_t last = 0;
    while (last != kCr && j > 1) {
        --j;
        last = text1.charAt(j).unicode();
    }
    // Every TAB of the line counts, wherever it stands on it.
    while (j != a) {
        ++j;
        if (text1.charAt(j) == QChar(kTab))
            ++k;
    }
    if (k != 0)
        text1.setSelText(QString(k, QChar(kTab)));
    state.lastkey = 0;
}

void outdentBrace(TextBox &text1, qint64 s)
{
    const qint64 b = s - 1; // the character just before the brace
    if (text1.charAt(b) != QChar(kTab))
        return;
    text1.setSelStart(b - 1);
    text1.setSelLength(1);
    text1.setSelText(QString());
    text1.setSelStart(text1.selStart() + 1);
}

} // namespace

void autoIndentKeyPress(EditorState &state, qint16 keyAscii)
{
    state.lastkey = keyAscii;
}

void autoIndentChange(EditorState &state, TextBox &text1)
{
    state.dirty = kTrue;
    const qint64 s = text1.selStart();
    if (s < 2)
        return;
    const QChar c = text1.charAt(s);
    if (c == QChar(kLf))
        indentNewLine(state, text1, s);
    else if (c == QChar(kCloseBrace) && state.lastkey == kCloseBrace)
        outdentBrace(text1, s);
}

} // namespace ruko
