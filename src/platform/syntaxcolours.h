#pragma once

#include "core/javalexer.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <array>

class QPlainTextEdit;
class QRegion;
class QTextBlock;

namespace ruko {

// Colours Java tokens in the blocks on screen only. The state each line starts in is
// kept as far down as anything was shown, and dropped from an edited line on.
class SyntaxColours : public QObject
{
public:
    explicit SyntaxColours(QPlainTextEdit *edit);

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The text or background colour changed.
    void refresh();

    // The state the block's line starts in (for tests and the view).
    javalex::LineState startState(int blockNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contentsChanged(int position);
    void colourVisible(const QRegion &painting);
    // Whether the block's colours changed.
    bool colourBlock(const QTextBlock &block, javalex::LineState start);
    void clearAll();

    QPlainTextEdit *m_edit;
    bool m_enabled = true;
    bool m_busy = false;
    std::array<QTextCharFormat, 6> m_formats;
    // Start states of blocks 0 .. size()-1; the rest are not known yet.
    QList<javalex::LineState> m_starts;
};

} // namespace ruko
