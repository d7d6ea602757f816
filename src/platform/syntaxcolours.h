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

class LineStates;

// Colours Java tokens in the blocks on screen only, each line from the state the
// view's line states say it starts in.
class SyntaxColours : public QObject
{
public:
    SyntaxColours(QPlainTextEdit *edit, LineStates *states);

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The text or background colour changed.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void colourVisible(const QRegion &painting);
    // Whether the block's colours changed.
    bool colourBlock(const QTextBlock &block, javalex::LineState start);
    void clearAll();

    QPlainTextEdit *m_edit;
    bool m_enabled = true;
    bool m_busy = false;
    std::array<QTextCharFormat, 6> m_formats;
    LineStates *m_states;
};

} // namespace ruko
