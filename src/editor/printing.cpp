#include "printing.h"

#include "platform/commondialog.h"
#include "platform/printersurface.h"
#include "platform/textbox.h"

namespace ruko {

namespace {

constexpr qint32 kReturnDC = 256;
constexpr int kIndentColumn = 6;
constexpr QChar kCR = QChar(13);
constexpr QChar kLF = QChar(10);

bool printBody(const TextBox &Text1, PrinterSurface &Printer)
{
    if (!Printer.setFontName(Text1.fontName()) || !Printer.setFontBold(Text1.fontBold()) ||
        !Printer.setFontItalic(Text1.fontItalic()) || !Printer.setFontSize(Text1.fontSize()))
        return false;
    if (!Printer.print(QString(3, kCR)))
        return false;

    const QString text = Text1.text();
    const qsizetype n = text.size();
    QString pending;
    for (qsizetype i = 1; i <= n; ++i) {
        const QChar c = text.at(i - 1);
        if (c == kCR) {
            if (!Printer.printTab(kIndentColumn, pending))
                return false;
            // Only the LF of a CR LF pair belongs to the break; any other character
            // after a lone CR is text and is kept.
            if (i < n && text.at(i) == kLF)
                ++i;
            pending.resize(0); // keeps the capacity for the next line
        } else {
            pending.append(c);
        }
    }
    return Printer.printTab(kIndentColumn, pending) && Printer.endDoc();
}

} // namespace

void printdoc(CommonDialog &CommonDialog1, const TextBox &Text1, PrinterSurface &Printer)
{
    CommonDialog1.Flags = kReturnDC;
    CommonDialog1.CancelError = true;
    if (!CommonDialog1.ShowPrinter())
        return;
    if (!printBody(Text1, Printer))
        Printer.killDoc();
}

} // namespace ruko
