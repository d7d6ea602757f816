/*
 * Builds a hidden bar with a message and three buttons, and shows it for one of two kinds of
 * outside change to the file. showFor sets the message and shows the reload button for a changed
 * file or the save button for a removed one, while the keep button stays in both cases. Whoever
 * holds the button getters handles the clicks.
 */
#include "filechangedbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ruko {

FileChangedBar::FileChangedBar(QWidget *parent)
    : QFrame(parent), m_message(new QLabel(this)),
      m_reload(new QPushButton(QStringLiteral("再読み込み"), this)),
      m_save(new QPushButton(QStringLiteral("保存"), this)),
      m_keep(new QPushButton(QStringLiteral("このまま"), this))
{
    setObjectName(QStringLiteral("fileChangedBar"));
    setFrameShape(QFrame::StyledPanel);
    // A note, not an error: the colours of a tool tip stand out from the text.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(m_message, 1);
    for (QPushButton *button : {m_reload, m_save, m_keep}) {
        // Not auto-default, so a button does not become the default button when it takes the
        // focus, and Enter does not click it.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    // Stays hidden until showFor is called.
    hide();
}

void FileChangedBar::showFor(Kind kind)
{
    m_kind = kind;
    const bool changed = kind == Kind::Changed;
    m_message->setText(changed
                           ? QStringLiteral("このファイルはほかのプログラムで変更されました。")
                           : QStringLiteral("このファイルはほかのプログラムで削除されました。"));
    m_reload->setVisible(changed);
    m_save->setVisible(!changed);
    show();
}

QString FileChangedBar::message() const
{
    return m_message->text();
}

} // namespace ruko
