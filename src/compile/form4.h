#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ruko {

// The applet-size window: height and width boxes and one button. It stores
// nothing itself; whoever opens it connects Command1.
class Form4 : public QWidget
{
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    QLabel *Label1(int index) const { return m_label1.at(index); }
    QLineEdit *Text2() const { return m_text2; }
    QLineEdit *Text3() const { return m_text3; }
    QPushButton *Command1() const { return m_command1; }

private:
    std::array<QLabel *, 2> m_label1{};
    QLineEdit *m_text2 = nullptr;
    QLineEdit *m_text3 = nullptr;
    QPushButton *m_command1 = nullptr;
};

} // namespace ruko
