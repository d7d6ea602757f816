#pragma once

#include "core/editorlink.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QWidget;

namespace ruko {

class CompileService;
class EditorLinkServer;
class ProgramStarter;
class SpareConsole;

// Takes the editor to the places that the consoles it started ask for, and
// keeps one console at a time: an earlier one closes once a new one has started.
class ConsoleLink
{
public:
    // `documentPath` gives the current document's file, empty when it has none.
    ConsoleLink(QWidget *window, QPlainTextEdit *editor, std::function<QString()> documentPath);
    ~ConsoleLink();
    ConsoleLink(const ConsoleLink &) = delete;
    ConsoleLink &operator=(const ConsoleLink &) = delete;

    // For a console about to start: names the link, the new console's id and the
    // editor's place on the screen in its environment.
    void prepareConsole(QProcessEnvironment &environment);
    // The console prepared last has started, as `processId`: the ones before it close.
    void consoleStarted(qint64 processId);
    // The editor ends: every console it started closes, also one that has not
    // connected yet, and what it runs with it.
    void closeConsoles(ProgramStarter &starter);

    // Opens another file of the document's folder for a link to it; true when it was
    // opened (the user may keep the current text instead).
    using FileOpener = std::function<bool(const QString &path)>;
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    // Moves the caret to the place when it lies in the current document, or in
    // another .java file of its folder, which is opened first; and brings the editor
    // to the front. False for any other file, or when the file was not opened.
    bool showPlace(const editorlink::GoTo &place);

    EditorLinkServer &server() { return *m_server; }
    // The console kept ahead for the next Compile; it ends with the consoles.
    SpareConsole &spareConsole() { return *m_spare; }

    // Keeps the warm compiler that the consoles' javac lines go through for the JDK
    // of the javac in `jdir` (none for an empty one), working in the document's
    // folder. Nothing waits for it to start.
    void keepCompileService(const QString &jdir);
    CompileService &compileService() { return *m_service; }

private:
    QWidget *m_window;
    QPlainTextEdit *m_editor;
    std::function<QString()> m_documentPath;
    FileOpener m_openFile;
    bool m_opening = false; // a question about unsaved edits is open
    std::unique_ptr<EditorLinkServer> m_server;
    std::unique_ptr<CompileService> m_service;
    std::unique_ptr<SpareConsole> m_spare;
    bool m_listening = false;
    qint64 m_lastConsole = 0;
    qint64 m_preparedConsole = 0;
    QList<qint64> m_startedProcesses;
};

} // namespace ruko
