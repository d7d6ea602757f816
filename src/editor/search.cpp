#include "search.h"

#include <algorithm>

namespace ruko {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.isMark();
}

} // namespace

TextSearch::TextSearch(const QString &pattern, SearchOptions options)
    : m_pattern(pattern), m_options(options)
{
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
    m_re = QRegularExpression(pattern, flags);
    m_valid = m_re.isValid();
    if (m_valid)
        m_re.optimize();
}

bool TextSearch::wordBoundsHold(QStringView text, qsizetype start, qsizetype end) const
{
    if (!m_options.wholeWord)
        return true;
    if (start > 0 && isWordChar(text.at(start - 1)))
        return false;
    return end >= text.size() || !isWordChar(text.at(end));
}

// Calls visit(match, regexMatch) for every match, left to right.
template <typename Visit>
void TextSearch::forEachMatch(const QString *owner, QStringView text, Visit visit) const
{
    if (!m_valid)
        return;
    const Qt::CaseSensitivity cs =
        m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    while (from <= text.size()) {
        if (!m_options.regex) {
            const qsizetype at = text.indexOf(QStringView(m_pattern), from, cs);
            if (at < 0)
                return;
            const qsizetype end = at + m_pattern.size();
            if (!wordBoundsHold(text, at, end)) {
                from = at + 1;
                continue;
            }
            visit(TextMatch{at, m_pattern.size()}, QRegularExpressionMatch());
            from = end;
            continue;
        }
        const QRegularExpressionMatch m = owner ? m_re.match(*owner, from) : m_re.match(text, from);
        if (!m.hasMatch())
            return;
        const qsizetype at = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        if (end == at || !wordBoundsHold(text, at, end)) {
            // An empty match finds nothing; a match inside a word may hide a whole
            // word that starts further on.
            from = at + 1;
            continue;
        }
        visit(TextMatch{at, end - at}, m);
        from = end;
    }
}

QList<TextMatch> TextSearch::findAll(QStringView text) const
{
    QList<TextMatch> matches;
    forEachMatch(nullptr, text,
                 [&](TextMatch m, const QRegularExpressionMatch &) { matches.append(m); });
    return matches;
}

qsizetype TextSearch::count(QStringView text) const
{
    qsizetype n = 0;
    forEachMatch(nullptr, text, [&](TextMatch, const QRegularExpressionMatch &) { ++n; });
    return n;
}

QString TextSearch::replacementFor(const QString &text, TextMatch match,
                                   const QString &replacement) const
{
    if (!m_options.regex || !m_valid)
        return replacement;
    const QRegularExpressionMatch m = m_re.match(text, match.start, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? expandReplacement(replacement, m) : replacement;
}

ReplaceResult TextSearch::replaceAll(const QString &text, const QString &replacement) const
{
    ReplaceResult result;
    qsizetype copied = 0;
    forEachMatch(&text, text, [&](TextMatch m, const QRegularExpressionMatch &re) {
        if (result.matches.isEmpty())
            result.text.reserve(text.size() + 64);
        result.text.append(QStringView(text).mid(copied, m.start - copied));
        const qsizetype at = result.text.size();
        result.text.append(m_options.regex ? expandReplacement(replacement, re) : replacement);
        result.matches.append(m);
        result.replaced.append({at, result.text.size() - at});
        copied = m.end();
    });
    if (result.matches.isEmpty()) {
        result.text = text;
        return result;
    }
    result.text.append(QStringView(text).mid(copied));
    return result;
}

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

qsizetype nextMatchIndex(const QList<TextMatch> &matches, qsizetype from)
{
    if (matches.isEmpty())
        return -1;
    const auto it = std::lower_bound(matches.begin(), matches.end(), from,
                                     [](const TextMatch &m, qsizetype p) { return m.start < p; });
    return it == matches.end() ? 0 : it - matches.begin();
}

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

qsizetype TextSearchRules::next(const QList<TextMatch> &matches, qsizetype from) const
{
    return nextMatchIndex(matches, from);
}

qsizetype TextSearchRules::previous(const QList<TextMatch> &matches, qsizetype before) const
{
    return previousMatchIndex(matches, before);
}

} // namespace ruko
