#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <functional>

class QCoreApplication;

namespace ruko {

// Qt 6.4's ibus input context keeps its own copy of a composition that the input
// method cancelled (hid without a commit) and commits that copy at the next focus
// change. Where a widget's shown composition is cleared without a commit, this
// filter resets the input method, which drops the copy.
class CompositionGuard : public QObject
{
    Q_OBJECT
public:
    explicit CompositionGuard(QObject *parent = nullptr);

    // Resets the platform's input method; tests put a counter in its place.
    std::function<void()> resetInputMethod;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forget(QObject *widget);
    // Widgets showing a composition, with the connection that forgets them at their end.
    QHash<QObject *, QMetaObject::Connection> m_composing;
};

// The application's guard, installed on first call.
CompositionGuard &installCompositionGuard(QCoreApplication &app);

} // namespace ruko
