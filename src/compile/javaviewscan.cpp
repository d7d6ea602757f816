#include "javaviewscan.h"

#include "core/javasource.h"
#include "fullwidthscan.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ruko {

namespace {

using javasource::Ptr;

bool closedComment(Ptr from, Ptr past)
{
    return past - from >= 2 && past[-2] == u'*' && past[-1] == u'/';
}

// A closing """ not taken by a backslash before it.
bool closedTextBlock(Ptr from, Ptr past)
{
    if (past - from < 3 || past[-1] != u'"' || past[-2] != u'"' || past[-3] != u'"')
        return false;
    qsizetype backslashes = 0;
    for (Ptr p = past - 4; p >= from && *p == u'\\'; --p)
        ++backslashes;
    return backslashes % 2 == 0;
}

} // namespace

JavaViewScan::LineStart JavaViewScan::scan(QStringView text, LineStart start,
                                           std::vector<bool> *code)
{
    const Ptr begin = text.utf16();
    const Ptr end = begin + text.size();
    if (code)
        code->assign(size_t(text.size()), false);
    Ptr p = begin;
    if (start == LineStart::BlockComment) {
        p = javasource::pastBlockComment(p, end);
        if (!closedComment(begin, p))
            return LineStart::BlockComment;
    } else if (start == LineStart::TextBlock) {
        p = javasource::pastTextBlock(p, end);
        if (!closedTextBlock(begin, p))
            return LineStart::TextBlock;
    }
    while (p < end) {
        const char16_t c = *p;
        const bool two = end - p > 1;
        if (c == u'/' && two && p[1] == u'/') {
            p = javasource::pastLineComment(p + 2, end);
        } else if (c == u'/' && two && p[1] == u'*') {
            const Ptr from = p + 2;
            p = javasource::pastBlockComment(from, end);
            if (!closedComment(from, p))
                return LineStart::BlockComment;
        } else if (c == u'"' && end - p > 2 && p[1] == u'"' && p[2] == u'"') {
            const Ptr from = p + 3;
            p = javasource::pastTextBlock(from, end);
            if (!closedTextBlock(from, p))
                return LineStart::TextBlock;
        } else if (c == u'"' || c == u'\'') {
            p = javasource::pastQuoted(p + 1, end, c);
        } else {
            if (code)
                (*code)[size_t(p - begin)] = true;
            ++p;
        }
    }
    return LineStart::Code;
}

JavaViewScan::LineStart JavaViewScan::stateAt(const QTextDocument &doc, int block)
{
    if (&doc != m_doc) {
        m_doc = &doc;
        m_checkpoints.clear();
    }
    if (m_checkpoints.empty())
        m_checkpoints.push_back(LineStart::Code);
    const int k = std::min(block / kEvery, int(m_checkpoints.size()) - 1);
    LineStart state = m_checkpoints[size_t(k)];
    QTextBlock b = doc.findBlockByNumber(k * kEvery);
    for (int n = k * kEvery; n < block && b.isValid(); ++n, b = b.next()) {
        state = scan(b.text(), state);
        if ((n + 1) % kEvery == 0 && size_t((n + 1) / kEvery) == m_checkpoints.size())
            m_checkpoints.push_back(state);
    }
    return state;
}

void JavaViewScan::changedAt(int block)
{
    m_checkpoints.resize(std::min(m_checkpoints.size(), size_t(std::max(block, 0) / kEvery + 1)));
}

std::vector<bool> JavaViewScan::codeMask(const QTextDocument &doc, int firstBlock, QStringView text)
{
    std::vector<bool> code;
    scan(text, stateAt(doc, firstBlock), &code);
    return code;
}

std::vector<SourceScanner::Mark> JavaViewScan::marks(const QTextDocument &doc, int firstBlock,
                                                     QStringView text)
{
    // Past the comment or text block the first line starts in; from there on the
    // check's own scan reads the text.
    const Ptr begin = text.utf16();
    const Ptr end = begin + text.size();
    Ptr from = begin;
    switch (stateAt(doc, firstBlock)) {
    case LineStart::BlockComment:
        from = javasource::pastBlockComment(begin, end);
        break;
    case LineStart::TextBlock:
        from = javasource::pastTextBlock(begin, end);
        break;
    case LineStart::Code:
        break;
    }
    std::vector<Mark> marks;
    const qsizetype offset = from - begin;
    forEachFullWidth(text.mid(offset), [&](const FullWidthFinding &f) {
        marks.push_back(Mark{offset + f.position, f.length, fullWidthTip(f)});
    });
    return marks;
}

} // namespace ruko
