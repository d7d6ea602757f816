#include "linestates.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ruko {

using javalex::LineState;

LineStates::LineStates(QTextDocument *doc) : QObject(doc), m_doc(doc)
{
    m_starts.append(LineState::Code);
    // Connected before the view pieces are, so they never read a stale state.
    connect(doc, &QTextDocument::contentsChange, this,
            [this](int position, int, int) { changedAt(position); });
}

void LineStates::changedAt(int position)
{
    // The lines above the change start as before; from its line on nothing is known.
    const int block = m_doc->findBlock(position).blockNumber();
    if (block >= 0 && block + 1 < m_starts.size())
        m_starts.resize(block + 1);
}

LineState LineStates::stateAt(int blockNumber)
{
    blockNumber = qBound(0, blockNumber, m_doc->blockCount() - 1);
    if (blockNumber < m_starts.size())
        return m_starts.at(blockNumber);
    // Line by line: a copy of the whole text would be quicker far down a large text, but
    // would add its size to the memory the text already takes.
    LineState state = m_starts.last();
    for (QTextBlock b = m_doc->findBlockByNumber(int(m_starts.size()) - 1);
         m_starts.size() <= blockNumber; b = b.next()) {
        state = javalex::lexLine(b.text(), state);
        m_starts.append(state);
    }
    return state;
}

} // namespace ruko
