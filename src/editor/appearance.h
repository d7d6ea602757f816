#pragma once

namespace ruko {

class CommonDialog;
class TextBox;

// The editor's font, text colour and background colour, chosen in the shared dialog.
// A cancelled dialog changes nothing; the text and its modified mark are never touched.
void ffont_Click(CommonDialog &CommonDialog1, TextBox &Text1);
void fcor_Click(CommonDialog &CommonDialog1, TextBox &Text1);
void fcolo_Click(CommonDialog &CommonDialog1, TextBox &Text1);

} // namespace ruko
