#pragma once

#include "settings/settingsfile.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace ruko {

class SettingsStore;

// Writes st.dat soon after a setting changes, not only at the close, so that a crash
// loses none: a second at most after the first change, and no more than once a
// second while the window moves. Values already on disk are not written again.
class SettingsSaver : public QObject
{
    Q_OBJECT
public:
    using Gather = std::function<SettingsValues()>;

    // `gather` gives the values st.dat would receive now; those at this moment count
    // as written. The window's moves and sizes and the editor's font and colours are
    // followed; other changes are told through changed().
    SettingsSaver(SettingsStore &store, Gather gather, QWidget *window, QWidget *editor);

    void changed();
    // Writes at once, whatever is on disk (the close).
    bool writeNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeIfChanged();

    SettingsStore &m_store;
    Gather m_gather;
    QTimer m_timer;
    SettingsValues m_written;
};

} // namespace ruko
