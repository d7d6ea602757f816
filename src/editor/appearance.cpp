/*
 * Click handlers that change the text box's font or colours through a shared common dialog. The
 * font handler first copies the box's six font attributes into the dialog so it opens on the
 * current font, then copies them all back only when ShowFont returns true. The colour handlers set
 * the chosen colour as the text or background colour.
 */
#include "appearance.h"

#include "platform/commondialog.h"
#include "platform/textbox.h"

namespace ruko {

namespace {

constexpr qint32 kScreenAndPrinterFonts = 3;

} // namespace

void ffont_Click(CommonDialog &CommonDialog1, TextBox &Text1)
{
    CommonDialog1.FontName = Text1.fontName();
    CommonDialog1.FontSize = Text1.fontSize();
    CommonDialog1.FontBold = Text1.fontBold();
    CommonDialog1.FontItalic = Text1.fontItalic();
    CommonDialog1.FontStrikethru = Text1.fontStrikethru();
    CommonDialog1.FontUnderline = Text1.fontUnderline();
    CommonDialog1.Flags = kScreenAndPrinterFonts;
    // A false return leaves the text box exactly as it was.
    if (!CommonDialog1.ShowFont())
        return;
    Text1.setFontName(CommonDialog1.FontName);
    Text1.setFontSize(CommonDialog1.FontSize);
    Text1.setFontBold(CommonDialog1.FontBold);
    Text1.setFontItalic(CommonDialog1.FontItalic);
    Text1.setFontStrikethru(CommonDialog1.FontStrikethru);
    Text1.setFontUnderline(CommonDialog1.FontUnderline);
}

// The dialog opens with whatever colour and options its last user left.
void fcor_Click(CommonDialog &CommonDialog1, TextBox &Text1)
{
    if (CommonDialog1.ShowColor())
        Text1.setForeColor(CommonDialog1.Color);
}

void fcolo_Click(CommonDialog &CommonDialog1, TextBox &Text1)
{
    if (CommonDialog1.ShowColor())
        Text1.setBackColor(CommonDialog1.Color);
}

} // namespace ruko
