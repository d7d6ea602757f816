#include "consolelink.h"

#include "compile/jdkfolder.h"
#include "compileservice.h"
#include "core/consolevariables.h"
#include "platform/editorlinkserver.h"
#include "platform/programstarter.h"
#include "platform/spareconsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRect>
#include <QScreen>
#include <QTextBlock>

namespace ruko {

ConsoleLink::ConsoleLink(QWidget *window, QPlainTextEdit *editor,
                         std::function<QString()> documentPath)
    : m_window(window), m_editor(editor), m_documentPath(std::move(documentPath)),
      m_server(std::make_unique<EditorLinkServer>()),
      m_service(std::make_unique<CompileService>(
          CompileService::findJar(QCoreApplication::applicationDirPath()))),
      m_spare(std::make_unique<SpareConsole>(*m_server))
{
    m_server->onGoTo = [this](const editorlink::GoTo &place) { return showPlace(place); };
    m_server->onCompile = [this](const editorlink::Compile &request,
                                 EditorLinkServer::CompileAnswer answer) {
        m_service->compile(request, std::move(answer));
    };
    // Without the link the consoles still run; their errors only cannot be followed.
    QString error;
    m_listening = m_server->listen(&error);
    if (!m_listening)
        qWarning("rukojava: no link for the console: %s", qPrintable(error));
}

ConsoleLink::~ConsoleLink() = default;

namespace {

const QString kEditorFrameVariable = QString::fromLatin1(consolevariables::kEditorFrame);
const QString kEditorTextVariable = QString::fromLatin1(consolevariables::kEditorText);
const QString kEditorScaleVariable = QString::fromLatin1(consolevariables::kEditorScale);

// Qt keeps a screen's top left where it is and scales the rest by the ratio.
QString physicalRectText(const QRect &r, QPoint screenOrigin, qreal ratio)
{
    const QPoint topLeft = screenOrigin + (r.topLeft() - screenOrigin) * ratio;
    return QStringLiteral("%1,%2,%3,%4")
        .arg(topLeft.x())
        .arg(topLeft.y())
        .arg(qRound(r.width() * ratio))
        .arg(qRound(r.height() * ratio));
}

} // namespace

void ConsoleLink::prepareConsole(QProcessEnvironment &environment)
{
    // The viewer opens its window beside the editor, never over its menus.
    const qreal ratio = m_window->devicePixelRatioF();
    const QScreen *screen = m_window->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    environment.insert(kEditorFrameVariable,
                       physicalRectText(m_window->frameGeometry(), origin, ratio));
    environment.insert(
        kEditorTextVariable,
        physicalRectText(QRect(m_editor->mapToGlobal(QPoint(0, 0)), m_editor->size()), origin,
                         ratio));
    environment.insert(kEditorScaleVariable, QString::number(ratio));
    const qint64 id = ++m_lastConsole;
    m_preparedConsole = id;
    if (!m_listening)
        return;
    environment.insert(QString::fromLatin1(editorlink::kServerVariable), m_server->serverName());
    environment.insert(QString::fromLatin1(editorlink::kConsoleIdVariable), QString::number(id));
}

void ConsoleLink::consoleStarted(qint64 processId)
{
    m_startedProcesses.append(processId);
    // Only now: a start that fails leaves the running applet alone.
    m_server->closeConsolesBefore(m_preparedConsole);
}

void ConsoleLink::closeConsoles(ProgramStarter &starter)
{
    m_server->closeAllConsoles();
    m_spare->end(starter);
    // The link reaches only the consoles that have connected; the rest, and any
    // program that does not end when its console does, end here.
    starter.end(m_startedProcesses);
    m_startedProcesses.clear();
}

void ConsoleLink::keepCompileService(const QString &jdir)
{
    const QString document = m_documentPath();
    m_service->want(jdir.isEmpty() ? QString() : jdkHome(jdir),
                    document.isEmpty() ? QDir::homePath() : QFileInfo(document).absolutePath());
}

bool ConsoleLink::showPlace(const editorlink::GoTo &place)
{
    const QString document = m_documentPath();
    if (document.isEmpty() || m_opening)
        return false;
    const QFileInfo current(QFileInfo(document).canonicalFilePath());
    const QFileInfo target(QFileInfo(place.file).canonicalFilePath());
    if (current.filePath().isEmpty() || target.filePath().isEmpty())
        return false;
    if (current != target) {
        // Another source of the same folder (links resolved): the classes that a
        // program uses. Nothing outside it, and nothing but .java files.
        if (!m_openFile || target.absolutePath() != current.absolutePath() || !target.isFile() ||
            !target.fileName().endsWith(QStringLiteral(".java"), Qt::CaseInsensitive))
            return false;
        // The question about unsaved edits waits for an answer: links that arrive
        // meanwhile are not followed.
        m_opening = true;
        // Named in the folder as the user reached it, as the document is.
        const bool opened =
            m_openFile(QFileInfo(document).absolutePath() + QLatin1Char('/') + target.fileName());
        m_opening = false;
        if (!opened)
            return false;
    }

    // Out-of-range places are clamped to the text: the last line, the line's end.
    QTextDocument *text = m_editor->document();
    const QTextBlock block =
        text->findBlockByNumber(qBound(0, place.line - 1, text->blockCount() - 1));
    const int lineLength = block.length() - 1;
    const int column = qBound(0, place.column - 1, lineLength);
    // The character is selected with the caret in front of it, where the
    // status bar then reads the same line and column.
    QTextCursor caret(block);
    caret.setPosition(block.position() + column + (column < lineLength ? 1 : 0));
    caret.setPosition(block.position() + column, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(caret);
    m_editor->centerCursor();

    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    m_editor->setFocus();
    return true;
}

} // namespace ruko
