/*
 * A dialog that asks for a line number and reports it through lineChosen, plus a helper that moves
 * an editor's caret to a line. line() parses the field on every edit to enable OK and again on
 * accept, so the button and the reported value rest on the same range check.
 */
#include "gotoline.h"

#include "core/numbers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace ruko {

GoToLineDialog::GoToLineDialog(int currentLine, int lastLine, QWidget *parent)
    : QDialog(parent), m_last(lastLine)
{
    setObjectName(QStringLiteral("goToLine"));
    setWindowTitle(QStringLiteral("行へ移動"));
    setAccessibleName(QStringLiteral("行へ移動"));
    m_field = new QLineEdit(QString::number(currentLine), this);
    m_field->setAccessibleName(QStringLiteral("行番号"));
    m_field->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("行番号"), m_field);
    form->addRow(new QLabel(QStringLiteral("1 - %1").arg(lastLine), this));
    form->addRow(buttons);
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(line() > 0); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const int chosen = line();
        // Checked again so an out-of-range or non-numeric entry never closes the dialog or reaches
        // the signal.
        if (chosen <= 0)
            return;
        // accept() hides the dialog first, so receivers of lineChosen act with it already closed.
        accept();
        emit lineChosen(chosen);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int GoToLineDialog::line() const
{
    bool ok = false;
    // Parsed as a 64-bit number so that a huge entry fails the range check rather than wrapping;
    // with m_last 50, "51" or "0" both give 0.
    const qlonglong n = asciiNumberForms(m_field->text()).trimmed().toLongLong(&ok);
    return ok && n >= 1 && n <= m_last ? int(n) : 0;
}

void showLine(QPlainTextEdit &edit, int line)
{
    // Lines count from 1 and blocks from 0; a line past the end gives an invalid block and nothing
    // moves.
    const QTextBlock block = edit.document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor c = edit.textCursor();
    c.setPosition(block.position());
    edit.setTextCursor(c);
    edit.centerCursor();
}

} // namespace ruko
