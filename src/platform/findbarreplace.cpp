// The find bar's replacing (one match, or every match as one edit and one undo step),
// its undoing, and the keys the bar takes.
#include "findbar.h"

#include "findbarshared.h"
#include "qttextbox.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace ruko {

void FindBar::editText(const std::function<void()> &edit)
{
    m_barIsEditing = true;
    m_box.replaceEdit(edit);
    m_barIsEditing = false;
    m_undoSteps = m_edit->document()->availableUndoSteps();
    m_barTakesUndo = true;
}

bool FindBar::replacementOnTop() const
{
    return m_undoSteps >= 0 && m_edit->document()->availableUndoSteps() == m_undoSteps;
}

void FindBar::undoReplacement()
{
    m_edit->undo();
    // The widget leaves the caret where the last of the replaced places was undone.
    QTextCursor c = m_edit->textCursor();
    c.setPosition(qMin(m_replacedAt, m_edit->document()->characterCount() - 1));
    m_edit->setTextCursor(c);
    m_edit->ensureCursorVisible();
    m_undoSteps = -1;
    m_barTakesUndo = false;
}

void FindBar::replaceOne()
{
    if (!patternValid())
        return;
    request(Step::ReplaceOne);
}

void FindBar::replaceSelected()
{
    QTextCursor c = m_edit->textCursor();
    const TextMatch selected{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    if (matchIndexOf(m_matches, selected) < 0) {
        // Nothing found is selected yet: show the next match first.
        goNext();
        return;
    }
    const QString replacement = m_rules.replacementFor(snapshotText(), selected, m_find->text(),
                                                       options(), m_replace->text());
    m_replacedAt = int(selected.start);
    editText([&] {
        c.beginEditBlock();
        c.insertText(replacement);
        c.endEditBlock();
        m_edit->setTextCursor(c);
    });
    m_pending.prepend({Step::NextAfter, c.position()});
}

void FindBar::goNextAfter(qsizetype at)
{
    const qsizetype next = m_rules.next(m_matches, at);
    if (next < 0) {
        m_status->setText(kNotFound);
        markVisible();
        return;
    }
    goTo(next);
    m_origin = int(m_matches.at(next).start);
}

void FindBar::replaceAll()
{
    if (!patternValid())
        return;
    request(Step::ReplaceAll);
}

namespace {

// Where a caret before a replace-all stands after it: behind the same text, or at the
// start of the replacement of a match it stood inside.
qsizetype caretAfter(const ReplaceResult &r, qsizetype caret)
{
    const auto it = std::upper_bound(r.matches.begin(), r.matches.end(), caret,
                                     [](qsizetype p, const TextMatch &m) { return p < m.start; });
    if (it == r.matches.begin())
        return caret;
    const qsizetype i = (it - r.matches.begin()) - 1; // the last match starting at or before
    const TextMatch m = r.matches.at(i), into = r.replaced.at(i);
    if (caret == m.start || caret < m.end())
        return into.start;
    return caret + (into.end() - m.end());
}

} // namespace

void FindBar::replaceEverything()
{
    const QString &original = snapshotText();
    // A plain pattern has one replacement for every match: the matches already counted
    // are enough. A regular expression's replacements came with its matches.
    const bool plain = !options().regex;
    const QString replacement = m_replace->text();
    ReplaceResult r;
    r.matches = plain ? m_matches : m_replacements.matches;
    const auto replacementAt = [&](qsizetype i) -> const QString & {
        return plain ? replacement : m_replacements.replacements.at(i);
    };
    if (r.matches.isEmpty()) {
        m_status->setText(kNotFound);
        return;
    }
    qsizetype shift = 0;
    r.replaced.reserve(r.matches.size());
    for (qsizetype i = 0; i < r.matches.size(); ++i) {
        const TextMatch &m = r.matches.at(i);
        const qsizetype length = replacementAt(i).size();
        r.replaced.append({m.start + shift, length});
        shift += length - m.length;
    }
    // What replaces the original from match `first` to the end of match `last`.
    const auto replacedSpan = [&](qsizetype first, qsizetype last) {
        QString span = replacementAt(first);
        for (qsizetype i = first + 1; i <= last; ++i) {
            const qsizetype gap = r.matches.at(i - 1).end();
            span += QStringView(original).mid(gap, r.matches.at(i).start - gap);
            span += replacementAt(i);
        }
        return span;
    };
    const int caret = m_edit->textCursor().selectionStart();
    const qsizetype count = r.matches.size();
    m_replacedAt = int(r.matches.first().start);
    editText([&] {
        // One edit block: one step for undo, and one change for the box. Each line's
        // matches are replaced in one piece, from the end backwards so that positions
        // before stay valid; the lines themselves are left alone, which keeps the
        // document's line structure (costly to rebuild in a large text) as it was.
        QTextCursor c(m_edit->document());
        // The text has one character format: taken once, not looked up for each line.
        c.setPosition(int(r.matches.last().end()));
        QTextCharFormat format = c.charFormat();
        format.clearProperty(QTextFormat::ObjectType);
        c.beginEditBlock();
        qsizetype last = r.matches.size() - 1;
        while (last >= 0) {
            qsizetype first = last;
            while (first > 0 && !QStringView(original)
                                     .mid(r.matches.at(first - 1).end(),
                                          r.matches.at(first).start - r.matches.at(first - 1).end())
                                     .contains(QLatin1Char('\n')))
                --first;
            c.setPosition(int(r.matches.at(first).start));
            c.setPosition(int(r.matches.at(last).end()), QTextCursor::KeepAnchor);
            c.insertText(replacedSpan(first, last), format);
            last = first - 1;
        }
        c.endEditBlock();
        c.setPosition(int(caretAfter(r, caret)));
        m_edit->setTextCursor(c);
    });
    m_status->setText(QStringLiteral("%1 件置換しました").arg(count));
    // The marks stood on what was replaced.
    m_edit->setExtraSelections({});
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit->viewport()) {
        if (event->type() == QEvent::Resize && isVisible())
            markVisible();
        return false;
    }
    const bool undoKey =
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo);
    if (watched == m_edit) {
        // Ctrl+Z in the text: the replacement goes back as the bar's own undo would.
        if (undoKey && event->type() == QEvent::KeyPress && replacementOnTop()) {
            undoReplacement();
            return true;
        }
        return false;
    }
    if (undoKey && m_barTakesUndo && replacementOnTop()) {
        // Taken from the field's own undo and from the menu's shortcut alike.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            undoReplacement();
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        // An option's or a button's Alt key acts without taking the keyboard from
        // the field being typed in.
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            button->click();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return true;
    case Qt::Key_Escape:
        closeBar();
        return true;
    default:
        return false;
    }
}

} // namespace ruko
