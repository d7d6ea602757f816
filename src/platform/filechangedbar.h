#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace ruko {

// The bar over the text box that says the document's file was changed or removed by
// another program, with what can be done about it. It only shows; the decisions are
// made by whoever listens to its buttons.
class FileChangedBar : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Changed, Removed };

    explicit FileChangedBar(QWidget *parent = nullptr);

    void showFor(Kind kind);
    Kind kind() const { return m_kind; }
    QString message() const;

    QPushButton *reloadButton() const { return m_reload; } // 再読み込み: a changed file
    QPushButton *saveButton() const { return m_save; }     // 保存: a removed file
    QPushButton *keepButton() const { return m_keep; }     // このまま

private:
    Kind m_kind = Kind::Changed;
    QLabel *m_message;
    QPushButton *m_reload;
    QPushButton *m_save;
    QPushButton *m_keep;
};

} // namespace ruko
