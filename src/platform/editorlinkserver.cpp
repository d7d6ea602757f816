/*
 * Runs the editor's local server for consoles. accept registers each connection with its own line
 * splitter and wires readyRead to read and disconnected to removal. read turns complete lines into
 * messages, and handle records ids or passes compile and go-to requests to the callbacks, writing
 * their answers back. The console table is the shared state: an entry lives from accept until its
 * socket's disconnected signal. m_oldestKept decides which greeted consoles receive a close line,
 * whether they greet before or after it is raised.
 */
#include "editorlinkserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>

#include <limits>

namespace ruko {

EditorLinkServer::EditorLinkServer(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &EditorLinkServer::accept);
}

EditorLinkServer::~EditorLinkServer()
{
    // Cutting each socket's connections to this object first keeps their lambdas from running
    // against the console table while the object is torn down.
    for (QLocalSocket *socket : m_consoles.keys())
        socket->disconnect(this);
}

bool EditorLinkServer::listen(QString *error)
{
    // The process id keeps two editors apart; the random part keeps anyone from
    // guessing the name in advance and taking it first.
    const QString name = QStringLiteral("rukojava-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
    // The runtime folder is the user's alone, and emptied when the user logs out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // When the runtime folder is unset, unusable, or listening there fails, the name alone puts
    // the socket in Qt's default location.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() &&
        listenAt(QDir(runtime).filePath(name), error))
        return true;
    return listenAt(name, error);
}

bool EditorLinkServer::listenAt(const QString &name, QString *error)
{
    // Clears a socket left under the name by an earlier process, since listen would otherwise fail
    // on it.
    QLocalServer::removeServer(name);
    if (m_server->listen(name))
        return true;
    *error = m_server->errorString();
    return false;
}

QString EditorLinkServer::serverName() const
{
    return m_server->fullServerName();
}

void EditorLinkServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The entry exists before any read, and reading at once picks up bytes that came before
        // the connections were made.
        m_consoles.insert(socket, Console{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_consoles.remove(socket);
            socket->deleteLater();
        });
        read(socket);
    }
}

void EditorLinkServer::read(QLocalSocket *socket)
{
    auto it = m_consoles.find(socket);
    if (it == m_consoles.end())
        return;
    // The splitter keeps an unfinished line until the rest arrives.
    const QList<QByteArray> lines = it->splitter.feed(socket->readAll());
    for (const QByteArray &line : lines) {
        if (const auto message = editorlink::readConsoleMessage(line)) {
            // A handler may show a window and run events: look the console up again.
            it = m_consoles.find(socket);
            if (it == m_consoles.end())
                return;
            handle(socket, *it, *message);
        }
    }
}

void EditorLinkServer::handle(QLocalSocket *socket, Console &console,
                              const editorlink::ConsoleMessage &message)
{
    if (const auto *hello = std::get_if<editorlink::Hello>(&message)) {
        console.id = hello->consoleId;
        // A greeting ends the spare state, which is what handOff waits to see; closeIfOld then
        // closes it at once if it is already too old.
        console.spare = 0;
        closeIfOld(socket, console);
        return;
    }
    if (const auto *spare = std::get_if<editorlink::Spare>(&message)) {
        // A spare id counts only before the console has greeted.
        if (console.id < 0)
            console.spare = spare->spareId;
        return;
    }
    if (const auto *compile = std::get_if<editorlink::Compile>(&message)) {
        // The answer may come after the socket is gone, so it is held weakly and checked against
        // the table too.
        const QPointer<QLocalSocket> asker(socket);
        const qint64 id = compile->id;
        auto answer = [this, asker](const editorlink::Compiled &compiled) {
            if (asker && m_consoles.contains(asker.data()))
                asker->write(editorlink::compiledLine(compiled));
        };
        if (onCompile)
            onCompile(*compile, std::move(answer));
        else
            answer(editorlink::Compiled{id, std::nullopt, {}});
        return;
    }
    const auto &goTo = std::get<editorlink::GoTo>(message);
    // onGoTo may run events in which the console disconnects, so it is looked up again before
    // writing.
    const bool shown = onGoTo && onGoTo(goTo);
    if (m_consoles.contains(socket))
        socket->write(editorlink::shownLine(shown));
}

QLocalSocket *EditorLinkServer::spareSocket(qint64 spareId) const
{
    // A spare id of zero or less means no spare and never matches.
    if (spareId <= 0)
        return nullptr;
    for (auto it = m_consoles.begin(); it != m_consoles.end(); ++it) {
        if (it->spare == spareId && it.key()->state() == QLocalSocket::ConnectedState)
            return it.key();
    }
    return nullptr;
}

bool EditorLinkServer::spareWaiting(qint64 spareId) const
{
    return spareSocket(spareId) != nullptr;
}

bool EditorLinkServer::handOff(qint64 spareId, const editorlink::Start &start, int timeoutMillis)
{
    const QPointer<QLocalSocket> socket = spareSocket(spareId);
    if (!socket)
        return false;
    socket->write(editorlink::startLine(start));
    socket->flush();
    // The spare answers at once unless it is gone or stuck: then the cold start
    // goes ahead, and a start must not happen twice.
    const QDeadlineTimer deadline(timeoutMillis);
    // Waiting pumps the socket, so the greeting is handled inside this loop; the loop stops when
    // the socket goes, its spare id is cleared by that greeting, or time runs out.
    while (socket && m_consoles.contains(socket.data()) &&
           m_consoles.value(socket.data()).spare == spareId && !deadline.hasExpired()) {
        if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        else if (!socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
                 socket && socket->state() != QLocalSocket::ConnectedState)
            break;
    }
    // Success means the spare greeted as exactly the console it was started as.
    return socket && m_consoles.contains(socket.data()) &&
           m_consoles.value(socket.data()).id == start.consoleId;
}

void EditorLinkServer::closeConsolesBefore(qint64 id)
{
    // qMax keeps the limit from moving down.
    m_oldestKept = qMax(m_oldestKept, id);
    // The keys are copied and each is checked again, as a write may let a socket leave the table.
    const QList<QLocalSocket *> sockets = m_consoles.keys();
    for (QLocalSocket *socket : sockets) {
        if (m_consoles.contains(socket))
            closeIfOld(socket, m_consoles.value(socket));
    }
}

void EditorLinkServer::closeAllConsoles()
{
    // The highest id makes every console that greets later get closed as well.
    m_oldestKept = std::numeric_limits<qint64>::max();
    for (QLocalSocket *socket : m_consoles.keys()) {
        socket->write(editorlink::closeLine());
        // The editor may end right after this: the line must have left.
        socket->flush();
        // Waits at most 500 ms per console for the close line to go out.
        if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(500);
    }
}

void EditorLinkServer::closeIfOld(QLocalSocket *socket, const Console &console)
{
    // A console that has not greeted yet is closed once it does.
    if (console.id >= 0 && console.id < m_oldestKept) {
        socket->write(editorlink::closeLine());
        socket->flush();
    }
}

} // namespace ruko
