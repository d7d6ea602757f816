#pragma once

#include "platform/programstarter.h"

#include <QList>
#include <optional>

namespace ruko::test {

// Records what would be started, and starts nothing. A start fails when `failure`
// is set, or when `existing` is set and does not name the program. A start that
// asks for an id gets the next from `nextId`; `ended` records what `end` was given.
class RecordingStarter : public ProgramStarter
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QString folder;
        QProcessEnvironment environment;
    };
    QList<Call> calls;
    QString failure; // non-empty: every start fails with this reason
    std::optional<QStringList> existing;
    qint64 nextId = 1001;
    QList<QList<qint64>> ended;

    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error,
               qint64 *processId = nullptr) override
    {
        calls.append({program, arguments, workingFolder, environment});
        if (existing && !existing->contains(program)) {
            *error = QStringLiteral("not found: %1").arg(program);
            return false;
        }
        if (failure.isEmpty()) {
            if (processId)
                *processId = nextId++;
            return true;
        }
        *error = failure;
        return false;
    }

    void end(const QList<qint64> &processIds) override { ended.append(processIds); }
};

} // namespace ruko::test
