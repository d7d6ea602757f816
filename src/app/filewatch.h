#pragma once

#include "core/filestamp.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QWidget;

namespace ruko {

class Document;
class FileChangedBar;

// Notices when another program changes or removes the document's file: at every
// activation of the window and from a file watcher, which follows the file again
// after each save by rename. The document's own saves are no change, since each
// leaves its record of the file. The bar over the text offers what can be done.
class FileWatch : public QObject
{
    Q_OBJECT
public:
    // `window` is watched for its activation; the bar is made in `barParent`.
    FileWatch(Document &document, QWidget *window, QWidget *barParent);
    ~FileWatch() override;

    FileChangedBar *bar() const { return m_bar; }

    // Compares the file with what the document last knew of it, and shows or hides
    // the bar.
    void check();

signals:
    // After every comparison, whatever it found.
    void checked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void reload();
    void save();
    void keep();

    Document &m_document;
    FileChangedBar *m_bar;
    QFileSystemWatcher m_watcher;
    QTimer m_settle; // one check for a burst of events
    // The file as it was when このまま was chosen: quiet until it changes again.
    bool m_kept = false;
    FileStamp m_keptStamp;
};

} // namespace ruko
