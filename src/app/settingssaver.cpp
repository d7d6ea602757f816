/*
 * Watches the window and the editor through an event filter and starts a one-second single-shot
 * timer on the first relevant change. On timeout it writes only when the gathered values differ
 * from the last ones written. m_written starts with the values at construction, so nothing is
 * written until something changes.
 */
#include "settingssaver.h"

#include "settings/settingsstore.h"

#include <QEvent>
#include <QWidget>

namespace ruko {

SettingsSaver::SettingsSaver(SettingsStore &store, Gather gather, QWidget *window, QWidget *editor)
    : m_store(store), m_gather(std::move(gather)), m_written(m_gather())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SettingsSaver::writeIfChanged);
    window->installEventFilter(this);
    editor->installEventFilter(this);
}

bool SettingsSaver::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        changed();
        break;
    default:
        break;
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void SettingsSaver::changed()
{
    // Not restarted: a window dragged for long is still written every second.
    if (!m_timer.isActive())
        m_timer.start();
}

void SettingsSaver::writeIfChanged()
{
    const SettingsValues values = m_gather();
    if (values == m_written)
        return;
    // m_written advances only on success, so a failed write is tried again after the next change.
    if (m_store.writesettings(values))
        m_written = values;
}

bool SettingsSaver::writeNow()
{
    // Stopping the timer keeps a pending write from following this one.
    m_timer.stop();
    const SettingsValues values = m_gather();
    const bool written = m_store.writesettings(values);
    if (written)
        m_written = values;
    return written;
}

} // namespace ruko
