#pragma once

#include "core/editorlink.h"

#include <QCoreApplication>
#include <QList>
#include <QLocalSocket>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace ruko::test {

// A console as the editor sees it: a socket to the editor's server.
struct FakeConsole
{
    QLocalSocket socket;
    editorlink::LineSplitter splitter;
    QList<editorlink::EditorMessage> received;

    bool connectTo(const QString &name)
    {
        socket.connectToServer(name);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &line)
    {
        socket.write(line);
        socket.flush();
    }
    // Reads what has arrived, giving the editor's event loop a turn.
    void pump()
    {
        QCoreApplication::processEvents();
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(50);
        for (const QByteArray &line : splitter.feed(socket.readAll())) {
            if (const auto message = editorlink::readEditorMessage(line))
                received.append(*message);
        }
    }
    bool closed() const
    {
        for (const auto &message : received) {
            if (std::holds_alternative<editorlink::Close>(message))
                return true;
        }
        return false;
    }
    // Whether the editor had sent close before it answers a request sent now: it
    // answers in order, so a close written earlier arrives first.
    bool closedBeforeAnswer(const QString &file)
    {
        const qsizetype before = received.size();
        send(editorlink::goToLine(file, 1, 1));
        for (int i = 0; i < 200; ++i) {
            pump();
            for (qsizetype k = before; k < received.size(); ++k) {
                if (std::holds_alternative<editorlink::Shown>(received.at(k)))
                    return closed();
            }
        }
        qWarning("no answer from the editor");
        return true;
    }
    // Asks the editor to show a place, and gives its answer.
    std::optional<bool> goTo(const QString &file, int line, int column)
    {
        const qsizetype before = received.size();
        send(editorlink::goToLine(file, line, column));
        for (int i = 0; i < 400 && received.size() == before; ++i)
            pump();
        if (received.size() == before)
            return std::nullopt;
        return std::get<editorlink::Shown>(received.last()).shown;
    }
};

} // namespace ruko::test
