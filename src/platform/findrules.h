#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <functional>

namespace ruko {

struct SearchOptions
{
    bool caseSensitive = false;
    bool wholeWord = false;
    bool regex = false;
};

struct TextMatch
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    friend bool operator==(const TextMatch &, const TextMatch &) = default;
};

struct ReplaceResult
{
    QString text;              // the text with every match replaced
    QList<TextMatch> matches;  // what was replaced, in the given text
    QList<TextMatch> replaced; // where each replacement stands in the new text
};

// How a search over a whole text ended.
enum class SearchEnd {
    Done,
    Cancelled,  // given up between two match calls, on request
    TooComplex, // the expression engine stopped on its own limit
};

struct FindResult
{
    QList<TextMatch> matches;
    // For a replacement by a regular expression: what replaces each match.
    QStringList replacements;
    SearchEnd end = SearchEnd::Done;
};

// A search that holds all it needs, to run on any thread over a text; it gives up
// between two match calls once `cancelled` is set.
using FindTask = std::function<FindResult(QStringView text, const std::atomic_bool &cancelled)>;

// The search and replace rules the find bar shows on the text box.
class FindRules
{
public:
    virtual ~FindRules() = default;
    // False for an empty pattern or one that cannot be searched for.
    virtual bool isValid(const QString &pattern, SearchOptions options) const = 0;
    // Every match, left to right.
    virtual QList<TextMatch> findAll(QStringView text, const QString &pattern,
                                     SearchOptions options) const = 0;
    // What replaces one match of the text.
    virtual QString replacementFor(const QString &text, TextMatch match, const QString &pattern,
                                   SearchOptions options, const QString &replacement) const = 0;
    virtual ReplaceResult replaceAll(const QString &text, const QString &pattern,
                                     SearchOptions options, const QString &replacement) const = 0;
    // Every match as a task; with `replacement`, also what replaces each match.
    virtual FindTask findTask(const QString &pattern, SearchOptions options,
                              const QString *replacement = nullptr) const = 0;
    // Which match a search forward from `from`, or backward from before `before`,
    // reaches; -1 for none.
    virtual qsizetype next(const QList<TextMatch> &matches, qsizetype from) const = 0;
    virtual qsizetype previous(const QList<TextMatch> &matches, qsizetype before) const = 0;
};

} // namespace ruko
