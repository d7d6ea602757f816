#pragma once

#include "printersurface.h"

#include <QFont>
#include <QPointF>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QPrinter;

namespace ruko {

// Prints on a QPrinter with QPainter. A column is the width of the digit "0" in the
// current font; the indent item puts the text at the left edge of the column, so
// column 6 starts five such widths in. TABs stop every tabColumns() columns, counted
// from where the line's text starts, as the editor lays them out.
//
// Lines are laid out as they come and drawn only at endDoc(): a document given up
// before then never reaches the printer. A CR inside a printed text ends the line
// there, so the text of three CRs and a line end leaves four blank lines.
class QtPrinterSurface : public PrinterSurface
{
public:
    using PrinterSource = std::function<QPrinter *()>;
    using TabColumns = std::function<qreal()>;

    // Both are asked when a document begins: the printer the dialog configured,
    // and the editor's tab width in columns.
    QtPrinterSurface(PrinterSource printer, TabColumns tabColumns);
    ~QtPrinterSurface() override;

    bool setFontName(const QString &name) override;
    bool setFontBold(bool on) override;
    bool setFontItalic(bool on) override;
    bool setFontSize(float points) override;
    bool print(const QString &text) override;
    bool printTab(int column, const QString &text) override;
    bool endDoc() override;
    void killDoc() override;

    // Pages laid out so far in the open document.
    int pageCount() const { return int(m_pages.size()); }

private:
    // A piece of a line between TABs, placed at its baseline.
    struct Run
    {
        QFont font;
        QPointF origin;
        QString text;
    };

    bool begin();
    bool line(qreal x, const QString &text);
    bool draw();
    void reset();

    PrinterSource m_printerSource;
    TabColumns m_tabColumns;
    QFont m_font;
    QPrinter *m_printer = nullptr;
    qreal m_tabs = 8;
    qreal m_pageHeight = 0;
    qreal m_y = 0;
    std::vector<std::vector<Run>> m_pages;
};

// The editor's tab stop distance in columns of its own font.
qreal editorTabColumns(const QPlainTextEdit &editor);

} // namespace ruko
