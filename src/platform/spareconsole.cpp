/*
 * Keeps at most one hidden console process started ahead of time and hands a later start to it
 * instead of launching another. make() records what the spare was made for (program, variables
 * without the per-run ones, script), but only once startSpare reports a positive process id.
 * take() compares a start against that record and passes it through the server. Any mismatch or
 * failed hand-off goes through end(), so a zero m_processId always means there is no spare.
 */
#include "spareconsole.h"

#include "core/consolevariables.h"
#include "core/editorlink.h"
#include "editorlinkserver.h"
#include "programstarter.h"

#include <QFileInfo>

namespace ruko {

namespace variables = consolevariables;

QProcessEnvironment withoutPerRunVariables(QProcessEnvironment environment)
{
    for (const char *name : variables::kPerRunVariables)
        environment.remove(QString::fromLatin1(name));
    return environment;
}

SpareConsole::SpareConsole(EditorLinkServer &server) : m_server(server) {}

SpareConsole::~SpareConsole() = default;

void SpareConsole::make(ProgramStarter &starter, const QString &program, const QString &folder,
                        const QProcessEnvironment &environment, const QString &script)
{
    const QProcessEnvironment kind = withoutPerRunVariables(environment);
    // An existing spare made for the same program, variables and script is kept; starts that
    // differ only in per-run variables count as the same.
    if (m_processId && program == m_program && kind == m_kind && script == m_script)
        return;
    end(starter);
    const QString server = environment.value(QString::fromLatin1(editorlink::kServerVariable));
    // The old spare is already ended here, so a missing program, a missing link server variable or
    // a folder that does not exist leaves no spare at all.
    if (program.isEmpty() || server.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcessEnvironment spare = kind;
    // Each spare gets a fresh id from the counter, and that id names it to spareWaiting and
    // handOff.
    const qint64 spareId = ++m_lastSpareId;
    spare.insert(QString::fromLatin1(variables::kSpare), QString::number(spareId));
    if (!script.isEmpty())
        spare.insert(QString::fromLatin1(variables::kSpareScript), script);
    QString error;
    qint64 processId = 0;
    if (!starter.startSpare(program, {QStringLiteral("--spare")}, folder, spare, &error,
                            &processId) ||
        processId <= 0)
        return;
    m_processId = processId;
    m_spareId = spareId;
    m_program = program;
    m_kind = kind;
    m_script = script;
}

bool SpareConsole::take(ProgramStarter &starter, const QString &program,
                        const QStringList &arguments, const QString &folder,
                        const QProcessEnvironment &environment, qint64 *processId)
{
    if (!m_processId)
        return false;
    bool isNumber = false;
    const qint64 consoleId = environment.value(QString::fromLatin1(editorlink::kConsoleIdVariable))
                                 .toLongLong(&isNumber);
    if (!isNumber || program != m_program || withoutPerRunVariables(environment) != m_kind ||
        !m_server.spareWaiting(m_spareId)) {
        end(starter);
        return false;
    }
    editorlink::Start start;
    start.consoleId = consoleId;
    start.arguments = arguments;
    start.folder = QFileInfo(folder).absoluteFilePath();
    for (const QString &name : environment.keys())
        start.environment.insert(name, environment.value(name));
    if (!m_server.handOff(m_spareId, start, kAnswerMillis)) {
        end(starter);
        return false;
    }
    *processId = m_processId;
    // The process now belongs to the caller; clearing the ids keeps a later end() from ending it.
    m_processId = 0;
    m_spareId = 0;
    return true;
}

bool SpareConsole::waiting() const
{
    return m_processId && m_server.spareWaiting(m_spareId);
}

void SpareConsole::end(ProgramStarter &starter)
{
    if (!m_processId)
        return;
    starter.end({m_processId});
    m_processId = 0;
    m_spareId = 0;
}

} // namespace ruko
