#pragma once

#include <QString>
#include <QStringView>
#include <vector>

class QTextDocument;

namespace ruko {

// What the text box's view asks of the language of its text: where comments and
// literals lie, and which characters to mark. It asks about the lines on or near
// the screen only. The owner gives it (the language's scans live above platform/).
class SourceScanner
{
public:
    struct Mark
    {
        qsizetype position = 0; // into the text asked about
        qsizetype length = 0;
        QString tip;
    };

    virtual ~SourceScanner() = default;

    // `text` is blocks firstBlock, firstBlock + 1, ... of `doc` joined by '\n'.
    // One flag a character: true where it is code, not in a comment or a literal.
    virtual std::vector<bool> codeMask(const QTextDocument &doc, int firstBlock,
                                       QStringView text) = 0;
    // The characters of `text` to mark, in text order.
    virtual std::vector<Mark> marks(const QTextDocument &doc, int firstBlock, QStringView text) = 0;
    // The document changed in this block: what was known of later blocks is stale.
    virtual void changedAt(int block) = 0;
};

} // namespace ruko
