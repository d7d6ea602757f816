#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ruko {

// 行へ移動: asks for a line number from 1 to the last line. OK is offered only for a
// number in that range; full-width digits count as digits.
class GoToLineDialog : public QDialog
{
    Q_OBJECT
public:
    GoToLineDialog(int currentLine, int lastLine, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *okButton() const { return m_ok; }
    // The line asked for, or 0 when the text is no line of the range.
    int line() const;

signals:
    void lineChosen(int line);

private:
    QLineEdit *m_field;
    QPushButton *m_ok;
    int m_last;
};

// Puts the caret at the start of line `line` (from 1) and that line in the middle.
void showLine(QPlainTextEdit &edit, int line);

} // namespace ruko
