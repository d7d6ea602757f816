#pragma once

#include <QString>

namespace ruko {

// Where printed text goes: the printer chosen in the printer dialog in the program,
// a recorder in tests. Each operation returns false when the surface cannot do it;
// the document is then to be given up with killDoc().
class PrinterSurface
{
public:
    virtual ~PrinterSurface() = default;

    // Each applies to all text printed afterwards.
    virtual bool setFontName(const QString &name) = 0;
    virtual bool setFontBold(bool on) = 0;
    virtual bool setFontItalic(bool on) = 0;
    virtual bool setFontSize(float points) = 0;

    // Draws the text at the current position, then moves to the start of the next
    // line, one line of the current font lower. A page that cannot hold the next
    // line is followed by a new one.
    virtual bool print(const QString &text) = 0;
    // The same, with the text starting at the given column (the indent item).
    virtual bool printTab(int column, const QString &text) = 0;

    // Closes the document and hands it to the printer.
    virtual bool endDoc() = 0;
    // Gives up the document begun since the last endDoc(): none of it is printed.
    virtual void killDoc() = 0;
};

} // namespace ruko
