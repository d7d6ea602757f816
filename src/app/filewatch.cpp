/*
 * Watches the document's file and its folder, turning a burst of watcher signals into one check
 * 200 ms after the first. A check also runs on every activation of the window and whenever the
 * document reports a new stamp on disk. check() first points the watcher at the current path
 * through follow(), then compares the file's present stamp with the document's and shows or hides
 * the bar. Choosing keep records the stamp at that moment, so the same change stays quiet until
 * the file changes again or the document's stamp changes.
 */
#include "filewatch.h"

#include "editor/document.h"
#include "platform/filechangedbar.h"

#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>

namespace ruko {

FileWatch::FileWatch(Document &document, QWidget *window, QWidget *barParent)
    : m_document(document), m_bar(new FileChangedBar(barParent))
{
    // Another program writes in steps: check once the burst has passed.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &FileWatch::check);
    const auto soon = [this] {
        // The timer is not restarted while it runs, so later events join the check due 200 ms
        // after the first one instead of pushing it back.
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, soon);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, soon);
    connect(m_bar->reloadButton(), &QPushButton::clicked, this, &FileWatch::reload);
    connect(m_bar->saveButton(), &QPushButton::clicked, this, &FileWatch::save);
    connect(m_bar->keepButton(), &QPushButton::clicked, this, &FileWatch::keep);
    // A new document stamp ends any earlier keep, since that keep was about a different state of
    // the file.
    m_document.onDiskStampChanged = [this] {
        m_kept = false;
        check();
    };
    window->installEventFilter(this);
    // The first check sets up the watches for a file that is already open.
    check();
}

FileWatch::~FileWatch()
{
    // The callback captures this; clearing it stops the document from calling into a destroyed
    // watch.
    m_document.onDiskStampChanged = nullptr;
}

bool FileWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        check();
    return QObject::eventFilter(watched, event);
}

void FileWatch::follow()
{
    const QString path = m_document.filePath();
    // With no path there is no folder either, so the loops below remove every watch.
    const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    const QStringList files = m_watcher.files();
    const QStringList folders = m_watcher.directories();
    // Watches left from an earlier document are dropped, e.g. after another file is opened.
    for (const QString &file : files) {
        if (file != path)
            m_watcher.removePath(file);
    }
    for (const QString &dir : folders) {
        if (dir != folder)
            m_watcher.removePath(dir);
    }
    // A save by rename leaves the watch on the file that was replaced; the folder
    // sees a file removed or put back.
    if (!path.isEmpty() && !files.contains(path) && QFileInfo::exists(path))
        m_watcher.addPath(path);
    if (!folder.isEmpty() && !folders.contains(folder) && QFileInfo::exists(folder))
        m_watcher.addPath(folder);
}

void FileWatch::check()
{
    follow();
    const QString path = m_document.filePath();
    FileStamp now;
    // No file, or no change since the document's stamp: the bar hides and any keep is forgotten;
    // now holds the file's present state.
    if (path.isEmpty() || !fileChangedSince(path, m_document.diskStamp(), &now)) {
        m_kept = false;
        m_bar->hide();
    } else if (!m_kept || fileChangedSince(path, m_keptStamp)) {
        m_kept = false;
        m_bar->showFor(now.exists ? FileChangedBar::Kind::Changed : FileChangedBar::Kind::Removed);
    }
    // Emitted for every check, whether the bar was shown, hidden or left alone.
    emit checked();
}

void FileWatch::reload()
{
    m_document.reload();
}

void FileWatch::save()
{
    m_document.savedoc();
}

void FileWatch::keep()
{
    m_kept = true;
    m_keptStamp = fileStampOf(m_document.filePath());
    m_bar->hide();
}

} // namespace ruko
