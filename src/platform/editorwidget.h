#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <optional>
#include <utility>

namespace ruko {

class QtTextBox;

// The widget under the text box: turns Qt's events into the box's notifications.
class EditorWidget : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit EditorWidget(QtTextBox *box, QWidget *parent = nullptr);

    // Key sequences that belong to the window's menu even while the editor has the focus.
    void setReservedShortcuts(const QList<QKeySequence> &keys) { m_reserved = keys; }

    // For the view pieces drawn beside and over the text.
    using QAbstractScrollArea::setViewportMargins;
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    bool isReserved(const QKeyEvent *e) const;
    void restoreComposedOver();
    template <typename F> void asOneUndoStep(F edit);
    QtTextBox *m_box;
    QList<QKeySequence> m_reserved;
    // The selection a composition started over (anchor, position): it stays in the
    // text until the commit replaces it, and comes back when the composition is cancelled.
    std::optional<std::pair<int, int>> m_composedOver;
};

} // namespace ruko
