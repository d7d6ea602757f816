#pragma once

#include <QString>
#include <QStringList>

namespace ruko {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Modal message boxes go through this so that tests can script the answers.
class MsgBox
{
public:
    virtual ~MsgBox() = default;
    virtual MsgAnswer show(const QString &text, MsgButtons buttons, MsgIcon icon,
                           const QString &title) = 0;
    // A question whose buttons carry words of their own: the index of the chosen
    // button, or -1 when the box was closed without one (the Qt box offers no
    // way to close it but its buttons). A box that knows only the
    // standard buttons shows OK and Cancel for the first two.
    virtual int choose(const QString &text, const QStringList &buttons, int defaultButton,
                       MsgIcon icon, const QString &title)
    {
        Q_UNUSED(buttons);
        Q_UNUSED(defaultButton);
        switch (show(text, MsgButtons::OkCancel, icon, title)) {
        case MsgAnswer::Ok:
        case MsgAnswer::Yes:
            return 0;
        case MsgAnswer::No:
            return 1;
        default:
            return -1;
        }
    }
};

} // namespace ruko
