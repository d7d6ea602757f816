#pragma once

#include <QString>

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
};

} // namespace ruko
