/*
 * Lays out printed text on pages in memory and draws them on a QPrinter only when the document
 * ends. The first output calls begin(), which fetches the printer and tab width. line() places
 * TAB-separated runs at baselines and opens a new page when the next line would not fit. draw()
 * replays every run with QPainter, and reset() clears the document but keeps the current font.
 */
#include "qtprintersurface.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <cmath>

namespace ruko {

namespace {

// The digit zero's advance is the column unit for TAB stops and printTab indents.
qreal columnWidth(const QFontMetricsF &metrics)
{
    return metrics.horizontalAdvance(QLatin1Char('0'));
}

// Control characters other than TAB have no glyph and are not drawn.
QString drawable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Besides C0 controls and DEL, the Unicode line and paragraph separators are dropped too.
        if ((u < 0x20 && u != u'\t') || u == 0x7F || u == 0x2028 || u == 0x2029)
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

QtPrinterSurface::QtPrinterSurface(PrinterSource printer, TabColumns tabColumns)
    : m_printerSource(std::move(printer)), m_tabColumns(std::move(tabColumns))
{
}

QtPrinterSurface::~QtPrinterSurface() = default;

bool QtPrinterSurface::setFontName(const QString &name)
{
    if (name.isEmpty())
        return false;
    m_font.setFamily(name);
    return true;
}

bool QtPrinterSurface::setFontBold(bool on)
{
    m_font.setBold(on);
    return true;
}

bool QtPrinterSurface::setFontItalic(bool on)
{
    m_font.setItalic(on);
    return true;
}

bool QtPrinterSurface::setFontSize(float points)
{
    if (!std::isfinite(points) || points <= 0 || points > 1638)
        return false;
    m_font.setPointSizeF(points);
    return true;
}

bool QtPrinterSurface::begin()
{
    // Already open: a document fetches the printer and tab width once, at its first line.
    if (m_printer)
        return true;
    QPrinter *printer = m_printerSource ? m_printerSource() : nullptr;
    if (!printer)
        return false;
    m_pageHeight = printer->height();
    if (m_pageHeight <= 0)
        return false;
    const qreal tabs = m_tabColumns ? m_tabColumns() : 0;
    // A tab width that is not a positive finite number falls back to 8 columns.
    m_tabs = std::isfinite(tabs) && tabs > 0 ? tabs : 8;
    m_printer = printer;
    m_y = 0;
    // A document starts with one empty page, so back() in line() always has a page.
    m_pages.assign(1, {});
    return true;
}

bool QtPrinterSurface::line(qreal x, const QString &text)
{
    if (!begin())
        return false;
    const QFontMetricsF metrics(m_font, m_printer);
    // Only a line below the top of a page moves to a new page, so a line taller than the page
    // still goes on the current one.
    if (m_y > 0 && m_y + metrics.height() > m_pageHeight) {
        m_pages.emplace_back();
        m_y = 0;
    }
    // TAB stops are counted from where the line's text starts.
    const qreal tab = m_tabs * columnWidth(metrics);
    const qreal baseline = m_y + metrics.ascent();
    const QString shown = drawable(text);
    qreal pos = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype t = shown.indexOf(QLatin1Char('\t'), start);
        const QString piece = shown.mid(start, t < 0 ? -1 : t - start);
        if (!piece.isEmpty()) {
            m_pages.back().push_back({m_font, QPointF(x + pos, baseline), piece});
            pos += metrics.horizontalAdvance(piece);
        }
        if (t < 0)
            break;
        // Moves to the next stop strictly past pos: with stops every 80, pos 35 goes to 80 and pos
        // 80 goes to 160. The 1e-9 lets a pos a rounding error under a stop count as at it.
        pos = tab > 0 ? (std::floor(pos / tab + 1e-9) + 1) * tab : pos;
        start = t + 1;
    }
    // An empty or all-control text still advances a line, leaving a blank line.
    m_y += metrics.lineSpacing();
    return true;
}

bool QtPrinterSurface::print(const QString &text)
{
    // Each CR ends a line; the last piece is ended by the print's own line end.
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        // "a\rb" prints as two lines, and a trailing CR adds an empty last line.
        if (!line(0, text.mid(start, cr < 0 ? -1 : cr - start)))
            return false;
        if (cr < 0)
            return true;
        start = cr + 1;
    }
}

bool QtPrinterSurface::printTab(int column, const QString &text)
{
    if (!begin())
        return false;
    // Columns count from 1, so column 6 starts five digit widths in; column 1 or less starts at
    // the edge.
    const qreal x = qMax(0, column - 1) * columnWidth(QFontMetricsF(m_font, m_printer));
    return line(x, text);
}

bool QtPrinterSurface::draw()
{
    QPainter painter;
    if (!painter.begin(m_printer))
        return false;
    bool ok = true;
    for (size_t page = 0; ok && page < m_pages.size(); ++page) {
        // Each page after the first needs a new printer page, and the printer's error state is
        // checked after every page.
        if (page > 0 && !m_printer->newPage()) {
            ok = false;
            break;
        }
        for (const Run &run : m_pages[page]) {
            painter.setFont(run.font);
            painter.drawText(run.origin, run.text);
        }
        ok = m_printer->printerState() != QPrinter::Error;
    }
    if (!ok) {
        // Nothing half done is handed on: a PDF being written is removed.
        m_printer->abort();
        painter.end();
        if (m_printer->outputFormat() == QPrinter::PdfFormat &&
            !m_printer->outputFileName().isEmpty())
            QFile::remove(m_printer->outputFileName());
        return false;
    }
    return painter.end() && m_printer->printerState() != QPrinter::Error;
}

bool QtPrinterSurface::endDoc()
{
    // A document with nothing printed never fetched a printer and ends with success without
    // drawing; either way the state is cleared.
    const bool ok = !m_printer || draw();
    reset();
    return ok;
}

void QtPrinterSurface::killDoc()
{
    reset();
}

void QtPrinterSurface::reset()
{
    m_printer = nullptr;
    m_pages.clear();
    m_y = 0;
}

qreal editorTabColumns(const QPlainTextEdit &editor)
{
    // Converts the tab stop distance from pixels to digit widths: 32 pixels over 8-pixel digits
    // gives 4, and a zero digit width gives 8.
    const qreal column = columnWidth(QFontMetricsF(editor.font(), &editor));
    return column > 0 ? editor.tabStopDistance() / column : 8;
}

} // namespace ruko
