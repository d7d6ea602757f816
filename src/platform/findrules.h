#pragma once

#include <QList>
#include <QString>
#include <QStringView>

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
    // Which match a search forward from `from`, or backward from before `before`,
    // reaches; -1 for none.
    virtual qsizetype next(const QList<TextMatch> &matches, qsizetype from) const = 0;
    virtual qsizetype previous(const QList<TextMatch> &matches, qsizetype before) const = 0;
};

} // namespace ruko
