/*
 * Client side of the local-socket link to the editor. connectTo resets all state and connects.
 * Once connected, the greeting (a spare line or a hello line) is written first, then any compile
 * lines queued while connecting. Incoming bytes are cut into lines by splitter_, and readMessages
 * handles them. Shown answers are matched oldest-first against asked_ and Compiled answers against
 * compiling_. Start is passed on only while a spare, and Close stops reading. Losing the link
 * answers every pending compile with no status, later, and emits lost.
 */
#include "editorlinkclient.h"

#include <QLocalSocket>
#include <utility>

namespace rukoconsole {

namespace editorlink = ruko::editorlink;

EditorLinkClient::EditorLinkClient(QObject *parent)
    : QObject(parent), socket_(new QLocalSocket(this))
{
    // The greeting must go before queued lines, so the editor knows who sends them.
    connect(socket_, &QLocalSocket::connected, this, [this] {
        socket_->write(spareId_ ? editorlink::spareLine(spareId_)
                                : editorlink::helloLine(consoleId_));
        for (const QByteArray &line : std::as_const(unsent_))
            socket_->write(line);
        unsent_.clear();
    });
    connect(socket_, &QLocalSocket::readyRead, this, &EditorLinkClient::readMessages);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        asked_.clear();
        dropCompiles();
        emit lost();
    });
    // An error while still connected does nothing here; a failed connect drops compiles and
    // reports lost.
    connect(socket_, &QLocalSocket::errorOccurred, this, [this] {
        if (socket_->state() != QLocalSocket::ConnectedState) {
            dropCompiles();
            emit lost();
        }
    });
}

void EditorLinkClient::connectFromEnvironment(const QProcessEnvironment &environment)
{
    const QString server = environment.value(QString::fromLatin1(editorlink::kServerVariable));
    bool isNumber = false;
    // toLongLong leaves isNumber false for an empty or non-numeric value.
    const qint64 id = environment.value(QString::fromLatin1(editorlink::kConsoleIdVariable))
                          .toLongLong(&isNumber);
    // Both come from the editor together; without them this console works alone.
    if (server.isEmpty() || !isNumber || id < 0)
        return;
    connectTo(server, id);
}

void EditorLinkClient::connectAsSpare(const QString &serverName, qint64 spareId)
{
    connectTo(serverName, 0, spareId);
}

void EditorLinkClient::becomeConsole(qint64 consoleId)
{
    // With spareId_ cleared, later Start messages are ignored. flush sends the hello at once.
    spareId_ = 0;
    consoleId_ = consoleId;
    socket_->write(editorlink::helloLine(consoleId));
    socket_->flush();
}

void EditorLinkClient::connectTo(const QString &serverName, qint64 consoleId, qint64 spareId)
{
    consoleId_ = consoleId;
    spareId_ = spareId;
    // Any old connection is dropped. A new splitter keeps an old partial line from joining the new
    // stream.
    socket_->abort();
    splitter_ = editorlink::LineSplitter(editorlink::kMaxAnswerBytes);
    asked_.clear();
    dropCompiles();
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
    // Files are recorded in the order they are written, which is how answers are matched.
    asked_.append(file);
    socket_->write(editorlink::goToLine(file, line, column));
    return true;
}

qint64 EditorLinkClient::compile(editorlink::Compile request)
{
    const QLocalSocket::LocalSocketState state = socket_->state();
    // Ids start at 1, so 0 always means not sent.
    if (state != QLocalSocket::ConnectedState && state != QLocalSocket::ConnectingState)
        return 0;
    request.id = ++lastCompile_;
    const QByteArray line = editorlink::compileLine(request);
    if (line.size() > editorlink::kMaxLineBytes)
        return 0; // the editor would drop it
    if (state == QLocalSocket::ConnectedState)
        socket_->write(line);
    else
        unsent_.append(line);
    compiling_.append(request.id);
    return request.id;
}

void EditorLinkClient::dropCompiles()
{
    unsent_.clear();
    // Answered later, never inside the caller's own request.
    const QList<qint64> dropped = std::exchange(compiling_, {});
    for (const qint64 id : dropped)
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                emit compiled(editorlink::Compiled{id, std::nullopt, {}});
            },
            Qt::QueuedConnection);
}

void EditorLinkClient::readMessages()
{
    for (const QByteArray &line : splitter_.feed(socket_->readAll())) {
        const std::optional<editorlink::EditorMessage> message =
            editorlink::readEditorMessage(line);
        if (!message)
            continue;
        if (const auto *shown = std::get_if<editorlink::Shown>(&*message)) {
            // Each Shown answer pairs with the oldest goTo still waiting.
            if (!asked_.isEmpty()) // an answer to nothing is dropped
                emit answered(shown->shown, asked_.takeFirst());
        } else if (const auto *answer = std::get_if<editorlink::Compiled>(&*message)) {
            // Unknown or already-dropped ids are ignored.
            if (compiling_.removeOne(answer->id))
                emit compiled(*answer);
        } else if (const auto *start = std::get_if<editorlink::Start>(&*message)) {
            if (spareId_)
                emit startRequested(*start);
        } else if (std::holds_alternative<editorlink::Close>(*message)) {
            emit closeRequested();
            // Lines after Close in the same read are left unhandled.
            return;
        }
    }
}

} // namespace rukoconsole
