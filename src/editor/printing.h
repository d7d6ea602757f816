#pragma once

namespace ruko {

class CommonDialog;
class PrinterSurface;
class TextBox;

// Prints the whole text of the editor after the printer dialog was confirmed: a few
// blank lines, then each line of the text indented, in the editor's font. Any failure,
// the dialog's cancel included, ends it quietly; a document it began and could not
// finish is given up, never handed on in part.
void printdoc(CommonDialog &CommonDialog1, const TextBox &Text1, PrinterSurface &Printer);

} // namespace ruko
