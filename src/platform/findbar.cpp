#include "findbar.h"

#include "qttextbox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace ruko {

namespace {

const QString kNotFound = QStringLiteral("見つかりません");

qsizetype indexOf(const QList<TextMatch> &matches, TextMatch match)
{
    const auto it = std::lower_bound(matches.begin(), matches.end(), match.start,
                                     [](const TextMatch &m, qsizetype p) { return m.start < p; });
    return it != matches.end() && *it == match ? it - matches.begin() : -1;
}

QCheckBox *option(const QString &caption, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setAccessibleName(name);
    return box;
}

} // namespace

FindBar::FindBar(QtTextBox &box, const FindRules &rules, QWidget *parent)
    : QWidget(parent), m_box(box), m_rules(rules), m_edit(box.widget())
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("検索"));
    setAutoFillBackground(true);

    auto *findLabel = new QLabel(QStringLiteral("検索"), this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findField"));
    m_find->setAccessibleName(QStringLiteral("検索"));
    findLabel->setBuddy(m_find);
    m_replaceLabel = new QLabel(QStringLiteral("置換後"), this);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceField"));
    m_replace->setAccessibleName(QStringLiteral("置換後"));
    m_replaceLabel->setBuddy(m_replace);
    m_case = option(QStringLiteral("大文字と小文字を区別(&C)"),
                    QStringLiteral("大文字と小文字を区別"), this);
    m_word = option(QStringLiteral("単語単位(&W)"), QStringLiteral("単語単位"), this);
    m_regex = option(QStringLiteral("正規表現(&E)"), QStringLiteral("正規表現"), this);
    m_replaceOne = new QPushButton(QStringLiteral("置換(&R)"), this);
    m_replaceOne->setAccessibleName(QStringLiteral("置換"));
    m_replaceAll = new QPushButton(QStringLiteral("すべて置換(&A)"), this);
    m_replaceAll->setAccessibleName(QStringLiteral("すべて置換"));
    for (QPushButton *b : {m_replaceOne, m_replaceAll}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setMinimumWidth(
        m_status->fontMetrics().horizontalAdvance(QStringLiteral("000000 / 000000 件")));

    // Fields on rows of their own with the options between them, so that the bar
    // fits the narrow window of the first start.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(m_status, 0, 2);
    auto *options = new QHBoxLayout;
    options->addWidget(m_case);
    options->addWidget(m_word);
    options->addWidget(m_regex);
    options->addStretch(1);
    grid->addLayout(options, 1, 1, 1, 2);
    grid->addWidget(m_replaceLabel, 2, 0);
    grid->addWidget(m_replace, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_replaceOne);
    buttons->addWidget(m_replaceAll);
    grid->addLayout(buttons, 2, 2);
    grid->setColumnStretch(1, 1);

    setTabOrder(m_find, m_replace);
    setTabOrder(m_replace, m_replaceOne);
    setTabOrder(m_replaceOne, m_replaceAll);
    setTabOrder(m_replaceAll, m_case);
    setTabOrder(m_case, m_word);
    setTabOrder(m_word, m_regex);

    for (QWidget *w : replaceRow())
        w->hide();
    hide();

    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
    for (QAbstractButton *b : actionButtons())
        b->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        m_matchesKnown = false;
        searchFromOrigin();
    });
    for (QCheckBox *b : {m_case, m_word, m_regex})
        connect(b, &QCheckBox::toggled, this, [this] {
            m_matchesKnown = false;
            searchFromOrigin();
        });
    connect(m_replaceOne, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);
    connect(m_edit->verticalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::markVisible);
    connect(m_edit->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (removed == 0 && added == 0)
                    return;
                forgetMatches();
                if (!m_ownEdit && isVisible())
                    m_recount.start();
            });
    m_recount.setSingleShot(true);
    m_recount.setInterval(200);
    connect(&m_recount, &QTimer::timeout, this, [this] {
        showCount();
        markVisible();
    });
}

QList<QAbstractButton *> FindBar::actionButtons() const
{
    return {m_case, m_word, m_regex, m_replaceOne, m_replaceAll};
}

QList<QWidget *> FindBar::replaceRow() const
{
    return {m_replaceLabel, m_replace, m_replaceOne, m_replaceAll};
}

QString FindBar::statusText() const
{
    return m_status->text();
}

bool FindBar::replaceShown() const
{
    return !m_replace->isHidden();
}

SearchOptions FindBar::options() const
{
    return {m_case->isChecked(), m_word->isChecked(), m_regex->isChecked()};
}

bool FindBar::patternValid() const
{
    return m_rules.isValid(m_find->text(), options());
}

const QString &FindBar::text()
{
    if (!m_textKnown) {
        m_text = m_edit->document()->toRawText();
        m_text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m_textKnown = true;
    }
    return m_text;
}

const QList<TextMatch> &FindBar::matches()
{
    if (!m_matchesKnown) {
        m_matches = m_rules.findAll(text(), m_find->text(), options());
        m_matchesKnown = true;
    }
    return m_matches;
}

void FindBar::forgetMatches()
{
    m_textKnown = false;
    m_matchesKnown = false;
    m_text.clear();
}

void FindBar::openFind()
{
    const QTextCursor c = m_edit->textCursor();
    m_origin = c.selectionStart();
    const bool oneLine = c.hasSelection() && c.document()->findBlock(c.selectionStart()) ==
                                                 c.document()->findBlock(c.selectionEnd());
    show();
    if (oneLine && c.selectedText() != m_find->text())
        m_find->setText(c.selectedText()); // searches from the selection's start
    else
        searchFromOrigin();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

void FindBar::openReplace()
{
    for (QWidget *w : replaceRow())
        w->show();
    openFind();
}

void FindBar::closeBar()
{
    hide();
    m_recount.stop();
    m_edit->setExtraSelections({});
    forgetMatches();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void FindBar::searchFromOrigin()
{
    if (!isVisible())
        return;
    if (!patternValid()) {
        m_status->setText(m_find->text().isEmpty() ? QString() : kNotFound);
        markVisible();
        return;
    }
    const qsizetype index = m_rules.next(matches(), m_origin);
    if (index < 0) {
        QTextCursor c = m_edit->textCursor();
        c.setPosition(qMin(m_origin, m_edit->document()->characterCount() - 1));
        m_edit->setTextCursor(c);
        m_status->setText(kNotFound);
        markVisible();
        return;
    }
    goTo(index);
}

void FindBar::findNext()
{
    if (m_find->text().isEmpty()) {
        openFind();
        return;
    }
    const QTextCursor c = m_edit->textCursor();
    const qsizetype index =
        m_rules.next(matches(), c.hasSelection() ? c.selectionStart() + 1 : c.position());
    if (index < 0) {
        m_status->setText(kNotFound);
        return;
    }
    goTo(index);
    m_origin = int(m_matches.at(index).start);
}

void FindBar::findPrevious()
{
    if (m_find->text().isEmpty()) {
        openFind();
        return;
    }
    const qsizetype index = m_rules.previous(matches(), m_edit->textCursor().selectionStart());
    if (index < 0) {
        m_status->setText(kNotFound);
        return;
    }
    goTo(index);
    m_origin = int(m_matches.at(index).start);
}

void FindBar::goTo(qsizetype index)
{
    const TextMatch m = m_matches.at(index);
    QTextCursor c = m_edit->textCursor();
    c.setPosition(int(m.start));
    c.setPosition(int(m.end()), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(c);
    m_edit->ensureCursorVisible();
    showCount();
    markVisible();
}

void FindBar::showCount()
{
    if (!patternValid()) {
        m_status->setText(m_find->text().isEmpty() ? QString() : kNotFound);
        return;
    }
    const QList<TextMatch> &all = matches();
    if (all.isEmpty()) {
        m_status->setText(kNotFound);
        return;
    }
    const QTextCursor c = m_edit->textCursor();
    const qsizetype at = indexOf(all, {c.selectionStart(), c.selectionEnd() - c.selectionStart()});
    m_status->setText(at < 0 ? QStringLiteral("%1 件").arg(all.size())
                             : QStringLiteral("%1 / %2 件").arg(at + 1).arg(all.size()));
}

void FindBar::markVisible()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (isVisible() && patternValid()) {
        const QTextBlock top = m_edit->cursorForPosition(QPoint(0, 0)).block();
        const QTextBlock bottom =
            m_edit->cursorForPosition(QPoint(0, m_edit->viewport()->height())).block();
        const qsizetype from = top.position();
        // The lines on screen are searched alone unless every match is known already:
        // after a change, marking costs what the screen holds, not the whole text.
        QList<TextMatch> shown;
        if (m_matchesKnown) {
            const qsizetype to = bottom.position() + bottom.length();
            for (qsizetype i = m_rules.next(m_matches, from);
                 i >= 0 && i < m_matches.size() && m_matches.at(i).start >= from &&
                 m_matches.at(i).start < to;
                 ++i)
                shown.append(m_matches.at(i));
        } else {
            QString lines;
            for (QTextBlock b = top; b.isValid(); b = b.next()) {
                lines += b.text();
                lines += QLatin1Char('\n');
                if (b == bottom)
                    break;
            }
            shown = m_rules.findAll(lines, m_find->text(), options());
            for (TextMatch &m : shown)
                m.start += from;
        }
        QTextCharFormat format;
        format.setBackground(QColor(0xFF, 0xE0, 0x66));
        format.setForeground(Qt::black);
        // A line can be long: no more marks than a screen can show.
        constexpr int kMostMarks = 4000;
        for (const TextMatch &m : std::as_const(shown)) {
            if (marks.size() == kMostMarks)
                break;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_edit->document());
            mark.cursor.setPosition(int(m.start));
            mark.cursor.setPosition(int(m.end()), QTextCursor::KeepAnchor);
            mark.format = format;
            marks.append(mark);
        }
    }
    m_edit->setExtraSelections(marks);
}

void FindBar::editText(const std::function<void()> &edit)
{
    m_ownEdit = true;
    m_box.replaceEdit(edit);
    m_ownEdit = false;
    forgetMatches();
}

void FindBar::replaceOne()
{
    if (!patternValid())
        return;
    QTextCursor c = m_edit->textCursor();
    const TextMatch selected{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    const qsizetype at = indexOf(matches(), selected);
    if (at < 0) {
        // Nothing found is selected yet: show the next match first.
        findNext();
        return;
    }
    const QString replacement =
        m_rules.replacementFor(text(), selected, m_find->text(), options(), m_replace->text());
    editText([&] {
        c.beginEditBlock();
        c.insertText(replacement);
        c.endEditBlock();
        m_edit->setTextCursor(c);
    });
    const qsizetype next = m_rules.next(matches(), c.position());
    if (next < 0) {
        m_status->setText(kNotFound);
        markVisible();
        return;
    }
    goTo(next);
    m_origin = int(m_matches.at(next).start);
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

void FindBar::replaceAll()
{
    if (!patternValid())
        return;
    const QString &original = text();
    // A plain pattern has one replacement for every match: the matches already counted
    // are enough, with no search again and no copy of the whole replaced text.
    const bool plain = !options().regex;
    const QString replacement = m_replace->text();
    ReplaceResult r;
    if (plain) {
        r.matches = matches();
        qsizetype shift = 0;
        r.replaced.reserve(r.matches.size());
        for (const TextMatch &m : std::as_const(r.matches)) {
            r.replaced.append({m.start + shift, replacement.size()});
            shift += replacement.size() - m.length;
        }
    } else {
        r = m_rules.replaceAll(original, m_find->text(), options(), replacement);
    }
    if (r.matches.isEmpty()) {
        m_status->setText(kNotFound);
        return;
    }
    // What replaces the original from match `first` to the end of match `last`.
    const auto replacedSpan = [&](qsizetype first, qsizetype last) {
        if (!plain) {
            const TextMatch from = r.replaced.at(first), to = r.replaced.at(last);
            return r.text.mid(from.start, to.end() - from.start);
        }
        QString span = replacement;
        for (qsizetype i = first + 1; i <= last; ++i) {
            const qsizetype gap = r.matches.at(i - 1).end();
            span += QStringView(original).mid(gap, r.matches.at(i).start - gap);
            span += replacement;
        }
        return span;
    };
    const int caret = m_edit->textCursor().selectionStart();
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
    m_status->setText(QStringLiteral("%1 件置換しました").arg(r.matches.size()));
    markVisible();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit->viewport()) {
        if (event->type() == QEvent::Resize && isVisible())
            markVisible();
        return false;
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
