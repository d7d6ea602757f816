#include "editorwidget.h"

#include "crlfpositions.h"
#include "qttextbox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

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

} // namespace ruko
