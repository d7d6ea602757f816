/*
 * Watches every input method event in the application and resets the input method when a widget's
 * shown composition ends without a commit. The filter only observes: every path returns false, so
 * each event still reaches its widget.
 */
#include "compositionguard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace ruko {

CompositionGuard::CompositionGuard(QObject *parent)
    : QObject(parent), resetInputMethod([] { QGuiApplication::inputMethod()->reset(); })
{
}

bool CompositionGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::InputMethod || !watched->isWidgetType())
        return false;
    const auto *e = static_cast<const QInputMethodEvent *>(event);
    if (!e->preeditString().isEmpty()) {
        if (!m_composing.contains(watched))
            m_composing.insert(watched, connect(watched, &QObject::destroyed, this,
                                                [this, watched] { forget(watched); }));
        return false;
    }
    if (!m_composing.contains(watched))
        return false;
    forget(watched);
    // An empty preedit with no commit and no replacement means the composition was dropped, not
    // committed; a committing event leaves the input method alone.
    if (e->commitString().isEmpty() && e->replacementLength() == 0 && resetInputMethod)
        resetInputMethod();
    return false;
}

void CompositionGuard::forget(QObject *widget)
{
    disconnect(m_composing.take(widget));
}

CompositionGuard &installCompositionGuard(QCoreApplication &app)
{
    auto *guard = app.findChild<CompositionGuard *>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard) {
        guard = new CompositionGuard(&app);
        app.installEventFilter(guard);
    }
    return *guard;
}

} // namespace ruko
