#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ruko {

class EditorLinkServer;
class ProgramStarter;

// One console started ahead, hidden, connected to the editor's link and waiting:
// a Compile hands it its start instead of starting a new console, when it was made
// for the same console program and the same variables (those that change from one
// start to the next aside: consolevariables::kPerRunVariables). Anything else ends
// it, and the start goes the usual way.
class SpareConsole
{
public:
    explicit SpareConsole(EditorLinkServer &server);
    ~SpareConsole();
    SpareConsole(const SpareConsole &) = delete;
    SpareConsole &operator=(const SpareConsole &) = delete;

    // Starts a spare of `program` for starts with `environment` (the variables the
    // editor sets), in `folder`; `script` is the script the next Compile will likely
    // run, for the spare viewer. A spare made for anything else is ended first; one
    // made for the same is kept.
    void make(ProgramStarter &starter, const QString &program, const QString &folder,
              const QProcessEnvironment &environment, const QString &script);
    // Hands the start to the spare when one waits and fits: true, with its process
    // id, which the caller now owns. A spare that does not fit, or does not answer,
    // is ended.
    bool take(ProgramStarter &starter, const QString &program, const QStringList &arguments,
              const QString &folder, const QProcessEnvironment &environment, qint64 *processId);
    // Ends the spare, if there is one.
    void end(ProgramStarter &starter);

    // The spare's process id, or 0.
    qint64 processId() const { return m_processId; }
    // Whether it has connected and waits for its start.
    bool waiting() const;
    // How long a spare may take to answer its start before it is given up.
    static constexpr int kAnswerMillis = 3000;

private:
    EditorLinkServer &m_server;
    qint64 m_processId = 0;
    qint64 m_spareId = 0;
    qint64 m_lastSpareId = 0;
    QString m_program;
    QProcessEnvironment m_kind; // the variables it was made for, the per-run ones left out
    QString m_script;
};

// The variables without those that change from one start to the next.
QProcessEnvironment withoutPerRunVariables(QProcessEnvironment environment);

} // namespace ruko
