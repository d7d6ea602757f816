#pragma once

#include <QString>
#include <QStringView>

namespace ruko {

class MsgBox;
class TextBox;

// Full-width forms that javac does not take as Java: the ideographic space U+3000
// and the full-width ASCII forms U+FF01..U+FF5E.
constexpr bool isFullWidthForm(char16_t c)
{
    return c == 0x3000 || (c >= 0xFF01 && c <= 0xFF5E);
}

struct FullWidthScan
{
    qint64 count = 0;     // full-width forms in code
    qint64 position = -1; // the first one: caret position, a CR LF counting two
    qint64 line = 0;      // its line, from 1
    qint64 column = 0;    // its character in that line, from 1 (a TAB is one)
    bool found() const { return count > 0; }
};

// Full-width forms in a Java text outside string, character and text-block literals
// and comments. Line ends may be CR LF, CR or LF.
FullWidthScan scanFullWidth(QStringView text);

// The question put to the user about a scan that found something; `first` is the
// character found first.
QString fullWidthMessage(const FullWidthScan &scan, QChar first);
QString fullWidthTitle();

// Before a compile: scans the text box and, when something is found, asks whether
// to go to the first place (Yes: the caret goes there and selects the character)
// or to compile anyway (No). Returns true when the compile should go on.
bool askFullWidth(const FullWidthScan &scan, TextBox &box, MsgBox &msg);
bool checkFullWidth(TextBox &box, MsgBox &msg);

} // namespace ruko
