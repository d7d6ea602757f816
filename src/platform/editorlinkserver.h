#pragma once

#include "core/editorlink.h"

#include <QHash>
#include <QObject>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace ruko {

// The editor's end of the console link: a local server only this user can
// reach, under a name unique to this editor process, in the user's runtime folder
// where there is one. Every connection is one console; what it sends is read line
// by line and anything malformed is dropped.
class EditorLinkServer : public QObject
{
    Q_OBJECT
public:
    explicit EditorLinkServer(QObject *parent = nullptr);
    ~EditorLinkServer() override;

    // False, with the reason, when the server cannot listen.
    bool listen(QString *error);
    // Listens under that name (a full path, or a name for Qt's own folder), taking
    // the place of a socket left there by an editor that is gone.
    bool listenAt(const QString &name, QString *error);
    // What a console connects to; empty before listen().
    QString serverName() const;

    // Answers a console's request to show a place: true when it was shown.
    std::function<bool(const editorlink::GoTo &)> onGoTo;
    // Carries out a console's compile and calls `answer` once, now or later; an
    // answer for a console that has gone is dropped. Without a handler every
    // compile is answered with no status (the console runs javac itself).
    using CompileAnswer = std::function<void(const editorlink::Compiled &)>;
    std::function<void(const editorlink::Compile &, CompileAnswer answer)> onCompile;

    // Whether the spare console with this id has connected and waits for a start.
    bool spareWaiting(qint64 spareId) const;
    // Hands the spare its start and waits up to `timeoutMillis` for it to greet as
    // the console it has become. False when it is not there, or did not answer in
    // time: the caller then ends it. Spares are never closed as older consoles.
    bool handOff(qint64 spareId, const editorlink::Start &start, int timeoutMillis);

    // Closes every console whose id is below `id`, now or when it greets later.
    void closeConsolesBefore(qint64 id);
    // Closes every console, greeted or not, and hands the message on at once.
    void closeAllConsoles();
    int consoleCount() const { return int(m_consoles.size()); }

private:
    struct Console
    {
        editorlink::LineSplitter splitter;
        qint64 id = -1;   // unknown until it greets
        qint64 spare = 0; // a spare that waits for its start, by its spare id
    };
    QLocalSocket *spareSocket(qint64 spareId) const;
    void accept();
    void read(QLocalSocket *socket);
    void handle(QLocalSocket *socket, Console &console, const editorlink::ConsoleMessage &message);
    void closeIfOld(QLocalSocket *socket, const Console &console);

    QLocalServer *m_server;
    QHash<QLocalSocket *, Console> m_consoles;
    qint64 m_oldestKept = 0;
};

} // namespace ruko
