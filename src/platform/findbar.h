#pragma once

#include "findrules.h"

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QThreadPool;

namespace ruko {

class QtTextBox;

// The find bar under the text box: searches as the user types, marks the matches on
// screen, counts them, and replaces one or all. This
// only shows them on the box; the rules are given. Every search runs on a worker
// over a snapshot of the text; what the user asks for meanwhile waits in order for
// its result, and anything newer cancels it.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(QtTextBox &box, const FindRules &rules, QWidget *parent = nullptr);
    ~FindBar() override;

    void openFind();
    void openReplace();
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();
    // Hides the bar; the keyboard goes back to the text box, the match stays selected.
    void closeBar();

    QLineEdit *findField() const { return m_find; }
    QLineEdit *replaceField() const { return m_replace; }
    QCheckBox *caseOption() const { return m_case; }
    QCheckBox *wordOption() const { return m_word; }
    QCheckBox *regexOption() const { return m_regex; }
    QPushButton *replaceButton() const { return m_replaceOne; }
    QPushButton *replaceAllButton() const { return m_replaceAll; }
    QString statusText() const;
    bool replaceShown() const;
    // Where searches run.
    static QThreadPool *searchPool();
    // A search runs, or a request waits for one.
    bool isSearching() const { return m_running || !m_pending.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the user asked for, in order, each run once the matches it needs are known.
    enum class Step {
        FromOrigin,
        Next,
        Previous,
        ReplaceOne,
        NextAfter, // the next match after a replacement, from `at`
        ReplaceAll,
        Count,
    };
    struct Pending
    {
        Step step;
        qsizetype at = 0;
        // Where the caret stood when asked: searching as you type moves it only if
        // the user has not moved it since.
        int anchor = 0;
        int position = 0;
    };
    struct Link;

    SearchOptions options() const;
    bool patternValid() const;
    const QString &snapshotText();
    void forgetMatches();
    void request(Step step, qsizetype at = 0);
    void runPending();
    void run(const Pending &p);
    void startSearch(bool forReplace);
    void cancelSearch();
    void searchDone(quint64 generation, bool forReplace, const FindResult &result);
    void searchFromOrigin();
    void goFromOrigin();
    void goNext();
    void goPrevious();
    void goNextAfter(qsizetype at);
    void replaceSelected();
    void replaceEverything();
    void goTo(qsizetype index);
    void showCount();
    void markVisible();
    void editText(const std::function<void()> &edit);
    bool replacementOnTop() const;
    void undoReplacement();
    QList<QWidget *> replaceRow() const;
    QList<QAbstractButton *> actionButtons() const;

    QtTextBox &m_box;
    const FindRules &m_rules;
    QPlainTextEdit *m_edit;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QLabel *m_replaceLabel;
    QCheckBox *m_case;
    QCheckBox *m_word;
    QCheckBox *m_regex;
    QPushButton *m_replaceOne;
    QPushButton *m_replaceAll;
    QLabel *m_status;
    // Where searching as you type starts: the caret when the search began.
    int m_origin = 0;
    // The box's text with '\n' between lines (positions as the widget's), kept until
    // the text changes, and the matches in it, kept until the text, the pattern or an
    // option changes.
    QString m_text;
    bool m_textKnown = false;
    QList<TextMatch> m_matches;
    bool m_matchesKnown = false;
    // A replacement by a regular expression: every match with what replaces it.
    FindResult m_replacements;
    bool m_replacementsKnown = false;
    bool m_tooComplex = false;
    QList<Pending> m_pending;
    // The search under way: which text and pattern it is for, and its cancel flag.
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_runningForReplace = false;
    quint64 m_runningGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<Link> m_link;
    bool m_barIsEditing = false; // a replacement of the bar is changing the text
    mutable QString m_validPattern;
    mutable SearchOptions m_validOptions;
    mutable bool m_valid = false;
    mutable bool m_validKnown = false;
    // After a replacement, Ctrl+Z in the bar undoes it, until a field is edited; the
    // undo puts the caret where the replacement began.
    int m_undoSteps = -1;
    int m_replacedAt = 0;
    bool m_barTakesUndo = false;
    // Counting again after the user's edits waits for a pause in typing.
    QTimer m_recount;
};

} // namespace ruko
