#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QProcess;

namespace ruko {

// Starts another program beside the editor, always from an argument list, so no
// shell ever reads a file name. On Windows a program reads its command line
// itself: the arguments are written into it as they are, quoted by the caller for
// the program they go to.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // An empty working folder keeps the editor's own; `environment` holds the
    // variables set on top of the editor's own environment. False, with the
    // reason, when the program could not be started. Without `processId` the
    // program is detached and never waited for. With it, the program is one the
    // editor ends later: `processId` receives the id that `end` takes.
    virtual bool start(const QString &program, const QStringList &arguments,
                       const QString &workingFolder, const QProcessEnvironment &environment,
                       QString *error, qint64 *processId = nullptr) = 0;
    // Ends the programs started with these ids that still run, and every program
    // they started in turn, also one that ignores its end or whose starter is
    // stopped. Ids it does not know are passed over.
    virtual void end(const QList<qint64> &processIds) = 0;
    // Starts a program kept ahead for later work, as `start` with a process id does,
    // ended by `end` likewise. False where the starter keeps no such programs (the
    // default): the work is then started cold, as it always was.
    virtual bool startSpare(const QString & /*program*/, const QStringList & /*arguments*/,
                            const QString & /*workingFolder*/,
                            const QProcessEnvironment & /*environment*/, QString * /*error*/,
                            qint64 * /*processId*/)
    {
        return false;
    }
};

class QtProgramStarter : public ProgramStarter
{
public:
    QtProgramStarter();
    ~QtProgramStarter() override;
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error,
               qint64 *processId = nullptr) override;
    void end(const QList<qint64> &processIds) override;
    bool startSpare(const QString &program, const QStringList &arguments,
                    const QString &workingFolder, const QProcessEnvironment &environment,
                    QString *error, qint64 *processId) override;

private:
    // The programs to be ended later: each leads a session of its own and ends
    // with the editor. It stays this process's child, reaped only after it has
    // been ended, so its ids are never another program's while they are used.
    std::vector<std::unique_ptr<QProcess>> m_kept;
};

} // namespace ruko
