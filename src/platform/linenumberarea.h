#pragma once

#include <QColor>
#include <QWidget>

namespace ruko {

struct MarginColours
{
    QColor back;    // the margin
    QColor number;  // a line's number
    QColor current; // the caret line's number, drawn bold
};

// The margin's colours from the user's text and background colours: the numbers
// read on the margin (contrast at least 4.5:1) on any background. They are mixed
// from the user's two colours where such a mix reads, else black or white.
MarginColours marginColours(const QColor &text, const QColor &back);

class EditorWidget;

// The line numbers left of the text, in the text's font, the caret's line in
// bold: a small widget beside the viewport, inside the editor's viewport margin,
// drawing the visible blocks only.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(EditorWidget *editor);

    void setShown(bool on);
    bool isShown() const { return m_shown; }
    // The margin it takes: room for the digits of the last line's number.
    int areaWidth() const;
    // Widens the margin for a text about to be set, while the old one is still
    // there: a change of the viewport's width lays out every block again.
    void expectBlocks(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateWidth();
    void setWidth(int width);
    int widthFor(int blocks) const;
    void updateArea(const QRect &rect, int dy);
    void place();

    EditorWidget *m_editor;
    bool m_shown = true;
    int m_width = 0;
};

} // namespace ruko
