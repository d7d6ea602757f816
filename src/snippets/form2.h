#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QPushButton;

namespace ruko {

// The snippet palette: twelve buttons, each inserting its slot into the editor.
// It has no owner; the main window keeps track of it and closes it.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtons = 12;

    // `inser` inserts a slot into the editor (the main window's operation).
    explicit Form2(std::function<void(qint16)> inser);

    QPushButton *Command1(int index) const;

    void Command1_Click(qint16 index);

private:
    std::array<QPushButton *, kButtons> m_command1{};
    std::function<void(qint16)> m_inser;
};

} // namespace ruko
