#pragma once

#include "platform/sourcescanner.h"

namespace ruko {

// The Java side of the text box's view: the marks are the check before compile's own
// findings, named as it names them, read from the state the view's first line
// starts in.
class JavaViewScan : public SourceScanner
{
public:
    std::vector<Mark> marks(QStringView text, javalex::LineState start) override;
};

} // namespace ruko
