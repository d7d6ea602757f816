#pragma once

#include <QStringView>
#include <vector>

namespace ruko {

// The bracket beside the caret and its partner, in a text whose code characters
// are flagged in `code` (brackets in comments and literals do not count).
struct BracketMatch
{
    qsizetype bracket = -1; // the bracket beside the caret, -1 for none
    qsizetype partner = -1; // its partner, -1 for none
    // No partner, or a closing one of another kind: the bracket is unmatched. When
    // the search reached the end of the text it was given without an answer, and
    // that was not the whole text, neither is known (both stay -1 / false).
    bool unmatched = false;
};

inline bool isBracket(char16_t c)
{
    return c == u'(' || c == u')' || c == u'{' || c == u'}' || c == u'[' || c == u']';
}

// The caret is a position between characters. The character after it is taken
// first, then the one before. atStart / atEnd: whether the text begins at the
// document's start and ends at its end, so that running off it means no partner.
BracketMatch matchBracket(QStringView text, const std::vector<bool> &code, qsizetype caret,
                          bool atStart = true, bool atEnd = true);

} // namespace ruko
