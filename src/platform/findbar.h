#pragma once

#include "findrules.h"

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ruko {

class QtTextBox;

// The find bar under the text box: searches as the user types, marks the matches on
// screen, counts them, and replaces one or all. This
// only shows them on the box; the rules are given.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(QtTextBox &box, const FindRules &rules, QWidget *parent = nullptr);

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SearchOptions options() const;
    bool patternValid() const;
    const QString &text();
    const QList<TextMatch> &matches();
    void forgetMatches();
    void searchFromOrigin();
    void goTo(qsizetype index);
    void showCount();
    void markVisible();
    void textEdited();
    void editText(const std::function<void()> &edit);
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
    // The box's text with '\n' between lines (positions as the widget's) and the
    // matches in it, both kept until the text, the pattern or an option changes.
    QString m_text;
    bool m_textKnown = false;
    QList<TextMatch> m_matches;
    bool m_matchesKnown = false;
    bool m_ownEdit = false;
    // Counting again after the user's edits waits for a pause in typing.
    QTimer m_recount;
};

} // namespace ruko
