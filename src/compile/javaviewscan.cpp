/*
 * Turns each full-width finding in the text into a mark with its tip, scanning from the lexer
 * state the first line starts in.
 */
#include "javaviewscan.h"

#include "fullwidthscan.h"

namespace ruko {

std::vector<SourceScanner::Mark> JavaViewScan::marks(QStringView text, javalex::LineState start)
{
    std::vector<Mark> marks;
    forEachFullWidth(
        text,
        [&](const FullWidthFinding &f) {
            marks.push_back(Mark{f.position, f.length, fullWidthTip(f)});
        },
        start);
    return marks;
}

} // namespace ruko
