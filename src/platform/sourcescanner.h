#pragma once

#include "core/javalexer.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace ruko {

// What the text box's view asks of the language of its text: which characters to
// mark. It asks about the lines on or near the screen only. The owner gives it (the
// language's checks live above platform/).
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

    // `text` is whole lines joined by '\n', the first starting in `start` (from the
    // view's line states). The characters of `text` to mark, in text order.
    virtual std::vector<Mark> marks(QStringView text, javalex::LineState start) = 0;
};

} // namespace ruko
