#include "editorlinkclient.h"

#include <QLocalSocket>

namespace rukoconsole {

namespace editorlink = ruko::editorlink;

EditorLinkClient::EditorLinkClient(QObject *parent)
    : QObject(parent), socket_(new QLocalSocket(this))
{
    connect(socket_, &QLocalSocket::connected, this,
            [this] { socket_->write(editorlink::helloLine(consoleId_)); });
    connect(socket_, &QLocalSocket::readyRead, this, &EditorLinkClient::readMessages);
    connect(socket_, &QLocalSocket::disconnected, this, [this] { asked_.clear(); });
}

void EditorLinkClient::connectFromEnvironment(const QProcessEnvironment &environment)
{
    const QString server = environment.value(QString::fromLatin1(editorlink::kServerVariable));
    bool isNumber = false;
    const qint64 id = environment.value(QString::fromLatin1(editorlink::kConsoleIdVariable))
                          .toLongLong(&isNumber);
    // Both come from the editor together; without them this console works alone.
    if (server.isEmpty() || !isNumber || id < 0)
        return;
    connectTo(server, id);
}

void EditorLinkClient::connectTo(const QString &serverName, qint64 consoleId)
{
    consoleId_ = consoleId;
    socket_->abort();
    splitter_ = {};
    asked_.clear();
    socket_->connectToServer(serverName);
}

bool EditorLinkClient::isConnected() const
{
    return socket_->state() == QLocalSocket::ConnectedState;
}

bool EditorLinkClient::goTo(const QString &file, int line, int column)
{
    if (!isConnected())
        return false;
    asked_.append(file);
    socket_->write(editorlink::goToLine(file, line, column));
    return true;
}

void EditorLinkClient::readMessages()
{
    for (const QByteArray &line : splitter_.feed(socket_->readAll())) {
        const std::optional<editorlink::EditorMessage> message =
            editorlink::readEditorMessage(line);
        if (!message)
            continue;
        if (const auto *shown = std::get_if<editorlink::Shown>(&*message)) {
            if (!asked_.isEmpty()) // an answer to nothing is dropped
                emit answered(shown->shown, asked_.takeFirst());
        } else if (std::holds_alternative<editorlink::Close>(*message)) {
            emit closeRequested();
            return;
        }
    }
}

} // namespace rukoconsole
