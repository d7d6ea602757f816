#pragma once

#include "core/javalexer.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace ruko {

class MsgBox;
class TextBox;

// Full-width forms: the ideographic space U+3000 and the full-width ASCII forms
// U+FF01..U+FF5E. In code they are always reported: a full-width letter is a
// legal identifier for javac, but in a beginner's applet it is a slip.
constexpr bool isFullWidthForm(char16_t c)
{
    return c == 0x3000 || (c >= 0xFF01 && c <= 0xFF5E);
}

// What javac makes of a character from U+0080 up (Java 17's Character):
// Start begins or continues an identifier, Part only continues one (digits,
// marks, identifier-ignorable characters), Other is no character of code.
enum class JavaChar : unsigned char { Other, Start, Part };
JavaChar javaCharKind(char32_t c);

struct FullWidthScan
{
    qint64 count = 0;   // characters reported, in code
    qint64 illegal = 0; // of them, those javac rejects; the rest are full-width forms it takes
    bool firstIllegal = false;
    qint64 position = -1;   // the first one: caret position, a CR LF counting two
    qint64 length = 0;      // its length in the text: 2 for a surrogate pair, 6 for \uXXXX...
    char32_t character = 0; // the character itself (written as \uXXXX: the one meant)
    qint64 line = 0;        // its line, from 1
    qint64 column = 0;      // its character in that line, from 1 (a TAB is one)
    bool found() const { return count > 0; }
};

// Characters in a Java text, outside string, character and text-block literals and
// comments, that javac reports as illegal (javac's rule for identifiers and white
// space decides, as JDK 17 has it), and every full-width form. Line ends may be
// CR LF, CR or LF.
FullWidthScan scanFullWidth(QStringView text);

// One character the scan reports: where it is in the text (a surrogate pair or a
// \uXXXX escape spans several), what it means, and whether javac rejects it.
struct FullWidthFinding
{
    qint64 position = 0;
    qint64 length = 0;
    char32_t character = 0;
    bool illegal = false;
};

// The same scan, handing every character it reports to `found` in text order. The
// text's first line starts in `start`; comments and literals are where the Java
// lexer of the colours puts them (\u escapes read as javac reads them).
void forEachFullWidth(QStringView text, const std::function<void(const FullWidthFinding &)> &found,
                      javalex::LineState start = javalex::LineState::Code);

// How the check names a character: 「全角スペース（U+3000）」, 「”」（U+201D）, or by its
// code alone when it shows nothing.
QString fullWidthName(char32_t c);
// A mark's tooltip: the name and what kind of character it is.
QString fullWidthTip(const FullWidthFinding &finding);

// The question put to the user about a scan that found something: its title and
// first line say whether javac rejects them, or they are full-width forms, or both.
QString fullWidthMessage(const FullWidthScan &scan);
QString fullWidthTitle(const FullWidthScan &scan);

// Before a compile: scans the text box and, when something is found, asks whether
// to go to the first place (Yes: the caret goes there and selects the character)
// or to compile anyway (No). Returns true when the compile should go on.
bool askFullWidth(const FullWidthScan &scan, TextBox &box, MsgBox &msg);
bool checkFullWidth(TextBox &box, MsgBox &msg);

} // namespace ruko
