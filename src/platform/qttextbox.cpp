#include "qttextbox.h"

#include "codemarks.h"
#include "colors.h"
#include "linenumberarea.h"
#include "linestates.h"
#include "sourcescanner.h"
#include "syntaxcolours.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <climits>

namespace ruko {

namespace {

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// Widget text uses U+2029 between blocks; the box's text uses CR LF.
QString widgetToCrLf(const QString &raw)
{
    QString out;
    out.reserve(raw.size() + raw.size() / 16 + 16);
    const QStringView view(raw);
    qsizetype run = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t u = view[i].unicode();
        if (u != QChar::ParagraphSeparator && u != QChar::LineSeparator)
            continue;
        out.append(view.mid(run, i - run));
        out.append(QLatin1String("\r\n"));
        run = i + 1;
    }
    out.append(view.mid(run));
    return out;
}

// Any line break of pasted text becomes an ordinary line break of the box.
QString normalizeBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out.append(QLatin1Char('\n'));
        } else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
            // The widget's own frame marks: never part of a text.
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

EditorWidget::EditorWidget(QtTextBox *box, QWidget *parent) : QPlainTextEdit(parent), m_box(box)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptDrops(true);
}

bool EditorWidget::isReserved(const QKeyEvent *e) const
{
    const QKeySequence pressed(e->keyCombination());
    for (const QKeySequence &key : m_reserved) {
        if (key.matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

bool EditorWidget::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride && isReserved(static_cast<QKeyEvent *>(e))) {
        // Leave the key to the menu's shortcut instead of taking it as copy.
        e->ignore();
        return true;
    }
    m_box->userEventStarted();
    const bool result = QPlainTextEdit::event(e);
    m_box->userEventFinished();
    return result;
}

bool EditorWidget::viewportEvent(QEvent *e)
{
    m_box->userEventStarted();
    const bool result = QPlainTextEdit::viewportEvent(e);
    m_box->userEventFinished();
    return result;
}

void EditorWidget::keyPressEvent(QKeyEvent *e)
{
    if (isReserved(e)) {
        // A menu key whose entry is disabled still must not act as copy.
        e->ignore();
        return;
    }
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_box->keyNotification(13);
        if (mods & Qt::ShiftModifier) {
            // Shift+Enter would insert a soft line break; make it an ordinary one.
            QKeyEvent plain(e->type(), key, mods & ~Qt::ShiftModifier, QStringLiteral("\r"),
                            e->isAutoRepeat(), ushort(e->count()));
            QPlainTextEdit::keyPressEvent(&plain);
            e->setAccepted(plain.isAccepted());
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Delete) {
        asOneUndoStep([&] { QPlainTextEdit::keyPressEvent(e); });
        return;
    }
    if (key == Qt::Key_Backspace) {
        m_box->keyNotification(8);
    } else if (key == Qt::Key_Tab) {
        m_box->keyNotification(9);
    } else if (key == Qt::Key_Escape) {
        m_box->keyNotification(27);
    } else if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A &&
               key <= Qt::Key_Z) {
        m_box->keyNotification(qint16(key - Qt::Key_A + 1));
        // Redo as on Windows, whatever the desktop's own key for it.
        if (key == Qt::Key_Y && (mods & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            redo();
            e->accept();
            return;
        }
    } else if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier)) {
        // The widget types the text of Alt and of Ctrl+Alt (AltGr on Windows) keys too.
        const QString text = e->text();
        for (QChar c : text) {
            if (c.unicode() >= 32 && c.unicode() != 127)
                m_box->keyNotification(qint16(c.unicode()));
        }
        if (text.contains(QLatin1Char('}'))) {
            asOneUndoStep([&] { QPlainTextEdit::keyPressEvent(e); });
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

template <typename F> void EditorWidget::asOneUndoStep(F edit)
{
    // Qt keeps a lone typed character out of any edit block, and the indentation
    // the change handler adds could not join it in one undo step.
    QTextCursor block = textCursor();
    block.beginEditBlock();
    edit();
    block.endEditBlock();
}

void EditorWidget::inputMethodEvent(QInputMethodEvent *e)
{
    // A composition shown in the line is no edit; Qt still reports it as a content
    // change, so those reports are held back. Only the committed text is typed,
    // one character at a time as from the keyboard.
    QInputMethodEvent preedit(e->preeditString(), e->attributes());
    const QString commit = normalizeBreaks(e->commitString());
    if (commit.isEmpty() && e->replacementLength() == 0) {
        // The widget would remove a selection as soon as a composition starts over it.
        if (!e->preeditString().isEmpty() && textCursor().hasSelection()) {
            QTextCursor c = textCursor();
            m_composedOver = std::pair(c.anchor(), c.position());
            c.setPosition(c.selectionEnd());
            setTextCursor(c);
        }
        m_box->quietly([&] { QPlainTextEdit::inputMethodEvent(&preedit); });
        if (e->preeditString().isEmpty())
            restoreComposedOver();
        e->accept();
        return;
    }
    m_box->quietly([this] {
        QInputMethodEvent clear;
        QPlainTextEdit::inputMethodEvent(&clear);
    });
    if (e->replacementLength() == 0)
        restoreComposedOver();
    m_composedOver.reset();
    QTextCursor cursor = textCursor();
    if (e->replacementLength() > 0) {
        const int from = cursor.position() + e->replacementStart();
        cursor.setPosition(qMax(0, from));
        cursor.setPosition(qMin(from + e->replacementLength(), document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    bool first = true;
    for (qsizetype i = 0; i < commit.size(); ++i) {
        QString unit(commit.at(i));
        if (commit.at(i).isHighSurrogate() && i + 1 < commit.size())
            unit += commit.at(++i);
        // A committed line break is the Enter key.
        if (unit == QLatin1String("\n"))
            m_box->keyNotification(13);
        else
            for (QChar c : unit)
                m_box->keyNotification(qint16(c.unicode()));
        // One commit is one undo step, though each character is reported alone.
        QTextCursor edit = textCursor();
        if (std::exchange(first, false))
            edit.beginEditBlock();
        else
            edit.joinPreviousEditBlock();
        if (unit == QLatin1String("\n"))
            edit.insertBlock();
        else
            edit.insertText(unit);
        edit.endEditBlock();
        setTextCursor(edit);
        m_box->flushPendingChange();
    }
    if (commit.isEmpty() && textCursor().hasSelection()) {
        asOneUndoStep([this] {
            QTextCursor c = textCursor();
            c.removeSelectedText();
            setTextCursor(c);
        });
        m_box->flushPendingChange();
    }
    ensureCursorVisible();
    m_box->quietly([&] { QPlainTextEdit::inputMethodEvent(&preedit); });
    e->accept();
}

void EditorWidget::restoreComposedOver()
{
    if (!m_composedOver)
        return;
    const int last = document()->characterCount() - 1;
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, m_composedOver->first, last));
    c.setPosition(qBound(0, m_composedOver->second, last), QTextCursor::KeepAnchor);
    setTextCursor(c);
    m_composedOver.reset();
}

bool EditorWidget::canInsertFromMimeData(const QMimeData *source) const
{
    if (!localFiles(source).isEmpty())
        return false;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void EditorWidget::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || !localFiles(source).isEmpty())
        return;
    textCursor().insertText(normalizeBreaks(source->text()));
    ensureCursorVisible();
}

void EditorWidget::dragEnterEvent(QDragEnterEvent *e)
{
    if (!localFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(e);
}

void EditorWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if (!localFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(e);
}

void EditorWidget::dropEvent(QDropEvent *e)
{
    const QStringList files = localFiles(e->mimeData());
    if (!files.isEmpty()) {
        // The drop ends here; what it leads to (a question, a file read) comes from
        // the event loop, so the program the files came from is never kept waiting.
        e->acceptProposedAction();
        QMetaObject::invokeMethod(
            this, [this, files] { m_box->dropNotification(files); }, Qt::QueuedConnection);
        return;
    }
    QPlainTextEdit::dropEvent(e);
}

QtTextBox::QtTextBox(QWidget *parent) : m_widget(new EditorWidget(this, parent))
{
    m_lineStates = new LineStates(m_widget->document());
    m_colours = new SyntaxColours(m_widget, m_lineStates);
    m_lineNumbers = new LineNumberArea(m_widget);
    m_marks = new CodeMarks(m_widget, m_lineStates);
    QObject::connect(m_widget->document(), &QTextDocument::contentsChange, m_widget.data(),
                     [this](int, int removed, int added) {
                         m_cache = BlockSpan();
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
    onKeyPress = nullptr;
    onChange = nullptr;
    onDrop = nullptr;
    delete m_colours;
    delete m_widget.data();
}

void QtTextBox::userEventFinished()
{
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
    return widgetToCrLf(m_widget->document()->toRawText());
}

void QtTextBox::setText(const QString &text)
{
    {
        QScopedValueRollback<bool> guard(m_programEdit, true);
        m_lineNumbers->expectBlocks(int(qMin<qsizetype>(text.count(u'\n') + 1, INT_MAX)));
        m_widget->setPlainText(text);
        // The widget takes a new text as unmodified; here it is an edit like any other.
        m_widget->document()->setModified(true);
        QTextCursor c = m_widget->textCursor();
        c.setPosition(0);
        m_widget->setTextCursor(c);
    }
    m_cache = BlockSpan();
    QScopedValueRollback<bool> guard(m_inUserChange, false);
    notifyChange();
}

qint64 QtTextBox::length() const
{
    const QTextDocument *doc = m_widget->document();
    return qint64(doc->characterCount()) - 1 + (doc->blockCount() - 1);
}

qint64 QtTextBox::toLogical(int widgetPos) const
{
    const QTextBlock block = m_widget->document()->findBlock(widgetPos);
    return qint64(widgetPos) + (block.isValid() ? block.blockNumber() : 0);
}

QtTextBox::BlockSpan QtTextBox::spanOf(const QTextBlock &block, int number, int widgetStart)
{
    BlockSpan span;
    span.number = number;
    span.widgetStart = widgetStart;
    span.textLength = block.length() - 1;
    span.block = block;
    return span;
}

QtTextBox::BlockSpan QtTextBox::blockAtLogical(qint64 logicalPos) const
{
    // Reads cluster around the caret: the cached block or a neighbour usually holds them.
    if (m_cache.holds(logicalPos))
        return m_cache;
    if (m_cache.number >= 0) {
        if (logicalPos < m_cache.logicalStart()) {
            const QTextBlock prev = m_cache.block.previous();
            if (prev.isValid()) {
                const BlockSpan span =
                    spanOf(prev, m_cache.number - 1, m_cache.widgetStart - prev.length());
                if (span.holds(logicalPos))
                    return m_cache = span;
            }
        } else {
            const QTextBlock next = m_cache.block.next();
            if (next.isValid()) {
                const BlockSpan span =
                    spanOf(next, m_cache.number + 1, m_cache.widgetStart + m_cache.block.length());
                if (span.holds(logicalPos))
                    return m_cache = span;
            }
        }
    }
    const QTextDocument *doc = m_widget->document();
    // The block holding logicalPos is at or before the block at widget position logicalPos.
    const int widgetMax = doc->characterCount() - 1;
    int hi = doc->findBlock(int(qBound<qint64>(0, logicalPos, qint64(widgetMax)))).blockNumber();
    int lo = 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (qint64(b.position()) + mid <= logicalPos)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    return m_cache = spanOf(block, lo, block.position());
}

int QtTextBox::toWidget(qint64 logicalPos) const
{
    if (logicalPos <= 0)
        return 0;
    const BlockSpan span = blockAtLogical(logicalPos);
    const qint64 offset = qMin<qint64>(logicalPos - span.logicalStart(), span.textLength);
    return span.widgetStart + int(offset);
}

QChar QtTextBox::charAt(qint64 position) const
{
    const qint64 index = position - 1;
    if (index < 0 || index >= length())
        return QChar();
    const BlockSpan span = blockAtLogical(index);
    const qint64 offset = index - span.logicalStart();
    if (offset < span.textLength)
        return m_widget->document()->characterAt(span.widgetStart + int(offset));
    return offset == span.textLength ? QChar(u'\r') : QChar(u'\n');
}

qint64 QtTextBox::selStart() const
{
    const QTextCursor c = m_widget->textCursor();
    const int start = c.selectionStart();
    const QTextBlock block = m_widget->document()->findBlock(start);
    if (!block.isValid())
        return start;
    // Remember the caret's block: the reads that follow are near it.
    m_cache = spanOf(block, block.blockNumber(), block.position());
    return qint64(start) + m_cache.number;
}

void QtTextBox::setSelStart(qint64 caret)
{
    QTextCursor c = m_widget->textCursor();
    c.setPosition(toWidget(qBound<qint64>(0, caret, length())));
    m_widget->setTextCursor(c);
}

qint64 QtTextBox::selLength() const
{
    const QTextCursor c = m_widget->textCursor();
    return toLogical(c.selectionEnd()) - toLogical(c.selectionStart());
}

void QtTextBox::setSelLength(qint64 len)
{
    QTextCursor c = m_widget->textCursor();
    const qint64 start = toLogical(c.selectionStart());
    c.setPosition(c.selectionStart());
    c.setPosition(toWidget(qBound<qint64>(start, start + len, length())), QTextCursor::KeepAnchor);
    m_widget->setTextCursor(c);
}

QString QtTextBox::selText() const
{
    return widgetToCrLf(m_widget->textCursor().selectedText());
}

void QtTextBox::setSelText(const QString &text)
{
    {
        QScopedValueRollback<bool> guard(m_programEdit, true);
        QTextCursor c = m_widget->textCursor();
        if (m_inUserChange)
            c.joinPreviousEditBlock();
        else
            c.beginEditBlock();
        // As with pasting: the widget's own separators would not count as breaks.
        c.insertText(normalizeBreaks(text));
        c.endEditBlock();
        m_widget->setTextCursor(c);
    }
    m_cache = BlockSpan();
    // What the change handler writes joins this write as one undo step.
    QScopedValueRollback<bool> guard(m_inUserChange, true);
    notifyChange();
}

void QtTextBox::replaceEdit(const std::function<void()> &edit)
{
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
