#include "autoindent.h"

#include "core/editorstate.h"
#include "platform/textbox.h"

#include <QVarLengthArray>
#include <algorithm>

namespace ruko {

namespace {

constexpr char16_t kTab = 9;
constexpr char16_t kLf = 10;
constexpr char16_t kCr = 13;
constexpr char16_t kSpace = 32;
constexpr char16_t kStar = 42;
constexpr char16_t kOpenBrace = 123;
constexpr char16_t kCloseBrace = 125;

// How far the file's style is looked for: lines, and characters however long the
// lines are, so that a key costs the same in any text.
constexpr int kStyleLines = 100;
constexpr qint64 kStyleChars = 20000;
constexpr int kDefaultUnit = 4;

bool isBreak(QChar c)
{
    return c == QChar(kCr) || c == QChar(kLf);
}

// Gathers what the lines near the caret say about the file's indentation, within a
// budget of characters read.
class StyleReader
{
public:
    explicit StyleReader(const TextBox &text1) : m_text1(text1) {}

    bool spent() const { return m_budget <= 0; }
    bool decided() const { return m_tabs || spent(); }
    bool sawIndent() const { return m_tabs || m_spaces; }

    // The first position of the line holding position `at` (1-based; 0 for none), or 0
    // when the budget ran out before it was found.
    qint64 lineStart(qint64 at)
    {
        for (; at >= 1; --at, --m_budget) {
            if (isBreak(m_text1.charAt(at)))
                break;
            if (spent())
                return 0;
        }
        return at + 1;
    }

    // The last position of the line that starts at `first`, or -1 when the budget ran
    // out before its end.
    qint64 lineEnd(qint64 first, qint64 length)
    {
        for (qint64 at = first; at <= length; ++at, --m_budget) {
            if (isBreak(m_text1.charAt(at)))
                return at - 1;
            if (spent())
                return -1;
        }
        return length;
    }

    // The line at [first, last]: its leading white space, and where its text starts.
    void read(qint64 first, qint64 last)
    {
        qint64 at = first;
        int width = 0;
        bool tab = false;
        for (; at <= last; ++at) {
            const QChar c = m_text1.charAt(at);
            if (c == QChar(kTab))
                tab = true;
            else if (c == QChar(kSpace))
                ++width;
            else
                break;
        }
        // Blank lines say nothing; block comment lines (" * ...") are aligned, not
        // indented.
        if (at > last || m_text1.charAt(at) == QChar(kStar))
            return;
        if (tab)
            m_tabs = true;
        else if (width > 0)
            m_spaces = true;
        if (!m_widths.contains(width))
            m_widths.append(width);
    }

    IndentStyle style()
    {
        IndentStyle result;
        result.spaces = m_spaces && !m_tabs;
        std::sort(m_widths.begin(), m_widths.end());
        int step = 0;
        for (qsizetype i = 1; i < m_widths.size(); ++i) {
            const int d = m_widths[i] - m_widths[i - 1];
            if (step == 0 || d < step)
                step = d;
        }
        result.unit = step > 0 ? step : kDefaultUnit;
        return result;
    }

private:
    const TextBox &m_text1;
    qint64 m_budget = kStyleChars;
    bool m_tabs = false;
    bool m_spaces = false;
    QVarLengthArray<int, 16> m_widths;
};

// Steps back over a line break that ends just before `first`: the last position of
// the line before it.
qint64 endOfLineBefore(const TextBox &text1, qint64 first)
{
    qint64 at = first - 1;
    if (text1.charAt(at) == QChar(kLf) && text1.charAt(at - 1) == QChar(kCr))
        --at;
    return at - 1;
}

// Steps over the line break after `last`: the first position of the next line.
qint64 startOfLineAfter(const TextBox &text1, qint64 last)
{
    qint64 at = last + 1;
    if (text1.charAt(at) == QChar(kCr) && text1.charAt(at + 1) == QChar(kLf))
        ++at;
    return at + 1;
}

} // namespace

IndentStyle indentStyle(const TextBox &text1, qint64 caret)
{
    StyleReader reader(text1);
    // The caret's own line is the one being indented: the lines above it tell.
    const qint64 caretLine = reader.lineStart(caret);
    qint64 first = caretLine;
    for (int n = 0; n < kStyleLines && first > 1 && !reader.decided(); ++n) {
        const qint64 last = endOfLineBefore(text1, first);
        first = reader.lineStart(last);
        if (first == 0)
            break;
        reader.read(first, last);
    }
    // Nothing indented above, as on a class's first line: the lines below tell.
    if (caretLine != 0 && !reader.sawIndent()) {
        const qint64 length = text1.length();
        qint64 last = reader.lineEnd(caretLine, length);
        for (int n = 0; n < kStyleLines && last >= 0 && last < length && !reader.decided(); ++n) {
            const qint64 next = startOfLineAfter(text1, last);
            last = reader.lineEnd(next, length);
            if (last >= 0)
                reader.read(next, last);
        }
    }
    return reader.style();
}

namespace {

qint64 leadingSpaces(const TextBox &text1, qint64 first, qint64 last)
{
    qint64 at = first;
    while (at <= last && text1.charAt(at) == QChar(kSpace))
        ++at;
    return at - first;
}

void indentNewLine(EditorState &state, TextBox &text1, qint64 s)
{
    if (state.lastkey != kCr)
        return;
    const qint64 a = s - 1; // the CR of the line break just typed
    const bool afterBrace = s >= 3 && text1.charAt(s - 2) == QChar(kOpenBrace);
    const IndentStyle style = indentStyle(text1, s);
    if (style.spaces) {
        // Spaces: the line's own leading spaces, one unit more after "{".
        qint64 j = a;
        while (j > 1 && !isBreak(text1.charAt(j - 1)))
            --j;
        const qint64 k = leadingSpaces(text1, j, a - 1) + (afterBrace ? style.unit : 0);
        if (k != 0)
            text1.setSelText(QString(k, QChar(kSpace)));
        state.lastkey = 0;
        return;
    }
    qint64 k = afterBrace ? 1 : 0;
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

void replaceBefore(TextBox &text1, qint64 start, qint64 length, const QString &with)
{
    text1.setSelStart(start);
    text1.setSelLength(length);
    g_inBraceChain = true;
    text1.setSelText(with);
    g_inBraceChain = false;
}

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
    if (pairs != 0) {
        const qint64 start = s - 2 * pairs; // the caret before the first TAB of the run
        replaceBefore(text1, start, 2 * pairs, QString(pairs, QChar(kCloseBrace)));
        text1.setSelStart(start + pairs);
        return;
    }
    // Only spaces before the brace on its line, in a file indented with spaces: one
    // unit goes.
    qint64 first = s - 1;
    while (first >= 1 && text1.charAt(first) == QChar(kSpace))
        --first;
    if (first == s - 1 || (first >= 1 && !isBreak(text1.charAt(first))))
        return;
    const IndentStyle style = indentStyle(text1, s);
    if (!style.spaces)
        return;
    const qint64 spaces = qMin<qint64>(style.unit, s - 1 - first);
    replaceBefore(text1, s - 1 - spaces, spaces + 1, QStringLiteral("}"));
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
