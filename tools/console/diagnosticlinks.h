#pragma once

#include "diagnostics.h"

#include <QColor>
#include <QObject>
#include <QPoint>

class QPlainTextEdit;

namespace rukoconsole {

// javac's diagnostics and a program's stack-trace lines in the console's log,
// shown as links: underlined, one of them chosen from the keyboard and
// highlighted, each sent on a click or on request. The keyboard visits javac's
// errors first, then its warnings, then the stack traces, each in their order.
// Positions are the log document's.
class DiagnosticLinks : public QObject
{
    Q_OBJECT
public:
    explicit DiagnosticLinks(QPlainTextEdit *log, PathStyle style = nativePathStyle());

    // javac's output as it was put into the log at `position`, piece by piece.
    void collect(int position, const QString &text);
    // javac has ended: the diagnostics in what was collected become links, and
    // its warnings and notes are drawn in the quiet colour.
    void linkCollected(const QString &workingFolder);
    // `text` stands in the log from `position`, a line's start: the stack-trace
    // lines it completes become links when their file is in `workingFolder`.
    void linkStackFrames(int position, QStringView text, const QString &workingFolder);
    // The log's text from `from` to `to` was replaced by `length` characters: the
    // links in it are gone, those after it move.
    void replaced(int from, int to, int length);

    // Warnings and notes, quieter than errors.
    static QColor quietColor();

    const QList<Diagnostic> &links() const { return links_; }
    int chosen() const { return chosen_; } // -1: none
    void choose(int index);
    void chooseNext();
    void choosePrevious();
    void activateChosen();

    int linkAt(QPoint viewportPoint) const;

signals:
    void activated(const rukoconsole::Diagnostic &diagnostic);
    void chosenChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addLinks(const QList<Diagnostic> &found);

    QPlainTextEdit *log_;
    QWidget *viewport_; // kept: the log calls the filter while it is being destroyed
    Qt::CursorShape viewportCursor_;
    PathStyle style_;
    int collectedAt_ = -1;
    QString collected_;
    QList<Diagnostic> links_;
    int chosen_ = -1;
    int pressed_ = -1;
};

} // namespace rukoconsole
