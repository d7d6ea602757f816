#pragma once

#include "diagnostics.h"

#include <QObject>
#include <QPoint>

class QPlainTextEdit;

namespace rukoconsole {

// javac's diagnostics in the console's log, shown as links: underlined, one of
// them chosen from the keyboard and highlighted, each sent on a click or on
// request. Positions are the log document's.
class DiagnosticLinks : public QObject
{
    Q_OBJECT
public:
    explicit DiagnosticLinks(QPlainTextEdit *log, PathStyle style = nativePathStyle());

    // javac's output as it was put into the log at `position`, piece by piece.
    void collect(int position, const QString &text);
    // javac has ended: the diagnostics in what was collected become links.
    void linkCollected(const QString &workingFolder);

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
