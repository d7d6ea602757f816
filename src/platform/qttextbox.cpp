/*
 * Wraps an EditorWidget as a TextBox, translating between logical positions, where CR LF counts
 * two, and widget positions. Edits reach notifyChange by one of two paths. A user change in
 * contentsChange sets a pending flag, flushed when the widget's event ends or, outside any event,
 * from the event loop. Program writes set m_programEdit to stay silent and report themselves.
 * m_inUserChange decides whether a write made inside a change handler joins the previous undo
 * step. m_positions caches the position mapping and is forgotten after every content change.
 */
#include "qttextbox.h"

#include "codemarks.h"
#include "colors.h"
#include "linenumberarea.h"
#include "linestates.h"
#include "sourcescanner.h"
#include "syntaxcolours.h"
#include "textsnapshot.h"

#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <climits>

namespace ruko {

QtTextBox::QtTextBox(QWidget *parent)
    : m_widget(new EditorWidget(this, parent)), m_positions(m_widget->document())
{
    // Syntax colours and code marks both take the document's line states, so those are made first.
    m_lineStates = new LineStates(m_widget->document());
    m_colours = new SyntaxColours(m_widget, m_lineStates);
    m_lineNumbers = new LineNumberArea(m_widget);
    m_marks = new CodeMarks(m_widget, m_lineStates);
    QObject::connect(m_widget->document(), &QTextDocument::contentsChange, m_widget.data(),
                     [this](int, int removed, int added) {
                         m_positions.forget();
                         // Writes by the box report on their own, and a change with nothing
                         // removed or added only touches formatting, not text.
                         if (m_programEdit || (removed == 0 && added == 0))
                             return;
                         m_pendingChange = true;
                         // A change made outside any event (a slot called directly) is
                         // reported once control is back in the event loop.
                         if (m_eventDepth == 0)
                             QMetaObject::invokeMethod(
                                 m_widget.data(), [this] { flushPendingChange(); },
                                 Qt::QueuedConnection);
                     });
}

QtTextBox::~QtTextBox()
{
    // Callbacks are cleared first so that nothing the widget emits while it is deleted reaches the
    // owner's handlers.
    onKeyPress = nullptr;
    onChange = nullptr;
    onDrop = nullptr;
    delete m_colours;
    delete m_widget.data();
}

void QtTextBox::userEventFinished()
{
    // A change made while the widget handled the event is reported once it has finished.
    --m_eventDepth;
    flushPendingChange();
}

void QtTextBox::flushPendingChange()
{
    if (!m_pendingChange || m_programEdit)
        return;
    m_pendingChange = false;
    // Writes made by the handler join the user's edit as one undo step.
    QScopedValueRollback<bool> guard(m_inUserChange, true);
    notifyChange();
}

QString QtTextBox::text() const
{
    return documentTextToCrLf(m_widget->document()->toRawText());
}

void QtTextBox::setText(const QString &text)
{
    {
        // The widget's contentsChange is ignored here; the change is reported once below instead.
        QScopedValueRollback<bool> guard(m_programEdit, true);
        // The line count for the number area: "a\nb" gives 2, capped at INT_MAX for huge texts.
        m_lineNumbers->expectBlocks(int(qMin<qsizetype>(text.count(u'\n') + 1, INT_MAX)));
        m_widget->setPlainText(text);
        // The widget takes a new text as unmodified; here it is an edit like any other.
        m_widget->document()->setModified(true);
        QTextCursor c = m_widget->textCursor();
        c.setPosition(0);
        m_widget->setTextCursor(c);
    }
    m_positions.forget();
    // Not in a user change, so what the handler writes starts an undo step of its own.
    QScopedValueRollback<bool> guard(m_inUserChange, false);
    notifyChange();
}

qint64 QtTextBox::length() const
{
    return m_positions.length();
}

qint64 QtTextBox::toLogical(int widgetPos) const
{
    return m_positions.toLogical(widgetPos);
}

int QtTextBox::toWidget(qint64 logicalPos) const
{
    return m_positions.toWidget(logicalPos);
}

QChar QtTextBox::charAt(qint64 position) const
{
    return m_positions.charAt(position);
}

qint64 QtTextBox::selStart() const
{
    return m_positions.caretToLogical(m_widget->textCursor().selectionStart());
}

void QtTextBox::setSelStart(qint64 caret)
{
    QTextCursor c = m_widget->textCursor();
    // The caret is clamped to 0..length() before conversion, and any selection is dropped.
    c.setPosition(toWidget(qBound<qint64>(0, caret, length())));
    m_widget->setTextCursor(c);
}

qint64 QtTextBox::selLength() const
{
    const QTextCursor c = m_widget->textCursor();
    // Both ends are converted, so a selected line break counts two.
    return toLogical(c.selectionEnd()) - toLogical(c.selectionStart());
}

void QtTextBox::setSelLength(qint64 len)
{
    QTextCursor c = m_widget->textCursor();
    const qint64 start = toLogical(c.selectionStart());
    // Anchors at the selection's start and extends to start + len, clamped so a negative len gives
    // an empty selection: start 5, len 10 and length 12 select 5 to 12.
    c.setPosition(c.selectionStart());
    c.setPosition(toWidget(qBound<qint64>(start, start + len, length())), QTextCursor::KeepAnchor);
    m_widget->setTextCursor(c);
}

QString QtTextBox::selText() const
{
    return documentTextToCrLf(m_widget->textCursor().selectedText());
}

void QtTextBox::setSelText(const QString &text)
{
    {
        QScopedValueRollback<bool> guard(m_programEdit, true);
        QTextCursor c = m_widget->textCursor();
        // Inside a change handler the write is merged into the undo step of the edit that
        // triggered it.
        if (m_inUserChange)
            c.joinPreviousEditBlock();
        else
            c.beginEditBlock();
        // As with pasting: the widget's own separators would not count as breaks.
        c.insertText(normalizeBreaks(text));
        c.endEditBlock();
        m_widget->setTextCursor(c);
    }
    // The insert changed the text, so the cached positions are stale.
    m_positions.forget();
    // What the change handler writes joins this write as one undo step.
    QScopedValueRollback<bool> guard(m_inUserChange, true);
    notifyChange();
}

void QtTextBox::replaceEdit(const std::function<void()> &edit)
{
    // The edit itself reports nothing; exactly one notification follows, flagged as a replace.
    quietly(edit);
    QScopedValueRollback<bool> replacing(m_replacing, true);
    QScopedValueRollback<bool> guard(m_inUserChange, true);
    notifyChange();
}

void QtTextBox::setFocus()
{
    m_widget->setFocus();
}

bool QtTextBox::isModified() const
{
    return m_widget->document()->isModified();
}

void QtTextBox::setModified(bool modified)
{
    m_widget->document()->setModified(modified);
}

QString QtTextBox::fontName() const
{
    return m_widget->font().family();
}

void QtTextBox::setFontName(const QString &name)
{
    QFont f = m_widget->font();
    f.setFamily(name);
    m_widget->setFont(f);
}

float QtTextBox::fontSize() const
{
    return float(m_widget->font().pointSizeF());
}

void QtTextBox::setFontSize(float points)
{
    // Zero and negative sizes are ignored, and the font keeps its size.
    if (points <= 0)
        return;
    QFont f = m_widget->font();
    f.setPointSizeF(points);
    m_widget->setFont(f);
}

bool QtTextBox::fontBold() const
{
    return m_widget->font().bold();
}

void QtTextBox::setFontBold(bool on)
{
    QFont f = m_widget->font();
    f.setBold(on);
    m_widget->setFont(f);
}

bool QtTextBox::fontItalic() const
{
    return m_widget->font().italic();
}

void QtTextBox::setFontItalic(bool on)
{
    QFont f = m_widget->font();
    f.setItalic(on);
    m_widget->setFont(f);
}

bool QtTextBox::fontStrikethru() const
{
    return m_widget->font().strikeOut();
}

void QtTextBox::setFontStrikethru(bool on)
{
    QFont f = m_widget->font();
    f.setStrikeOut(on);
    m_widget->setFont(f);
}

bool QtTextBox::fontUnderline() const
{
    return m_widget->font().underline();
}

void QtTextBox::setFontUnderline(bool on)
{
    QFont f = m_widget->font();
    f.setUnderline(on);
    m_widget->setFont(f);
}

qint32 QtTextBox::foreColor() const
{
    return bgrFromColor(m_widget->palette().color(QPalette::Text));
}

void QtTextBox::setForeColor(qint32 color)
{
    QPalette p = m_widget->palette();
    p.setColor(QPalette::Text, colorFromBgr(color));
    m_widget->setPalette(p);
    // Syntax colours are refreshed after each palette change.
    m_colours->refresh();
}

qint32 QtTextBox::backColor() const
{
    return bgrFromColor(m_widget->palette().color(QPalette::Base));
}

void QtTextBox::setBackColor(qint32 color)
{
    QPalette p = m_widget->palette();
    p.setColor(QPalette::Base, colorFromBgr(color));
    m_widget->setPalette(p);
    m_colours->refresh();
}

void QtTextBox::setSyntaxColours(bool on)
{
    m_colours->setEnabled(on);
}

bool QtTextBox::syntaxColours() const
{
    return m_colours->isEnabled();
}

javalex::LineState QtTextBox::lineStartState(int blockNumber) const
{
    return m_lineStates->stateAt(blockNumber);
}

void QtTextBox::setLineNumbersVisible(bool on)
{
    m_lineNumbers->setShown(on);
}

void QtTextBox::setFullWidthSpaceMarks(bool on)
{
    m_marks->setSpaceMarks(on);
}

bool QtTextBox::fullWidthSpaceMarks() const
{
    return m_marks->spaceMarks();
}

void QtTextBox::setSourceScanner(std::shared_ptr<SourceScanner> scanner)
{
    m_marks->setScanner(std::move(scanner));
}

} // namespace ruko
