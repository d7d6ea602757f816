#pragma once

#include "core/editorlink.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

class QLocalSocket;

namespace rukoconsole {

// The console's end of the link to the editor that started it: it greets the
// editor, asks it to show diagnostics, and hears its answers and its request
// to close.
class EditorLinkClient : public QObject
{
    Q_OBJECT
public:
    explicit EditorLinkClient(QObject *parent = nullptr);

    // Connects to the editor that the environment names, if it names one.
    void connectFromEnvironment(const QProcessEnvironment &environment);
    void connectTo(const QString &serverName, qint64 consoleId, qint64 spareId = 0);
    // Connects as a spare console, which waits for its start.
    void connectAsSpare(const QString &serverName, qint64 spareId);
    // The spare has taken its start: from now on it is the console `consoleId`.
    void becomeConsole(qint64 consoleId);
    bool isConnected() const;

    // Asks the editor to show the place; false when no editor is connected.
    bool goTo(const QString &file, int line, int column);

    // Asks the editor to compile javac's line with its warm compiler. The id the
    // answer will carry (the request's own is replaced), or 0 when no editor is
    // connected or connecting. Every request is answered once: a lost link answers
    // with no status.
    qint64 compile(ruko::editorlink::Compile request);

signals:
    // The editor's answer to a goTo, with the file that was asked for.
    void answered(bool shown, const QString &file);
    void closeRequested();
    void compiled(const ruko::editorlink::Compiled &answer);
    // For a spare: the start it is handed.
    void startRequested(const ruko::editorlink::Start &start);
    // The link is gone (or could not be made).
    void lost();

private:
    void readMessages();

    QLocalSocket *socket_;
    qint64 consoleId_ = 0;
    qint64 spareId_ = 0; // a spare until it has become a console
    ruko::editorlink::LineSplitter splitter_{ruko::editorlink::kMaxAnswerBytes};
    QStringList asked_; // files of the goTos not answered yet, oldest first
    qint64 lastCompile_ = 0;
    QList<qint64> compiling_;  // compiles not answered yet
    QList<QByteArray> unsent_; // lines written once connected
    void dropCompiles();
};

} // namespace rukoconsole
