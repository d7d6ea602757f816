#pragma once

#include "core/javalexer.h"
#include "crlfpositions.h"
#include "editorwidget.h"
#include "textbox.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace ruko {

class SyntaxColours;
class LineNumberArea;
class CodeMarks;
class LineStates;
class SourceScanner;

// The widget lives inside a window, but the box owns it: destroying the box
// destroys the widget, so the widget never outlives what it points to.
class QtTextBox : public TextBox
{
public:
    explicit QtTextBox(QWidget *parent = nullptr);
    ~QtTextBox() override;

    EditorWidget *widget() const { return m_widget.data(); }

    QString text() const override;
    void setText(const QString &text) override;
    qint64 length() const override;
    QChar charAt(qint64 position) const override;

    qint64 selStart() const override;
    void setSelStart(qint64 caret) override;
    qint64 selLength() const override;
    void setSelLength(qint64 length) override;
    QString selText() const override;
    void setSelText(const QString &text) override;

    void setFocus() override;

    bool isModified() const override;
    void setModified(bool modified) override;

    QString fontName() const override;
    void setFontName(const QString &name) override;
    float fontSize() const override;
    void setFontSize(float points) override;
    bool fontBold() const override;
    void setFontBold(bool on) override;
    bool fontItalic() const override;
    void setFontItalic(bool on) override;
    bool fontStrikethru() const override;
    void setFontStrikethru(bool on) override;
    bool fontUnderline() const override;
    void setFontUnderline(bool on) override;

    qint32 foreColor() const override;
    void setForeColor(qint32 color) override;
    qint32 backColor() const override;
    void setBackColor(qint32 color) override;

    // Java tokens in colour (on by default); plain text keeps ForeColor.
    void setSyntaxColours(bool on);
    bool syntaxColours() const;
    // Whether the widget's block starts in code, a block comment or a text block.
    javalex::LineState lineStartState(int blockNumber) const;
    // Runs an edit of the widget that replaces text for the user (find and replace):
    // one change notification follows it, during which isReplacing() is true, since
    // such an edit is no typing.
    void replaceEdit(const std::function<void()> &edit);
    bool isReplacing() const { return m_replacing; }

    // Logical position (CR LF counts two) <-> widget position (one separator a block).
    qint64 toLogical(int widgetPos) const;
    int toWidget(qint64 logicalPos) const;

    // The view: line numbers, and marks for brackets, full-width spaces and what the
    // scanner reports. All on by default; marks beyond brackets and spaces need a scanner.
    void setLineNumbersVisible(bool on);
    void setFullWidthSpaceMarks(bool on);
    bool fullWidthSpaceMarks() const;
    void setSourceScanner(std::shared_ptr<SourceScanner> scanner);
    LineNumberArea *lineNumbers() const { return m_lineNumbers; }
    CodeMarks *codeMarks() const { return m_marks; }

private:
    friend class EditorWidget;

    void userEventStarted() { ++m_eventDepth; }
    void userEventFinished();
    void flushPendingChange();
    void keyNotification(qint16 code) { notifyKey(code); }
    // Runs a widget step whose content reports are no edit of the text.
    template <typename F> void quietly(F step)
    {
        const bool was = m_programEdit;
        m_programEdit = true;
        step();
        m_programEdit = was;
        m_positions.forget();
    }
    void dropNotification(const QStringList &paths) { notifyDrop(paths); }

    // The box owns its widget and deletes it first: the widget calls back into the box.
    QPointer<EditorWidget> m_widget;
    CrLfPositions m_positions;               // of the widget's document
    LineNumberArea *m_lineNumbers = nullptr; // children of the widget
    CodeMarks *m_marks = nullptr;
    bool m_programEdit = false;
    bool m_pendingChange = false;
    int m_eventDepth = 0;
    bool m_inUserChange = false;
    bool m_replacing = false;
    SyntaxColours *m_colours = nullptr;
    LineStates *m_lineStates = nullptr; // the document's child
};

} // namespace ruko
