#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ruko {

// The main window's operations that the snippet editor calls.
struct Form3Host
{
    // Shows slot `oin` in the editor's boxes.
    std::function<void(qint16 oin)> chaq;
    // Stores one slot: fragment, label, back-offset.
    std::function<void(const QString &btx, const QString &btb, qint16 btp, qint16 oin)> btin;
};

// The snippet editor: one slot at a time, the caret in the fragment box marking
// where an insertion leaves the caret. It has no owner and closes after a store.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(Form3Host host);

    QLineEdit *Text1() const { return m_text1; }
    QLineEdit *Text2() const { return m_text2; }
    QPushButton *Command1() const { return m_command1; }
    QLabel *Label1() const { return m_label1; }
    QListWidget *List1() const { return m_list1; }

    // Run by the creator once the window is known to it: selects slot 0.
    void Form_Load();
    void List1_Click();
    void Command1_Click();

private:
    Form3Host m_host;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QListWidget *m_list1 = nullptr;
};

} // namespace ruko
