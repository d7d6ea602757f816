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

// Set while the brace rule writes the result of a whole chain: the change that
// write raises must only mark the text, as the inner levels it stands for did.
bool g_inBraceChain = false;

void outdentBrace(TextBox &text1, qint64 s)
{
    // Each TAB removed before a brace exposes the one before it: down an unbroken
    // run of TAB "}" pairs every TAB goes, and the caret ends after the typed brace.
    // The run is measured first and removed in one write, so a long run costs one
    // pass over its line instead of one per pair.
    qint64 pairs = 0;
    for (qint64 at = s;
         at >= 2 && text1.charAt(at) == QChar(kCloseBrace) && text1.charAt(at - 1) == QChar(kTab);
         at -= 2)
        ++pairs;
    if (pairs == 0)
        return;
    const qint64 start = s - 2 * pairs; // the caret before the first TAB of the run
    text1.setSelStart(start);
    text1.setSelLength(2 * pairs);
    {
        g_inBraceChain = true;
        text1.setSelText(QString(pairs, QChar(kCloseBrace)));
        g_inBraceChain = false;
    }
    text1.setSelStart(start + pairs);
}

} // namespace

void autoIndentKeyPress(EditorState &state, qint16 keyAscii)
{
    state.lastkey = keyAscii;
}

void autoIndentChange(EditorState &state, TextBox &text1)
{
    state.dirty = kTrue;
    if (g_inBraceChain)
        return;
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
