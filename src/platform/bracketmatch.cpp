/*
 * Matches the bracket beside the caret with its partner, scanning forward from an opening bracket
 * and backward from a closing one. Characters flagged false in `code` are skipped, and positions
 * past the end of `code` count as code.
 */
#include "bracketmatch.h"

namespace ruko {

namespace {

bool isOpening(char16_t c)
{
    return c == u'(' || c == u'{' || c == u'[';
}

// The default case serves ']'; callers pass only brackets.
char16_t partnerOf(char16_t c)
{
    switch (c) {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    case u'[':
        return u']';
    default:
        return u'[';
    }
}

bool isCodeBracket(QStringView text, const std::vector<bool> &code, qsizetype i)
{
    return i >= 0 && i < text.size() && isBracket(text[i].unicode()) &&
           (i >= qsizetype(code.size()) || code[size_t(i)]);
}

} // namespace

BracketMatch matchBracket(QStringView text, const std::vector<bool> &code, qsizetype caret,
                          bool atStart, bool atEnd)
{
    BracketMatch match;
    if (isCodeBracket(text, code, caret))
        match.bracket = caret;
    else if (isCodeBracket(text, code, caret - 1))
        match.bracket = caret - 1;
    else
        return match;

    const char16_t c = text[match.bracket].unicode();
    const bool forward = isOpening(c);
    const qsizetype step = forward ? 1 : -1;
    // Brackets of any kind nest; the first one that closes at depth 0 is the
    // partner if it is of the right kind.
    int depth = 0;
    for (qsizetype i = match.bracket + step; i >= 0 && i < text.size(); i += step) {
        const char16_t d = text[i].unicode();
        if (!isBracket(d) || (i < qsizetype(code.size()) && !code[size_t(i)]))
            continue;
        // A bracket facing the search's own direction nests, of any kind. For example, in "([)"
        // from 0, '[' raises depth to 1 and ')' lowers it to 0, so the scan runs off the end.
        if (isOpening(d) == forward) {
            ++depth;
        } else if (depth > 0) {
            --depth;
        } else {
            if (d == partnerOf(c))
                match.partner = i;
            else
                match.unmatched = true;
            return match;
        }
    }
    // Running off the text only proves there is no partner when the text reaches the document's
    // edge that way.
    match.unmatched = forward ? atEnd : atStart;
    return match;
}

} // namespace ruko
