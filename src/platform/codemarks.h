#pragma once

#include "bracketmatch.h"

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTextCursor>
#include <memory>
#include <vector>

class QPainter;
class QTextBlock;

namespace ruko {

class EditorWidget;
class LineStates;
class SourceScanner;

// Marks drawn over the text, in the viewport's own paint right after the text: the
// bracket beside the caret with its partner (red when it has none), a faint square on
// every full-width space, and a red wavy line under every character the scanner
// reports, with the scanner's words as its tooltip, and under every span given from
// outside (javac's errors), with its message. Each is placed from its block and
// its place in the block when painting, so a scroll of any kind moves it with its
// character. Only blocks on or near the screen are read.
class CodeMarks : public QObject
{
public:
    CodeMarks(EditorWidget *editor, LineStates *states);
    ~CodeMarks() override;

    void setScanner(std::shared_ptr<SourceScanner> scanner);
    void setSpaceMarks(bool on);
    bool spaceMarks() const { return m_spaceMarks; }

    // Spans marked from outside, in widget positions (end excluded; an empty span marks
    // the character there, or the line's end). They follow the edits made after they
    // were given, until they are replaced; a span whose characters are all gone goes.
    struct Span
    {
        int start = 0;
        int end = 0;
        QString tip;
        friend bool operator==(const Span &, const Span &) = default;
    };
    void setOutsideMarks(const QList<Span> &spans);
    // Where they are now, in the order given.
    QList<Span> outsideMarks() const;

    // The bracket pair at the caret, in widget positions (-1 for none). Found when
    // first asked for after a caret move or an edit, at the latest when painting.
    BracketMatch bracketMatch() const;

    struct Shown
    {
        QRect rect; // in viewport coordinates
        QString tip;
    };
    // The reported characters on screen, where they are drawn.
    std::vector<Shown> shownMarks() const;
    QString tipAt(const QPoint &viewportPos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Lines
    {
        int firstBlock = 0;
        int firstPos = 0; // widget position of the first block's start
        QString text;     // the blocks joined by '\n': an offset is firstPos + offset
        bool atStart = true;
        bool atEnd = true;
    };
    Lines linesOf(const QTextBlock &first, const QTextBlock &last) const;
    Lines visibleLines() const;
    QRect characterRect(int pos, int length = 1) const;
    void caretOrTextMoved(bool textChanged);
    bool bracketBesideCaret() const;
    BracketMatch findBracket() const;
    std::vector<Shown> marksOf(const Lines &lines) const;
    void addSpanRects(std::vector<Shown> &shown, int start, int end, const QString &tip) const;
    void paint(QPainter &painter) const;
    const QPixmap &waveTile(qreal ratio) const;

    EditorWidget *m_editor;
    LineStates *m_states;
    bool m_painting = false;
    std::shared_ptr<SourceScanner> m_scanner;
    bool m_spaceMarks = true;
    mutable BracketMatch m_match;
    mutable bool m_matchStale = true;
    struct Outside
    {
        // Two cursors: a text that replaces the whole span leaves the start after the
        // end, where one cursor's selection would grow over the new text.
        QTextCursor start;
        QTextCursor end; // stays before what is typed right after the span
        QString tip;
    };
    std::vector<Outside> m_outside;
    mutable QPixmap m_waveTile;
};

} // namespace ruko
