#pragma once

#include "platform/findrules.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace ruko {

// One pattern with its options, ready to run over texts. Matches never overlap and
// are never empty; a whole word has no letter, digit, '_' or '$' beside it.
class TextSearch
{
public:
    TextSearch(const QString &pattern, SearchOptions options);

    // False for an empty pattern or a regular expression that does not compile.
    bool isValid() const { return m_valid; }

    QList<TextMatch> findAll(QStringView text) const;
    qsizetype count(QStringView text) const;
    // Every match, and with `replacement` what replaces each (for a regular expression);
    // gives up between two match calls once `cancelled` is set.
    FindResult find(QStringView text, const std::atomic_bool *cancelled = nullptr,
                    const QString *replacement = nullptr) const;

    // What replaces `match` of `text`: the replacement as written, or for a regular
    // expression with \0 to \9 standing for its groups and \\ for a backslash.
    QString replacementFor(const QString &text, TextMatch match, const QString &replacement) const;

    ReplaceResult replaceAll(const QString &text, const QString &replacement) const;

private:
    template <typename Visit>
    SearchEnd forEachMatch(QStringView text, const std::atomic_bool *cancelled, Visit visit) const;
    QRegularExpressionMatch matchFrom(QStringView text, qsizetype from,
                                      const std::atomic_bool *cancelled, SearchEnd &end) const;
    bool wordBoundsHold(QStringView text, qsizetype start, qsizetype end) const;

    QString m_pattern;
    SearchOptions m_options;
    QRegularExpression m_re;
    bool m_valid = false;
};

// Where a search goes among `matches` (sorted, as findAll gives them): the first that
// starts at or after `from`, else the first of all (the search wraps); -1 for none.
qsizetype nextMatchIndex(const QList<TextMatch> &matches, qsizetype from);
// The last that starts before `before`, else the last of all; -1 for none.
qsizetype previousMatchIndex(const QList<TextMatch> &matches, qsizetype before);

// The rules above, as the find bar asks for them.
class TextSearchRules : public FindRules
{
public:
    bool isValid(const QString &pattern, SearchOptions options) const override;
    QList<TextMatch> findAll(QStringView text, const QString &pattern,
                             SearchOptions options) const override;
    QString replacementFor(const QString &text, TextMatch match, const QString &pattern,
                           SearchOptions options, const QString &replacement) const override;
    ReplaceResult replaceAll(const QString &text, const QString &pattern, SearchOptions options,
                             const QString &replacement) const override;
    qsizetype next(const QList<TextMatch> &matches, qsizetype from) const override;
    qsizetype previous(const QList<TextMatch> &matches, qsizetype before) const override;
    FindTask findTask(const QString &pattern, SearchOptions options,
                      const QString *replacement) const override;
};

// How many steps the expression engine may take from one place in the text before it
// gives up: enough for any expression a learner writes, few enough that no single
// call runs for long.
inline constexpr int kEngineMatchLimit = 100000;

// Expands \0 to \9 and \\ in a regular expression's replacement from a match.
QString expandReplacement(const QString &replacement, const QRegularExpressionMatch &match);

} // namespace ruko
