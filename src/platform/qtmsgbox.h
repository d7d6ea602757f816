/*
 * Declares the Qt message box behind the MsgBox interface, with a parent widget that can be
 * changed later.
 */
#pragma once

#include "msgbox.h"

#include <QPointer>
#include <QWidget>

namespace ruko {

class QtMsgBox : public MsgBox
{
public:
    explicit QtMsgBox(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    MsgAnswer show(const QString &text, MsgButtons buttons, MsgIcon icon,
                   const QString &title) override;
    int choose(const QString &text, const QStringList &buttons, int defaultButton, MsgIcon icon,
               const QString &title) override;

private:
    // A QPointer, so a parent deleted first reads as null instead of dangling.
    QPointer<QWidget> m_parent;
};

} // namespace ruko
