#pragma once

#include "scriptrunner.h"

#include <QObject>
#include <QTimer>

class QPlainTextEdit;

namespace rukoconsole {

class DiagnosticLinks;

// What goes into the console's log, and how much of it stays. A program's output
// (and the lines typed for it) is kept to its last kKeptLines lines; one grey line
// where the dropped ones were says how many. The script's lines, javac's output
// and the statuses always stay. Output is put in in batches, so that a program
// that prints without end costs a few edits a second, not one per line.
class ConsoleLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeptLines = 10000;
    // A line longer than this goes on in a new line of the log, so that neither
    // memory nor the layout grows with one endless line.
    static constexpr int kLongestLine = 10000;
    static constexpr int kBatchMs = 25;

    ConsoleLog(QPlainTextEdit *log, DiagnosticLinks *links);

    // A line from the script runner; stack-trace lines in output are linked when
    // their file is in `workingFolder`.
    void append(ScriptRunner::Kind kind, const QString &text, const QString &workingFolder = {});
    // A line of the console's own (an answer from the editor): it stays with the
    // output it was shown among.
    void note(const QString &text);
    // Puts in the output that waits for the next batch.
    void flush();

    // The output lines kept and dropped since the last program started printing.
    int keptLines() const;
    qint64 droppedLines() const { return dropped_; }

    // "（古い出力 12,345 行を省きました）"
    static QString droppedLinesText(qint64 count);

private:
    void insert(ScriptRunner::Kind kind, const QString &text);
    void insertOutput();
    void trimOutput();
    // Puts the grey line in place of everything from the output's start to `cut`.
    void replaceHead(int cut);
    int outputLines(int *firstBlock) const;

    QPlainTextEdit *log_;
    DiagnosticLinks *links_;
    QTimer batchTimer_;
    // Output waiting for the batch: runs of one kind, in order.
    QList<std::pair<ScriptRunner::Kind, QString>> pending_;
    qsizetype pendingSize_ = 0;
    QString pendingFolder_;
    // The output that is being printed now: from outputStart_ (its grey line first,
    // noteLength_ characters, when lines were dropped) to the log's end. -1: none.
    int outputStart_ = -1;
    int noteLength_ = 0;
    qint64 dropped_ = 0;
};

} // namespace rukoconsole
