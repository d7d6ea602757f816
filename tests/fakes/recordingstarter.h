#pragma once

#include "platform/programstarter.h"

#include <QList>

namespace ruko::test {

// Records what would be started, and starts nothing.
class RecordingStarter : public ProgramStarter
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QString folder;
    };
    QList<Call> calls;
    QString failure; // non-empty: every start fails with this reason

    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               QString *error) override
    {
        calls.append({program, arguments, workingFolder});
        if (failure.isEmpty())
            return true;
        *error = failure;
        return false;
    }
};

} // namespace ruko::test
