#pragma once

#include "platform/sourcescanner.h"

#include <vector>

namespace ruko {

// The Java side of the text box's view: comments and literals end where the check
// before compile says they do, and the marks are the check's own findings, named
// as it names them. The state a block starts in (inside a block comment or a text
// block) is kept at checkpoints every few blocks, so that a view near the caret
// reads only the blocks since the last checkpoint.
class JavaViewScan : public SourceScanner
{
public:
    enum class LineStart : unsigned char { Code, BlockComment, TextBlock };

    std::vector<bool> codeMask(const QTextDocument &doc, int firstBlock, QStringView text) override;
    std::vector<Mark> marks(const QTextDocument &doc, int firstBlock, QStringView text) override;
    void changedAt(int block) override;

    // The state after `text` when it starts in `start`; flags its code characters
    // into `code` when given.
    static LineStart scan(QStringView text, LineStart start, std::vector<bool> *code = nullptr);

    // The state at the start of a block.
    LineStart stateAt(const QTextDocument &doc, int block);

private:
    static constexpr int kEvery = 16;
    const QTextDocument *m_doc = nullptr;
    std::vector<LineStart> m_checkpoints; // the state at block k * kEvery
};

} // namespace ruko
