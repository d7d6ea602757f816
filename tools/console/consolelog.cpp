/*
 * Writes the script runner's messages into a read-only text view and keeps each program's output
 * within bounds. Output is queued in runs and put in by flush, either on a 25 ms single-shot timer
 * or at once when large; any other message flushes first, so the order holds. outputStart_ opens a
 * region for the current program's output, and trimOutput and flush cut its head, where
 * replaceHead puts a grey count line. DiagnosticLinks is told of every insert and replacement. The
 * view keeps following the end only when it was at the bottom before the edit.
 */
#include "consolelog.h"

#include "diagnosticlinks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rukoconsole {

namespace {

// Only these two kinds are batched and trimmed; javac's output goes in at once and, like other
// kinds, closes any open region.
bool isOutput(ScriptRunner::Kind kind)
{
    return kind == ScriptRunner::Kind::Output || kind == ScriptRunner::Kind::ErrorOutput;
}

QTextCharFormat formatFor(ScriptRunner::Kind kind)
{
    QTextCharFormat format;
    switch (kind) {
    case ScriptRunner::Kind::Command:
        format.setFontWeight(QFont::Bold);
        break;
    case ScriptRunner::Kind::Output:
    case ScriptRunner::Kind::CompilerOutput:
    case ScriptRunner::Kind::Text:
        break;
    case ScriptRunner::Kind::ErrorOutput:
    case ScriptRunner::Kind::Failure:
        format.setForeground(Qt::red);
        break;
    case ScriptRunner::Kind::Input:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    case ScriptRunner::Kind::Hint:
        format.setForeground(QColor(0xa0, 0x50, 0x00));
        break;
    case ScriptRunner::Kind::Status:
        format.setForeground(QColor(0x60, 0x60, 0x60));
        break;
    }
    return format;
}

// Breaks lines that would grow past `longest` characters, `column` being the
// length of the line the text continues.
QString withBrokenLines(const QString &text, int *column, int longest)
{
    QString out;
    qsizetype copied = 0;
    // *column counts the current line's characters across calls, and a newline resets it. When a
    // character would make it longest + 1, a newline goes before that character, which becomes
    // column 1. Example: longest 3, *column 2, "abcd": 'a' makes 3, 'b' makes 4, so out is "a\n",
    // then "bcd" follows, giving "a\nbcd" and *column 3.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            *column = 0;
            continue;
        }
        if (++*column <= longest)
            continue;
        out += QStringView(text).mid(copied, i - copied);
        out += u'\n';
        copied = i;
        *column = 1;
    }
    // With no break, copied is still 0, and the text comes back as it was.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

int endOf(const QTextDocument *document)
{
    // characterCount includes the document's closing paragraph separator, so one less is the
    // position a cursor at End has.
    return document->characterCount() - 1;
}

} // namespace

ConsoleLog::ConsoleLog(QPlainTextEdit *log, DiagnosticLinks *links)
    : QObject(log), log_(log), links_(links)
{
    // Nothing is ever undone here, and the history would keep every dropped line.
    log_->document()->setUndoRedoEnabled(false);
    // Single-shot: one timeout per batch, started again by the next output that finds it idle.
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &ConsoleLog::flush);
}

QString ConsoleLog::droppedLinesText(qint64 count)
{
    QString digits = QString::number(count);
    // Commas go in every three digits from the right: 1234567 gets them at 4 and then at 1, giving
    // 1,234,567; three digits or fewer get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return QStringLiteral("（古い出力 %1 行を省きました）").arg(digits);
}

void ConsoleLog::append(ScriptRunner::Kind kind, const QString &text, const QString &workingFolder)
{
    QString shown = text;
    // CRLF becomes LF, so counting and breaking see a single separator.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (isOutput(kind)) {
        // Empty output neither opens a region nor starts the timer.
        if (shown.isEmpty())
            return;
        // The whole batch links stack frames against the last folder given.
        pendingFolder_ = workingFolder;
        // Output of the kind already last in the queue joins that run, so a batch holds one run
        // per change of kind, not one per line.
        if (!pending_.isEmpty() && pending_.last().first == kind)
            pending_.last().second += shown;
        else
            pending_.append({kind, shown});
        // The limit is 10000 × 100 = 1,000,000 queued characters.
        pendingSize_ += shown.size();
        // A flood is put in at once rather than held.
        if (pendingSize_ > qsizetype(kKeptLines) * 100)
            flush();
        else if (!batchTimer_.isActive())
            batchTimer_.start();
        return;
    }
    // Flushed first, so queued output lands before this line.
    flush();
    if (kind == ScriptRunner::Kind::Input) {
        // Typed input opens a region if none is open, so it is counted and trimmed along with the
        // program's output.
        if (outputStart_ < 0) {
            outputStart_ = endOf(log_->document());
            noteLength_ = 0;
            dropped_ = 0;
        }
        insert(kind, shown);
        trimOutput();
        return;
    }
    // Any other kind closes the region: the next output opens a new one whose dropped count starts
    // at zero.
    outputStart_ = -1;
    insert(kind, shown);
}

void ConsoleLog::note(const QString &text)
{
    flush();
    insert(ScriptRunner::Kind::Status, text);
    // Trimmed only inside a region; outside one, the status line is never cut.
    if (outputStart_ >= 0)
        trimOutput();
}

void ConsoleLog::insert(ScriptRunner::Kind kind, const QString &text)
{
    QString shown = text;
    // Everything but program output is a line of its own; typed input follows the
    // program's prompt, as on a terminal.
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    // javac's output goes in as given. Every other kind gets a newline after it, and one before it
    // unless it is typed input or the last line is empty.
    if (kind != ScriptRunner::Kind::CompilerOutput) {
        if (!cursor.atBlockStart() && kind != ScriptRunner::Kind::Input)
            shown.prepend(u'\n');
        shown.append(u'\n');
    }
    QScrollBar *bar = log_->verticalScrollBar();
    // Measured before the insert, which moves the maximum.
    const bool follow = bar->value() == bar->maximum();
    if (kind == ScriptRunner::Kind::CompilerOutput)
        links_->collect(cursor.position(), shown);
    cursor.insertText(shown, formatFor(kind));
    if (follow)
        bar->setValue(bar->maximum());
}

void ConsoleLog::flush()
{
    batchTimer_.stop();
    if (pending_.isEmpty())
        return;
    QList<std::pair<ScriptRunner::Kind, QString>> batch;
    // Swapping empties pending_ before anything is inserted.
    batch.swap(pending_);
    pendingSize_ = 0;
    QTextDocument *document = log_->document();
    if (outputStart_ < 0) {
        outputStart_ = endOf(document);
        noteLength_ = 0;
        dropped_ = 0;
    }
    // Before anything goes: a log emptied of its output would look followed.
    QScrollBar *bar = log_->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();

    // A block's length counts its separator, so this is the number of characters already on the
    // last line, from which breaking continues.
    int column = document->lastBlock().length() - 1;
    qsizetype newLines = 0;
    for (auto &[kind, text] : batch) {
        text = withBrokenLines(text, &column, kLongestLine);
        newLines += text.count(u'\n');
    }
    // More new lines than are kept: what the log holds goes, and so do the batch's
    // first lines, without ever being laid out.
    if (newLines > kKeptLines) {
        int first = 0;
        const int held = outputLines(&first);
        // An unfinished last line and the batch's first line become one line, already counted
        // among the skipped ones, so it is not counted twice. Example: 5 held lines with the last
        // unfinished and 10003 new lines give skip 3, and dropped_ grows by 4 + 3 = 7.
        const bool partial = document->lastBlock().length() > 1 && held > 0;
        qsizetype skip = newLines - kKeptLines;
        dropped_ += held - (partial ? 1 : 0) + skip;
        // Everything from the region's start to the log's end gives way to the grey line.
        replaceHead(endOf(document));
        for (auto &[kind, text] : batch) {
            if (skip == 0)
                break;
            qsizetype at = 0;
            // Removes whole lines from the front of the runs. A run whose rest has no newline is
            // emptied entirely, and the count goes on into the next run.
            while (skip > 0 && at < text.size()) {
                const qsizetype end = text.indexOf(u'\n', at);
                if (end < 0) {
                    at = text.size();
                    break;
                }
                at = end + 1;
                --skip;
            }
            text.remove(0, at);
        }
    }

    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    // Scanning starts at the last line's beginning and includes its existing text, so a
    // stack-trace line split between batches is linked whole.
    const int scanStart = cursor.position();
    QString scanned = document->lastBlock().text();
    cursor.movePosition(QTextCursor::End);
    for (const auto &[kind, text] : std::as_const(batch)) {
        // Runs emptied by skipping are left out.
        if (text.isEmpty())
            continue;
        cursor.insertText(text, formatFor(kind));
        scanned += text;
    }
    links_->linkStackFrames(scanStart, scanned, pendingFolder_);
    // Trimmed after the insert, which may still exceed the line or character limit.
    trimOutput();
    if (follow)
        bar->setValue(bar->maximum());
}

int ConsoleLog::outputLines(int *firstBlock) const
{
    const QTextDocument *document = log_->document();
    // The grey line at the region's head is not output, so counting starts after it.
    const int contentStart = outputStart_ + noteLength_;
    *firstBlock = -1;
    // With no region, or nothing after its grey line, the result is 0 and *firstBlock is -1.
    if (outputStart_ < 0 || contentStart >= endOf(document))
        return 0;
    *firstBlock = document->findBlock(contentStart).blockNumber();
    const int last = document->blockCount() - 1;
    const bool lastEmpty = document->lastBlock().length() <= 1;
    // Blocks from the first through the last, the last only when it holds text: first 10 and last
    // 14 give 4 lines if block 14 is empty, else 5.
    return last - *firstBlock + (lastEmpty ? 0 : 1);
}

int ConsoleLog::keptLines() const
{
    int first = 0;
    return outputLines(&first);
}

void ConsoleLog::trimOutput()
{
    int first = 0;
    const int lines = outputLines(&first);
    // Zero or negative while within the line limit.
    int drop = lines - kKeptLines;
    // Long lines: no more characters than kKeptLines lines of 200.
    QTextDocument *document = log_->document();
    const int budget = kKeptLines * 200;
    const int contentStart = outputStart_ + noteLength_;
    // Beyond 2,000,000 characters, every block up to the one holding the position budget
    // characters before the end goes, yet at least one line is kept.
    if (lines > 1 && endOf(document) - contentStart > budget) {
        const int through = document->findBlock(endOf(document) - budget).blockNumber();
        drop = qMax(drop, qMin(through - first + 1, lines - 1));
    }
    if (drop <= 0)
        return;
    dropped_ += drop;
    // The cut falls at the start of the first kept line.
    replaceHead(document->findBlockByNumber(first + drop).position());
}

void ConsoleLog::replaceHead(int cut)
{
    QTextDocument *document = log_->document();
    QScrollBar *bar = log_->verticalScrollBar();
    // Taken before the edit, which removes blocks and moves the bar.
    const bool follow = bar->value() == bar->maximum();
    const int before = bar->value();
    const int blocksBefore = document->blockCount();

    QTextCursor cursor(document);
    cursor.setPosition(outputStart_);
    // The range from outputStart_ includes any earlier grey line, so each cut replaces it with the
    // new total since the region opened.
    QString note = droppedLinesText(dropped_) + u'\n';
    // The grey line starts a line of its own when the region began mid-line.
    if (!cursor.atBlockStart())
        note.prepend(u'\n');
    cursor.setPosition(cut, QTextCursor::KeepAnchor);
    cursor.insertText(note, formatFor(ScriptRunner::Kind::Status));
    // DiagnosticLinks is told the replaced range and the new text's length, so its positions
    // follow the edit.
    links_->replaced(outputStart_, cut, int(note.size()));
    // outputLines and trimOutput skip this many characters after outputStart_.
    noteLength_ = int(note.size());

    // The lines on screen stay on screen while older ones go.
    if (follow)
        bar->setValue(bar->maximum());
    else
        bar->setValue(qMax(0, before - (blocksBefore - document->blockCount())));
}

} // namespace rukoconsole
