#include "syntaxcolours.h"

#include "linestates.h"
#include "syntaxpalette.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace ruko {

using javalex::LineState;

SyntaxColours::SyntaxColours(QPlainTextEdit *edit, LineStates *states)
    : QObject(edit), m_edit(edit), m_states(states)
{
    refresh();
    // Coloured once a paint, just before the widget draws the blocks.
    edit->viewport()->installEventFilter(this);
}

bool SyntaxColours::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_edit->viewport())
        colourVisible(static_cast<QPaintEvent *>(event)->region());
    return false;
}

void SyntaxColours::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on)
        m_edit->viewport()->update();
    else
        clearAll();
}

void SyntaxColours::refresh()
{
    const QPalette p = m_edit->palette();
    const auto palette = syntaxPalette(p.color(QPalette::Text), p.color(QPalette::Base));
    // Shared formats: the ranges of every block point at these, so comparing is cheap.
    for (size_t i = 0; i < palette.size(); ++i) {
        m_formats[i] = QTextCharFormat();
        m_formats[i].setForeground(palette[i]);
    }
    m_edit->viewport()->update();
}

void SyntaxColours::colourVisible(const QRegion &painting)
{
    if (!m_enabled || m_busy || !m_edit->isVisible())
        return;
    QScopedValueRollback<bool> guard(m_busy, true);
    const QWidget *viewport = m_edit->viewport();
    QTextBlock block = m_edit->cursorForPosition(QPoint(0, 0)).block();
    const int last = m_edit->cursorForPosition(QPoint(0, viewport->height())).blockNumber();
    for (int n = block.blockNumber(); block.isValid() && n <= last + 1; block = block.next(), ++n) {
        if (!colourBlock(block, m_states->stateAt(n)))
            continue;
        // A line whose colours changed with an edit elsewhere ("/*" above it) may lie
        // outside what this paint draws.
        const QRect caret = m_edit->cursorRect(QTextCursor(block));
        const QRect line(0, caret.top(), viewport->width(), caret.height());
        if (painting.intersected(line) != QRegion(line))
            m_edit->viewport()->update(line);
    }
}

bool SyntaxColours::colourBlock(const QTextBlock &block, LineState start)
{
    QList<javalex::Span> spans;
    javalex::lexLine(block.text(), start, &spans);
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(spans.size());
    for (const javalex::Span &s : spans) {
        QTextLayout::FormatRange range;
        range.start = int(s.start);
        range.length = int(s.length);
        range.format = m_formats[size_t(s.kind)];
        formats.append(range);
    }
    QTextLayout *layout = block.layout();
    if (layout->formats() == formats)
        return false;
    layout->setFormats(formats);
    // Lays the block out again with its new formats; no change of the text is reported.
    // The paint under way draws it: the layout's own request for one more is not needed.
    const QSignalBlocker quiet(m_edit->document()->documentLayout());
    m_edit->document()->markContentsDirty(block.position(), block.length());
    return true;
}

void SyntaxColours::clearAll()
{
    QScopedValueRollback<bool> guard(m_busy, true);
    for (QTextBlock b = m_edit->document()->firstBlock(); b.isValid(); b = b.next()) {
        if (!b.layout()->formats().isEmpty()) {
            b.layout()->clearFormats();
            m_edit->document()->markContentsDirty(b.position(), b.length());
        }
    }
}

} // namespace ruko
