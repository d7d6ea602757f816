/*
 * Lets tests drive both the start and the start-failure paths without real programs, by listing in
 * existing which programs succeed.
 */
#pragma once

#include "platform/programstarter.h"

#include <QList>

namespace ruko::test {

// Records every start; only the programs listed as existing start.
class FakeStarter : public ProgramStarter
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    QStringList existing;
    QList<Start> starts;

    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               QString *error) override
    {
        starts.append({program, arguments, workingFolder});
        // The match is on the exact program string, with no path lookup.
        if (existing.contains(program))
            return true;
        *error = QStringLiteral("not found: %1").arg(program);
        return false;
    }
};

} // namespace ruko::test
