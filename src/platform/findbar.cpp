/*
 * Drives the find bar: its widgets, a queue of requested steps, and a background search that feeds
 * the queue. request appends a Pending step, and runPending runs queued steps in order while the
 * matches each one needs are known. When they are not, it starts one worker search over a snapshot
 * of the document and returns. The worker posts its result back through the shared Link,
 * searchDone keeps it only if its generation is still current, and the queue resumes. Any change
 * to the text, pattern or options bumps the generation, cancels the search and drops the matches.
 */
#include "findbar.h"

#include "findbarshared.h"
#include "qttextbox.h"
#include "textsnapshot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace ruko {

// Outside the unnamed namespace because the replacing code also sets this status.
const QString kNotFound = QStringLiteral("見つかりません");

namespace {

const QString kSearching = QStringLiteral("検索中…");
const QString kTooComplex = QStringLiteral("式が複雑すぎて検索できません");

} // namespace

// A binary search by start, so the list must be sorted by start. It returns an index only when the
// match found at or after that start equals the given one. For example, with matches at 3 and 10
// of length 4, the selection {5,4} lands on the match at 10, which is not it, so the result is -1.
qsizetype matchIndexOf(const QList<TextMatch> &matches, TextMatch match)
{
    const auto it = std::lower_bound(matches.begin(), matches.end(), match.start,
                                     [](const TextMatch &m, qsizetype p) { return m.start < p; });
    return it != matches.end() && *it == match ? it - matches.begin() : -1;
}

namespace {

// The caption carries the mnemonic, and the accessible name is given separately without it.
QCheckBox *option(const QString &caption, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setAccessibleName(name);
    return box;
}

} // namespace

QThreadPool *FindBar::searchPool()
{
    // Below the window's thread, so that on a busy machine the keys come first. Never
    // destroyed: nothing ever waits for a search that was given up.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setThreadPriority(QThread::IdlePriority);
        return p;
    }();
    return pool;
}

// How a worker reaches the bar: cleared when the bar goes, so that a result that comes
// later is dropped.
struct FindBar::Link
{
    // The worker holds this while it checks bar and posts its result, and the destructor holds it
    // while clearing bar. So no post starts after the destructor has passed that point.
    QMutex mutex;
    FindBar *bar = nullptr;
};

// Builds the widgets hidden and routes events to eventFilter. Typing a pattern or toggling an
// option searches again from the origin, and any edit of the document drops the snapshot and the
// matches.
FindBar::FindBar(QtTextBox &box, const FindRules &rules, QWidget *parent)
    : QWidget(parent), m_box(box), m_rules(rules), m_edit(box.widget()),
      m_link(std::make_shared<Link>())
{
    m_link->bar = this;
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
    // Wide enough for a six-digit count of six-digit totals, so the layout does not shift as the
    // count grows.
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

    // The filter sees the fields and buttons for Enter, Escape, undo and mnemonics, the viewport
    // for resizes, and the text widget for Ctrl+Z.
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
    for (QAbstractButton *b : actionButtons())
        b->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    m_edit->installEventFilter(this);
    connect(m_find, &QLineEdit::textChanged, this, &FindBar::searchFromOrigin);
    for (QCheckBox *b : {m_case, m_word, m_regex})
        connect(b, &QCheckBox::toggled, this, &FindBar::searchFromOrigin);
    // The user's own edit of a field: Ctrl+Z there is for the field again.
    for (QLineEdit *field : {m_find, m_replace})
        connect(field, &QLineEdit::textEdited, this, [this] { m_barTakesUndo = false; });
    // A new replacement text makes the regex replacements stale. If a replace-all search is
    // running for the old text, it is cancelled, and runPending starts a new one for the waiting
    // step.
    connect(m_replace, &QLineEdit::textChanged, this, [this] {
        m_replacementsKnown = false;
        if (m_running && m_runningForReplace) {
            cancelSearch();
            runPending();
        }
    });
    connect(m_replaceOne, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);
    connect(m_edit->verticalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::markVisible);
    connect(m_edit->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                // A change that neither removes nor adds characters, such as a format change,
                // keeps everything found.
                if (removed == 0 && added == 0)
                    return;
                m_textKnown = false;
                m_text.clear();
                forgetMatches();
                // The bar's own replacement runs inside runPending's loop, and that loop starts
                // the next search itself. A user edit while the bar shows recounts after 200 ms of
                // quiet; while the bar is hidden, the edit only resumes any waiting step.
                if (!m_barIsEditing && isVisible())
                    m_recount.start();
                else if (!m_barIsEditing)
                    runPending();
            });
    m_recount.setSingleShot(true);
    m_recount.setInterval(200);
    connect(&m_recount, &QTimer::timeout, this, [this] { request(Step::Count); });
}

FindBar::~FindBar()
{
    {
        // The bar is cleared before the search is cancelled, so a finishing worker either has
        // posted already or finds no bar.
        QMutexLocker lock(&m_link->mutex);
        m_link->bar = nullptr;
    }
    cancelSearch();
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
    // Asked at every step: compiled once for each pattern and options.
    const SearchOptions o = options();
    // m_validKnown covers the first call, when the cached pattern and options could look equal to
    // the current ones.
    if (m_validPattern != m_find->text() || m_validOptions.caseSensitive != o.caseSensitive ||
        m_validOptions.wholeWord != o.wholeWord || m_validOptions.regex != o.regex ||
        !m_validKnown) {
        m_validPattern = m_find->text();
        m_validOptions = o;
        m_valid = m_rules.isValid(m_validPattern, o);
        m_validKnown = true;
    }
    return m_valid;
}

// The text as the worker searched it, for a replacement applied on this thread.
const QString &FindBar::snapshotText()
{
    if (!m_textKnown) {
        m_text = m_edit->document()->toRawText();
        // toRawText separates blocks with U+2029. Turning each one into '\n' keeps one character
        // per separator, so positions match the cursor's.
        m_text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m_textKnown = true;
    }
    return m_text;
}

// The text, the pattern or an option changed: what was found no longer holds.
void FindBar::forgetMatches()
{
    // The new generation makes searchDone drop any result still on its way, even one already
    // queued.
    ++m_generation;
    cancelSearch();
    m_matchesKnown = false;
    m_matches.clear();
    m_replacementsKnown = false;
    m_replacements = FindResult();
    m_tooComplex = false;
}

void FindBar::cancelSearch()
{
    // The worker holds its own copy of the flag and checks it before posting, so dropping the
    // pointer here does not free it.
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    m_running = false;
}

void FindBar::startSearch(bool forReplace)
{
    // The same search is already under way, and its result will resume the queue.
    if (m_running && m_runningGeneration == m_generation && m_runningForReplace == forReplace)
        return;
    cancelSearch();
    const QString replacement = m_replace->text();
    // Only a regex replace-all passes the replacement, because its replacements depend on each
    // match.
    FindTask task =
        m_rules.findTask(m_find->text(), options(), forReplace ? &replacement : nullptr);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    m_running = true;
    m_runningForReplace = forReplace;
    m_runningGeneration = m_generation;
    m_status->setText(kSearching);
    // The window never waits for the worker: a cancelled search runs on to its next
    // match call, and its result is dropped.
    // The pieces cost nothing to take; they are joined on the worker.
    searchPool()->start([task = std::move(task),
                         chunks = TextSnapshot::of(m_edit->document())->take(), cancel,
                         link = m_link, generation = m_generation, forReplace] {
        // The snapshot pieces were taken on the window's thread. They are joined here, with
        // separators mapped as in snapshotText, so positions agree.
        QString text = chunks.rawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        const FindResult result = task(text, *cancel);
        // Locked so the destructor cannot clear bar between this check and the post. A cancelled
        // result is dropped here instead of being queued.
        QMutexLocker lock(&link->mutex);
        if (!link->bar || cancel->load())
            return;
        // Queued so that searchDone runs on the bar's thread. With the bar as context object, Qt
        // drops the call if the bar is destroyed first.
        QMetaObject::invokeMethod(
            link->bar,
            [bar = link->bar, generation, forReplace, result] {
                bar->searchDone(generation, forReplace, result);
            },
            Qt::QueuedConnection);
    });
}

void FindBar::searchDone(quint64 generation, bool forReplace, const FindResult &result)
{
    // Only the search still running for the current generation and kind is accepted; any other
    // result was overtaken.
    if (!m_running || generation != m_generation || m_runningGeneration != generation ||
        m_runningForReplace != forReplace)
        return;
    m_running = false;
    m_cancel.reset();
    // Every waiting step is dropped. The flag lasts until forgetMatches, so runPending and
    // showCount keep reporting it.
    if (result.end == SearchEnd::TooComplex) {
        m_tooComplex = true;
        m_pending.clear();
        m_status->setText(kTooComplex);
        markVisible();
        return;
    }
    // Any other end stores nothing. The queue keeps its steps for the next runPending.
    if (result.end != SearchEnd::Done)
        return;
    if (forReplace) {
        m_replacements = result;
        m_replacementsKnown = true;
    } else {
        m_matches = result.matches;
        m_matchesKnown = true;
    }
    runPending();
}

void FindBar::request(Step step, qsizetype at)
{
    // Searching again from the origin, or counting, once is enough.
    const QTextCursor c = m_edit->textCursor();
    if (!((step == Step::FromOrigin || step == Step::Count) && !m_pending.isEmpty() &&
          m_pending.last().step == step))
        m_pending.append({step, at, c.anchor(), c.position()});
    runPending();
}

void FindBar::runPending()
{
    // Runs steps in order and stops at the first step whose matches are unknown, after starting
    // their search. searchDone then calls back here.
    while (!m_pending.isEmpty()) {
        // An invalid pattern drops every waiting step; an empty field clears the status instead of
        // reporting nothing found.
        if (!patternValid()) {
            m_pending.clear();
            m_status->setText(m_find->text().isEmpty() ? QString() : kNotFound);
            markVisible();
            return;
        }
        if (m_tooComplex) {
            m_pending.clear();
            m_status->setText(kTooComplex);
            return;
        }
        const Pending p = m_pending.first();
        // Only a regex replace-all needs the replacements search; every other step works from the
        // plain matches.
        const bool forReplace = p.step == Step::ReplaceAll && options().regex;
        if (!(forReplace ? m_replacementsKnown : m_matchesKnown)) {
            startSearch(forReplace);
            return;
        }
        // The step is removed before it runs, because replaceSelected prepends NextAfter so that
        // it runs next.
        m_pending.removeFirst();
        run(p);
    }
}

void FindBar::run(const Pending &p)
{
    switch (p.step) {
    case Step::FromOrigin:
        // Search as you type moves the selection only if the caret is where it stood when asked.
        // Otherwise the user's move wins, and only the count and marks are refreshed.
        if (m_edit->textCursor().anchor() == p.anchor &&
            m_edit->textCursor().position() == p.position) {
            goFromOrigin();
        } else {
            showCount();
            markVisible();
        }
        break;
    case Step::Next:
        goNext();
        break;
    case Step::Previous:
        goPrevious();
        break;
    case Step::ReplaceOne:
        replaceSelected();
        break;
    case Step::NextAfter:
        goNextAfter(p.at);
        break;
    case Step::ReplaceAll:
        replaceEverything();
        break;
    case Step::Count:
        showCount();
        markVisible();
        break;
    }
}

void FindBar::openFind()
{
    const QTextCursor c = m_edit->textCursor();
    // The origin is the selection's start, so a new pattern finds the selected text itself or the
    // first match after it.
    m_origin = c.selectionStart();
    const bool oneLine = c.hasSelection() && c.document()->findBlock(c.selectionStart()) ==
                                                 c.document()->findBlock(c.selectionEnd());
    // Shown first, because searchFromOrigin does nothing while the bar is hidden.
    show();
    // A one-line selection becomes the pattern, and setText searches through textChanged. The else
    // branch covers an unchanged or multi-line selection.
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
    cancelSearch();
    m_pending.clear();
    // No result will replace a searching status, so it is cleared. The marks go, and the selection
    // stays.
    if (m_status->text() == kSearching)
        m_status->clear();
    m_edit->setExtraSelections({});
    m_edit->setFocus(Qt::OtherFocusReason);
}

void FindBar::searchFromOrigin()
{
    forgetMatches();
    // The matches are forgotten even while hidden, so the next opening starts a fresh search.
    if (!isVisible())
        return;
    request(Step::FromOrigin);
}

void FindBar::goFromOrigin()
{
    const qsizetype index = m_rules.next(m_matches, m_origin);
    if (index < 0) {
        QTextCursor c = m_edit->textCursor();
        // characterCount includes the final block separator, so the largest caret position is one
        // less; for the text "abc" the count is 4 and the caret stops at 3.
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
    request(Step::Next);
}

void FindBar::goNext()
{
    const QTextCursor c = m_edit->textCursor();
    const qsizetype index =
        m_rules.next(m_matches, c.hasSelection() ? c.selectionStart() + 1 : c.position());
    if (index < 0) {
        m_status->setText(kNotFound);
        return;
    }
    goTo(index);
    // The origin follows the match reached, so further typing searches from there.
    m_origin = int(m_matches.at(index).start);
}

void FindBar::findPrevious()
{
    if (m_find->text().isEmpty()) {
        openFind();
        return;
    }
    request(Step::Previous);
}

void FindBar::goPrevious()
{
    const qsizetype index = m_rules.previous(m_matches, m_edit->textCursor().selectionStart());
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
    // The anchor goes at the start and the position at the end, so the caret stands after the
    // match.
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
    if (m_tooComplex) {
        m_status->setText(kTooComplex);
        return;
    }
    if (m_matches.isEmpty()) {
        m_status->setText(kNotFound);
        return;
    }
    const QTextCursor c = m_edit->textCursor();
    // The selection counts only when it equals a match. A selection of 10..14 over the second of 7
    // matches shows its place as 2 of 7; any other selection shows only the total.
    const qsizetype at =
        matchIndexOf(m_matches, {c.selectionStart(), c.selectionEnd() - c.selectionStart()});
    m_status->setText(at < 0 ? QStringLiteral("%1 件").arg(m_matches.size())
                             : QStringLiteral("%1 / %2 件").arg(at + 1).arg(m_matches.size()));
}

// The matches on screen, from the matches known; until a search after a change has
// come back, the marks already shown move with the text.
void FindBar::markVisible()
{
    // While a search is expected to return (shown, valid, not too complex), the current marks are
    // kept and move with the text. A hidden bar, an invalid pattern or a too-complex one clears
    // them.
    if (isVisible() && patternValid() && !m_tooComplex && !m_matchesKnown)
        return;
    QList<QTextEdit::ExtraSelection> marks;
    if (isVisible() && patternValid() && !m_tooComplex) {
        const QTextBlock top = m_edit->cursorForPosition(QPoint(0, 0)).block();
        const QTextBlock bottom =
            m_edit->cursorForPosition(QPoint(0, m_edit->viewport()->height())).block();
        const qsizetype from = top.position();
        // The range runs from the start of the top visible block to the end of the bottom one,
        // including its separator.
        const qsizetype to = bottom.position() + bottom.length();
        QTextCharFormat format;
        format.setBackground(QColor(0xFF, 0xE0, 0x66));
        format.setForeground(Qt::black);
        // A line can be long: no more marks than a screen can show.
        constexpr int kMostMarks = 4000;
        // The start >= from test ends the loop at once if next returns a match before the screen.
        for (qsizetype i = m_rules.next(m_matches, from);
             i >= 0 && i < m_matches.size() && m_matches.at(i).start >= from &&
             m_matches.at(i).start < to && marks.size() < kMostMarks;
             ++i) {
            const TextMatch &m = m_matches.at(i);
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

} // namespace ruko
