/*
 * Shows modal message boxes over a parent widget held as a QPointer. show() maps a fixed button
 * set onto standard Qt buttons and translates the result back to MsgAnswer. choose() builds
 * buttons from captions and returns the index of the one clicked. Both use setIcon to map MsgIcon
 * onto Qt's icons.
 */
#include "qtmsgbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace ruko {

namespace {

// Exclamation has no Qt icon of that name and shows as the warning icon.
void setIcon(QMessageBox &box, MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
}

} // namespace

int QtMsgBox::choose(const QString &text, const QStringList &buttons, int defaultButton,
                     MsgIcon icon, const QString &title)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    setIcon(box, icon);
    // Buttons are kept in caption order so the clicked one can be found by index; the first
    // caption takes the accept role and the rest the action role.
    QList<QAbstractButton *> added;
    for (const QString &caption : buttons)
        added.append(box.addButton(caption, added.isEmpty() ? QMessageBox::AcceptRole
                                                            : QMessageBox::ActionRole));
    // An out-of-range defaultButton, such as -1, leaves Qt's own choice of default.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.at(defaultButton)));
    box.exec();
    // indexOf gives -1 when the box closes without one of the added buttons clicked.
    return int(added.indexOf(box.clickedButton()));
}

MsgAnswer QtMsgBox::show(const QString &text, MsgButtons buttons, MsgIcon icon,
                         const QString &title)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    setIcon(box, icon);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    // Any other result, such as closing the box, counts as No when there is no Cancel button and
    // as Cancel otherwise.
    default:
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

} // namespace ruko
