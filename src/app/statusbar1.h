#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace ruko {

// "12 行 5 列": the caret's line and column, both from 1; the column counts
// characters, a TAB as one.
QString caretPlaceText(int blockNumber, int positionInBlock);

// Panel 4: the count of javac's errors in the text; empty when there are none.
QString errorCountText(qsizetype count);

// The status bar: framed panels side by side, date | time | text | errors, each
// drawn whole inside the bar's height. The first two keep themselves current; the
// fourth holds the count of javac's errors in the text.
class StatusBar1 : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBar1(QWidget *parent = nullptr);

    QLabel *panel(int index) const; // 1 to 4
    void setPanelText(int index, const QString &text);

    // Panel 3 shows the caret's place in `editor` from now on, reading only the
    // caret's block.
    void followCaret(QPlainTextEdit *editor);

    // A notice after the caret's place in panel 3 (a file that cannot be written),
    // kept until it is taken back with an empty text.
    void setNotice(const QString &text);
    QString notice() const { return m_notice; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateClock();
    void showCaretPlace();
    void fitPanels();

    static constexpr int kPanels = 4;
    QLabel *m_panels[kPanels] = {};
    QPlainTextEdit *m_editor = nullptr;
    QString m_notice;
};

} // namespace ruko
