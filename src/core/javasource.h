#pragma once

// Where the comments and literals of a Java source end, for the scans that read its
// code only. Each takes the position after the opening characters.
namespace ruko::javasource {

using Ptr = const char16_t *;

inline bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// To the line end, which is code again.
inline Ptr pastLineComment(Ptr p, Ptr end)
{
    while (p < end && !isLineEnd(*p))
        ++p;
    return p;
}

// Past the closing "*/", or to the end of an unclosed comment.
inline Ptr pastBlockComment(Ptr p, Ptr end)
{
    for (; p < end; ++p) {
        if (*p == u'*' && p + 1 < end && p[1] == u'/')
            return p + 2;
    }
    return end;
}

// A backslash and the character it escapes.
inline Ptr afterEscape(Ptr p, Ptr end)
{
    return end - p > 2 ? p + 2 : end;
}

// Past the closing quote. A literal left open ends at its line end, as javac's
// error does, so that the next lines are read as code; a backslash does not carry
// it over the line end.
inline Ptr pastQuoted(Ptr p, Ptr end, char16_t quote)
{
    while (p < end) {
        const char16_t c = *p;
        if (c == u'\\' && p + 1 < end && isLineEnd(p[1]))
            return p + 1;
        if (c == u'\\')
            p = afterEscape(p, end);
        else if (c == quote)
            return p + 1;
        else if (isLineEnd(c))
            return p;
        else
            ++p;
    }
    return end;
}

// Past the closing """; escapes as in strings, line ends included.
inline Ptr pastTextBlock(Ptr p, Ptr end)
{
    while (p < end) {
        if (*p == u'\\')
            p = afterEscape(p, end);
        else if (*p == u'"' && p + 2 < end && p[1] == u'"' && p[2] == u'"')
            return p + 3;
        else
            ++p;
    }
    return end;
}

} // namespace ruko::javasource
