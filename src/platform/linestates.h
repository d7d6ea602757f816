#pragma once

#include "core/javalexer.h"

#include <QList>
#include <QObject>

class QTextDocument;

namespace ruko {

// Whether each line of the text box starts in code, a block comment or a text block,
// as the Java lexer reads the lines above it. One cache for the whole view: the
// colours, the marks and the bracket pair all ask it. States are worked out when
// first asked for, and dropped from an edited line on.
class LineStates : public QObject
{
public:
    explicit LineStates(QTextDocument *doc);

    javalex::LineState stateAt(int blockNumber);

private:
    void changedAt(int position);

    QTextDocument *m_doc;
    // Start states of blocks 0 .. size()-1; the rest are not known yet.
    QList<javalex::LineState> m_starts;
};

} // namespace ruko
