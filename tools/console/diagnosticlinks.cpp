/*
 * Turns spans of the console log into underlined links that can be clicked or chosen from the
 * keyboard, and keeps them valid as the log changes. javac's output is gathered piece by piece
 * with collect and parsed in one go by linkCollected. Stack frames are parsed from whole lines as
 * they arrive. Both shift the parser's offsets by their log position and pass the results to
 * addLinks, which formats each span and inserts it sorted by kind. replaced must be told of every
 * edit to the log, or stored offsets, the chosen index and the collection's start drift. An event
 * filter on the viewport turns mouse presses, releases and moves into links through linkAt.
 */
#include "diagnosticlinks.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace rukoconsole {

namespace {

// QTextCursor positions are int, so the qsizetype offsets are narrowed here.
QTextCursor spanning(QTextDocument *document, const Diagnostic &d)
{
    QTextCursor cursor(document);
    cursor.setPosition(int(d.start));
    cursor.setPosition(int(d.start + d.length), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

// The viewport's cursor shape is saved so leaving a link restores it, and mouse tracking is needed
// to get moves with no button held.
DiagnosticLinks::DiagnosticLinks(QPlainTextEdit *log, PathStyle style)
    : QObject(log), log_(log), viewport_(log->viewport()),
      viewportCursor_(viewport_->cursor().shape()), style_(style)
{
    viewport_->installEventFilter(this);
    viewport_->setMouseTracking(true);
}

void DiagnosticLinks::collect(int position, const QString &text)
{
    // Only the first piece sets the base, so the parser's offsets into collected_ are relative to
    // it.
    if (collectedAt_ < 0)
        collectedAt_ = position;
    collected_ += text;
}

QColor DiagnosticLinks::quietColor()
{
    return QColor(0x80, 0x80, 0x80);
}

void DiagnosticLinks::linkCollected(const QString &workingFolder)
{
    // Offsets from parseDiagnostics and remarkLines are into collected_: a remark at offset 10 of
    // text collected at 500 is coloured from 510.
    const int base = collectedAt_;
    QList<Diagnostic> found = parseDiagnostics(collected_, workingFolder, style_);
    QTextCharFormat quiet;
    quiet.setForeground(quietColor());
    for (const auto &[start, length] : remarkLines(collected_)) {
        QTextCursor cursor(log_->document());
        cursor.setPosition(int(base + start));
        cursor.setPosition(int(base + start + length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(quiet);
    }
    // Cleared before addLinks, so the next javac run starts a fresh collection.
    collectedAt_ = -1;
    collected_.clear();
    for (Diagnostic &d : found)
        d.start += base;
    addLinks(found);
}

void DiagnosticLinks::linkStackFrames(int position, QStringView text, const QString &workingFolder)
{
    // Only whole lines: the last one may still grow, and is read again then.
    const qsizetype end = text.lastIndexOf(u'\n');
    // No line end means no complete line yet. For "at A.m(A.java:3)\n  at B" only the first line
    // is parsed.
    if (end < 0)
        return;
    QList<Diagnostic> found =
        parseStackTrace(text.left(end + 1), workingFolder, style_,
                        [](const QString &file) { return QFileInfo(file).isFile(); });
    for (Diagnostic &d : found)
        d.start += position;
    addLinks(found);
}

void DiagnosticLinks::replaced(int from, int to, int length)
{
    // Replacing 4..10 (6 characters) by 2 gives a delta of -4, so a link at 20 moves to 16.
    const int delta = length - (to - from);
    QList<Diagnostic> kept;
    int chosen = -1;
    for (int i = 0; i < links_.size(); ++i) {
        Diagnostic d = links_.at(i);
        // Links that overlap the replaced range are dropped. A link ending exactly at `from`, or
        // starting at `to`, survives.
        if (d.start + d.length > from && d.start < to)
            continue;
        if (d.start >= to)
            d.start += delta;
        // The chosen link is re-indexed to its place in kept, or stays -1 when it was dropped.
        if (i == chosen_)
            chosen = int(kept.size());
        kept.append(d);
    }
    links_ = kept;
    // Indexes have shifted, so a pending press cannot match its release any more.
    pressed_ = -1;
    if (collectedAt_ >= to)
        collectedAt_ += delta;
    if (chosen != chosen_) {
        // The highlight is removed only when the chosen link itself disappeared.
        const bool gone = chosen_ >= 0 && chosen < 0;
        chosen_ = chosen;
        if (gone)
            log_->setExtraSelections({});
        emit chosenChanged(chosen_);
    }
}

void DiagnosticLinks::addLinks(const QList<Diagnostic> &found)
{
    for (const Diagnostic &d : found) {
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(QStringLiteral("%1:%2").arg(d.file).arg(d.line));
        format.setFontUnderline(true);
        format.setForeground(d.kind == Diagnostic::Kind::Warning
                                 ? quietColor()
                                 : log_->palette().color(QPalette::Link));
        spanning(log_->document(), d).mergeCharFormat(format);
        // After every link of its kind and of the kinds visited before it.
        const auto at = std::upper_bound(
            links_.begin(), links_.end(), d,
            [](const Diagnostic &a, const Diagnostic &b) { return a.kind < b.kind; });
        const int index = int(at - links_.begin());
        links_.insert(index, d);
        // An insert at or before the chosen link shifts it, so chosen_ follows it.
        if (chosen_ >= index)
            ++chosen_;
    }
}

void DiagnosticLinks::choose(int index)
{
    // Out-of-range indexes, including any index on an empty list, are ignored.
    if (index < 0 || index >= links_.size())
        return;
    chosen_ = index;
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = spanning(log_->document(), links_.at(index));
    highlight.format.setBackground(QColor(0xff, 0xec, 0x8b));
    log_->setExtraSelections({highlight});

    // The text cursor is moved to the link's start so ensureCursorVisible scrolls the link into
    // view.
    QTextCursor at(log_->document());
    at.setPosition(int(links_.at(index).start));
    log_->setTextCursor(at);
    log_->ensureCursorVisible();
    emit chosenChanged(index);
}

void DiagnosticLinks::chooseNext()
{
    // Wraps around: with 3 links, 2 goes to 0. With none chosen it starts at the first.
    if (!links_.isEmpty())
        choose(chosen_ < 0 ? 0 : int((chosen_ + 1) % links_.size()));
}

void DiagnosticLinks::choosePrevious()
{
    // With none chosen, or the first chosen, it goes to the last.
    if (!links_.isEmpty())
        choose(chosen_ <= 0 ? int(links_.size() - 1) : chosen_ - 1);
}

void DiagnosticLinks::activateChosen()
{
    if (chosen_ >= 0)
        emit activated(links_.at(chosen_));
}

int DiagnosticLinks::linkAt(QPoint viewportPoint) const
{
    // The nearest position: past a link's last character only when the point is
    // still on that character, not in the blank after the line's end.
    const int position = log_->cursorForPosition(viewportPoint).position();
    for (int i = 0; i < links_.size(); ++i) {
        const Diagnostic &d = links_.at(i);
        if (position < d.start || position > d.start + d.length)
            continue;
        // cursorForPosition rounds to the nearest boundary, so the right half of a link's last
        // character gives its end position.
        if (position < d.start + d.length)
            return i;
        QTextCursor end(log_->document());
        end.setPosition(position);
        const QRect rect = log_->cursorRect(end);
        // The point is on the last character only if it is left of the end cursor and within its
        // line's height.
        if (viewportPoint.x() <= rect.left() && viewportPoint.y() >= rect.top() &&
            viewportPoint.y() <= rect.bottom())
            return i;
    }
    return -1;
}

bool DiagnosticLinks::eventFilter(QObject *watched, QEvent *event)
{
    // Always returns false, so the log still handles every event (selection, scrolling).
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press with any other button clears pressed_, so its release cannot activate.
        pressed_ = mouse->button() == Qt::LeftButton ? linkAt(mouse->position().toPoint()) : -1;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int link =
            mouse->button() == Qt::LeftButton ? linkAt(mouse->position().toPoint()) : -1;
        // Only a click that starts and ends on the same link: a drag selects text.
        if (link >= 0 && link == pressed_) {
            choose(link);
            emit activated(links_.at(link));
        }
        pressed_ = -1;
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool onLink = linkAt(mouse->position().toPoint()) >= 0;
        // Shows a pointing hand over a link and restores the saved shape elsewhere.
        viewport_->setCursor(onLink ? Qt::PointingHandCursor : viewportCursor_);
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace rukoconsole
