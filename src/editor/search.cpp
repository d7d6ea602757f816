/*
 * Finds plain or regular-expression matches in a text for listing, counting, stepping through and
 * replacing. A TextSearch is built once from a pattern and options, and forEachMatch drives every
 * query: it uses indexOf for plain text and matchFrom for expressions, and applies the whole-word
 * rule to each hit. find, count, findAll and replaceAll collect what forEachMatch visits, and find
 * and replaceAll give back no partial result when a search is stopped. TextSearchRules builds a
 * fresh TextSearch for each call, and findTask packages a shared one for a worker thread together
 * with a cancel flag.
 */
#include "search.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace ruko {

namespace {

// Besides letters and digits, '_' and '$' count as word characters, as they do in Java
// identifiers. Marks count too, so a combining accent does not split a word.
bool isWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'_' || c == U'$' || QChar::isMark(c);
}

// The whole character that ends right before `at`, and the one that starts at `at`.
char32_t characterBefore(QStringView text, qsizetype at)
{
    // Callers pass at > 0. A low surrogate without its high half is returned as it stands.
    const QChar c = text.at(at - 1);
    if (c.isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), c);
    return c.unicode();
}

char32_t characterAt(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

// One character on from `at`: a surrogate pair is one character.
qsizetype stepFrom(QStringView text, qsizetype at)
{
    // Stepping over a whole pair keeps a retry from starting between the two halves.
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return at + 2;
    return at + 1;
}

// False on any lone high or low surrogate; a valid pair is skipped as one.
bool isValidUtf16(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (!c.isHighSurrogate() || i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
            return false;
        ++i;
    }
    return true;
}

// The text with every lone surrogate as U+FFFD: same length, so the same positions.
QString withWholeCharacters(QStringView text)
{
    QString fixed = text.toString();
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        if (!fixed.at(i).isSurrogate())
            continue;
        if (fixed.at(i).isHighSurrogate() && i + 1 < fixed.size() &&
            fixed.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        fixed[i] = QChar::ReplacementCharacter;
    }
    return fixed;
}

// The engine looks at this much text from where a search starts, so that a search
// that finds nothing still comes back (to be cancelled) now and then.
constexpr qsizetype kWindow = 16 * 1024;

} // namespace

TextSearch::TextSearch(const QString &pattern, SearchOptions options)
    : m_pattern(pattern), m_options(options)
{
    // An empty pattern returns before m_valid is set. A plain pattern is valid as it is, and an
    // expression is valid only when it compiles.
    if (pattern.isEmpty())
        return;
    if (!options.regex) {
        m_valid = true;
        return;
    }
    QRegularExpression::PatternOptions flags =
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // The engine's own limit, lowered: it stops from any one place after that many
    // steps, where a backtracking expression would run for minutes.
    m_re = QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)").arg(kEngineMatchLimit) + pattern,
                              flags);
    // Compiled for the machine at its first match, on whichever thread searches.
    m_valid = m_re.isValid();
}

// With wholeWord set, "ab" at 1 in "xab y" fails because 'x' before it is a word character.
bool TextSearch::wordBoundsHold(QStringView text, qsizetype start, qsizetype end) const
{
    if (!m_options.wholeWord)
        return true;
    if (start > 0 && isWordChar(characterBefore(text, start)))
        return false;
    return end >= text.size() || !isWordChar(characterAt(text, end));
}

// The first match at or after `from`. The engine is given a window of the text at a
// time; a match that might go on past the window's end is looked for again with more.
// The text was checked once to be whole UTF-16: no call checks it again.
QRegularExpressionMatch TextSearch::matchFrom(QStringView text, qsizetype from,
                                              const std::atomic_bool *cancelled,
                                              SearchEnd &end) const
{
    // Example: from 0 in a 40000-character text the first window stops at 16384. A match ending
    // before stop is final. A match or partial match that may run on restarts at its start with
    // the window doubled. An empty window moves from to stop and resets the size.
    qsizetype window = kWindow;
    while (true) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            end = SearchEnd::Cancelled;
            return {};
        }
        qsizetype stop = text.size() - from <= window ? text.size() : from + window;
        // Keeps a surrogate pair whole at the window's edge.
        if (stop < text.size() && text.at(stop - 1).isHighSurrogate())
            ++stop;
        const bool whole = stop == text.size();
        // Partial matching reports a match that might go on past the cut, where a normal match
        // would end it at stop. The subject check is skipped because forEachMatch has already made
        // the text whole UTF-16.
        const QRegularExpressionMatch m = m_re.match(
            text.left(stop), from,
            whole ? QRegularExpression::NormalMatch : QRegularExpression::PartialPreferFirstMatch,
            QRegularExpression::DontCheckSubjectStringMatchOption);
        // Any invalid result is reported as TooComplex.
        if (!m.isValid()) {
            end = SearchEnd::TooComplex;
            return {};
        }
        // A match ending exactly at stop might be cut short, so it is accepted there only once the
        // window reaches the text's end.
        if (whole || (m.hasMatch() && m.capturedEnd() < stop))
            return m;
        if (m.hasMatch() || m.hasPartialMatch()) {
            // Clamped so that from never moves backwards and never passes the window's end.
            from = qBound(from, m.capturedStart(), stop);
            window *= 2;
            continue;
        }
        // Nothing starts before the window's end.
        from = stop;
        window = kWindow;
    }
}

// Calls visit(match, regexMatch) for every match, left to right.
template <typename Visit>
SearchEnd TextSearch::forEachMatch(QStringView text, const std::atomic_bool *cancelled,
                                   Visit visit) const
{
    // An invalid search visits nothing and reports Done.
    if (!m_valid)
        return SearchEnd::Done;
    // Lone surrogates become U+FFFD in a copy of the same length, so every position visited still
    // fits the caller's text.
    if (m_options.regex && !isValidUtf16(text)) {
        const QString fixed = withWholeCharacters(text);
        return forEachMatch(fixed, cancelled, visit);
    }
    const Qt::CaseSensitivity cs =
        m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    // from may equal the size, because an expression can still match at the very end.
    while (from <= text.size()) {
        if (!m_options.regex) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                return SearchEnd::Cancelled;
            const qsizetype at = text.indexOf(QStringView(m_pattern), from, cs);
            if (at < 0)
                return SearchEnd::Done;
            const qsizetype end = at + m_pattern.size();
            if (!wordBoundsHold(text, at, end)) {
                // A plain hit that fails the word test is retried one character on, so overlapping
                // candidates are still tried: "aa" in "aaa aa" fails at 0 and at 1, then succeeds
                // at 4.
                from = stepFrom(text, at);
                continue;
            }
            visit(TextMatch{at, m_pattern.size()}, QRegularExpressionMatch());
            // Matches never overlap: the next search starts where this one ended.
            from = end;
            continue;
        }
        SearchEnd ended = SearchEnd::Done;
        const QRegularExpressionMatch m = matchFrom(text, from, cancelled, ended);
        if (ended != SearchEnd::Done)
            return ended;
        if (!m.hasMatch())
            return SearchEnd::Done;
        const qsizetype at = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        if (end == at || !wordBoundsHold(text, at, end)) {
            // An empty match finds nothing; a match inside a word may hide a whole
            // word that starts further on.
            from = stepFrom(text, at);
            continue;
        }
        visit(TextMatch{at, end - at}, m);
        from = end;
    }
    return SearchEnd::Done;
}

QList<TextMatch> TextSearch::findAll(QStringView text) const
{
    return find(text).matches;
}

qsizetype TextSearch::count(QStringView text) const
{
    qsizetype n = 0;
    forEachMatch(text, nullptr, [&](TextMatch, const QRegularExpressionMatch &) { ++n; });
    return n;
}

FindResult TextSearch::find(QStringView text, const std::atomic_bool *cancelled,
                            const QString *replacement) const
{
    FindResult result;
    const bool expand = replacement && m_options.regex;
    result.end = forEachMatch(text, cancelled, [&](TextMatch m, const QRegularExpressionMatch &re) {
        result.matches.append(m);
        if (expand)
            result.replacements.append(expandReplacement(*replacement, re));
    });
    // A stopped search discards everything collected, so callers never see a partial list.
    if (result.end != SearchEnd::Done) {
        result.matches.clear();
        result.replacements.clear();
    }
    return result;
}

QString TextSearch::replacementFor(const QString &text, TextMatch match,
                                   const QString &replacement) const
{
    if (!m_options.regex || !m_valid)
        return replacement;
    // The match is redone anchored at the stored start, so the replacement uses that match's own
    // groups. When nothing matches there, the literal replacement is used.
    const QRegularExpressionMatch m = m_re.match(text, match.start, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? expandReplacement(replacement, m) : replacement;
}

ReplaceResult TextSearch::replaceAll(const QString &text, const QString &replacement) const
{
    ReplaceResult result;
    qsizetype copied = 0;
    const SearchEnd end =
        forEachMatch(text, nullptr, [&](TextMatch m, const QRegularExpressionMatch &re) {
            // The output buffer is reserved only once a first match exists.
            if (result.matches.isEmpty())
                result.text.reserve(text.size() + 64);
            result.text.append(QStringView(text).mid(copied, m.start - copied));
            const qsizetype at = result.text.size();
            result.text.append(m_options.regex ? expandReplacement(replacement, re) : replacement);
            result.matches.append(m);
            // Positions are in the new text. Example: "a-a" with the plain pattern "a" and "bb"
            // gives matches (0,1) and (2,1), replaced (0,2) and (3,2), and the text "bb-bb".
            result.replaced.append({at, result.text.size() - at});
            copied = m.end();
        });
    // A stopped search, or one with no match, returns the text unchanged with empty lists.
    if (end != SearchEnd::Done || result.matches.isEmpty()) {
        result = ReplaceResult();
        result.text = text;
        return result;
    }
    result.text.append(QStringView(text).mid(copied));
    return result;
}

// Only \0 to \9 and a doubled backslash are escapes; a backslash before anything else, or at the
// end, stays literal. E.g. "\1.\q" with group 1 "ab" gives "ab.\q".
QString expandReplacement(const QString &replacement, const QRegularExpressionMatch &match)
{
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('\\') || i + 1 == replacement.size()) {
            out.append(c);
            continue;
        }
        const QChar next = replacement.at(i + 1);
        // The ASCII test keeps other Unicode digits literal.
        if (next.isDigit() && next.unicode() < 128) {
            out.append(match.captured(next.unicode() - '0'));
            ++i;
        } else if (next == QLatin1Char('\\')) {
            out.append(next);
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Takes matches sorted by start, as forEachMatch produces them, and wraps to 0 past the last. With
// starts 3, 10 and 20, from 11 gives 2 and from 21 gives 0. The result is -1 only for an empty
// list.
qsizetype nextMatchIndex(const QList<TextMatch> &matches, qsizetype from)
{
    if (matches.isEmpty())
        return -1;
    const auto it = std::lower_bound(matches.begin(), matches.end(), from,
                                     [](const TextMatch &m, qsizetype p) { return m.start < p; });
    return it == matches.end() ? 0 : it - matches.begin();
}

// Wraps to the last match. With starts 3, 10 and 20, before 10 gives 0 and before 3 gives 2.
qsizetype previousMatchIndex(const QList<TextMatch> &matches, qsizetype before)
{
    if (matches.isEmpty())
        return -1;
    const auto it = std::lower_bound(matches.begin(), matches.end(), before,
                                     [](const TextMatch &m, qsizetype p) { return m.start < p; });
    return it == matches.begin() ? matches.size() - 1 : (it - matches.begin()) - 1;
}

bool TextSearchRules::isValid(const QString &pattern, SearchOptions options) const
{
    // Each call builds a fresh TextSearch, so an expression is compiled again on every call.
    return TextSearch(pattern, options).isValid();
}

QList<TextMatch> TextSearchRules::findAll(QStringView text, const QString &pattern,
                                          SearchOptions options) const
{
    return TextSearch(pattern, options).findAll(text);
}

QString TextSearchRules::replacementFor(const QString &text, TextMatch match,
                                        const QString &pattern, SearchOptions options,
                                        const QString &replacement) const
{
    return TextSearch(pattern, options).replacementFor(text, match, replacement);
}

ReplaceResult TextSearchRules::replaceAll(const QString &text, const QString &pattern,
                                          SearchOptions options, const QString &replacement) const
{
    return TextSearch(pattern, options).replaceAll(text, replacement);
}

FindTask TextSearchRules::findTask(const QString &pattern, SearchOptions options,
                                   const QString *replacement) const
{
    // The task owns its search: it may outlive these rules on a worker thread.
    auto search = std::make_shared<const TextSearch>(pattern, options);
    // The replacement is copied into the task, so the caller's string need not outlive it.
    const std::optional<QString> with =
        replacement ? std::optional<QString>(*replacement) : std::nullopt;
    return [search, with](QStringView text, const std::atomic_bool &cancelled) {
        return search->find(text, &cancelled, with ? &*with : nullptr);
    };
}

qsizetype TextSearchRules::next(const QList<TextMatch> &matches, qsizetype from) const
{
    return nextMatchIndex(matches, from);
}

qsizetype TextSearchRules::previous(const QList<TextMatch> &matches, qsizetype before) const
{
    return previousMatchIndex(matches, before);
}

} // namespace ruko
