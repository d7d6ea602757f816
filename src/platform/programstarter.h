#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ruko {

// Starts another program beside the editor: detached, never waited for, and
// always from an argument list, so no shell ever reads a file name. On Windows a
// program reads its command line itself: the arguments are written into it as
// they are, quoted by the caller for the program they go to.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // An empty working folder keeps the editor's own; `environment` holds the
    // variables set on top of the editor's own environment. False, with the
    // reason, when the program could not be started.
    virtual bool start(const QString &program, const QStringList &arguments,
                       const QString &workingFolder, const QProcessEnvironment &environment,
                       QString *error) = 0;
};

class QtProgramStarter : public ProgramStarter
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, QString *error) override;
};

} // namespace ruko
