#pragma once

#include "platform/commondialog.h"
#include "platform/msgbox.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace ruko::test {

// File dialogs answer from a script: a path confirms, nullopt cancels.
// Each call records the properties the dialog was shown with.
class ScriptedDialogs : public DialogBackend
{
public:
    struct Shown
    {
        QString kind;
        QString filter;
        QString fileName;
        bool cancelError;
        qint32 flags = 0;
    };

    std::deque<std::optional<QString>> fileAnswers;
    std::deque<bool> plainAnswers;
    // What the user picks in a printer, font or colour dialog that is confirmed.
    std::function<void(CommonDialog &)> pick;
    QList<Shown> shown;

    bool showOpen(CommonDialog &d) override { return file(QStringLiteral("open"), d); }
    bool showSave(CommonDialog &d) override { return file(QStringLiteral("save"), d); }
    bool showPrinter(CommonDialog &d) override { return plain(QStringLiteral("printer"), d); }
    bool showFont(CommonDialog &d) override { return plain(QStringLiteral("font"), d); }
    bool showColor(CommonDialog &d) override { return plain(QStringLiteral("color"), d); }

private:
    bool file(const QString &kind, CommonDialog &d)
    {
        shown.append({kind, d.Filter, d.FileName, d.CancelError, d.Flags});
        if (fileAnswers.empty())
            return false;
        const std::optional<QString> answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (!answer)
            return false;
        d.FileName = *answer;
        return true;
    }
    bool plain(const QString &kind, CommonDialog &d)
    {
        shown.append({kind, d.Filter, d.FileName, d.CancelError, d.Flags});
        if (plainAnswers.empty())
            return false;
        const bool answer = plainAnswers.front();
        plainAnswers.pop_front();
        if (answer && pick)
            pick(d);
        return answer;
    }
};

// Message boxes record what they said and answer from a script (OK when it runs out).
class ScriptedMsgBox : public MsgBox
{
public:
    struct Shown
    {
        QString text;
        MsgButtons buttons;
        MsgIcon icon;
        QString title;
    };
    std::deque<MsgAnswer> answers;
    QList<Shown> shown;
    // For questions with buttons of their own: the indexes to answer, and the
    // buttons each question offered with its default (the default when it runs out).
    std::deque<int> choices;
    QList<QPair<QStringList, int>> offered;

    int choose(const QString &text, const QStringList &buttons, int defaultButton, MsgIcon icon,
               const QString &title) override
    {
        shown.append({text, MsgButtons::Ok, icon, title});
        offered.append({buttons, defaultButton});
        if (choices.empty())
            return defaultButton;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }

    MsgAnswer show(const QString &text, MsgButtons buttons, MsgIcon icon,
                   const QString &title) override
    {
        shown.append({text, buttons, icon, title});
        if (answers.empty())
            return MsgAnswer::Ok;
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace ruko::test
