#include "form3.h"

#include "snippetcaret.h"
#include "toolwindow.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <limits>

namespace ruko {

namespace {

// The fragment box: the landing point is read from its caret and selection at a store,
// so they stay as the user left them while the focus is elsewhere. A plain line edit
// selects everything when tabbed into and drops its selection when left.
class FragmentBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        const Mark mark = this->mark();
        QLineEdit::focusInEvent(event);
        restore(mark);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        const Mark mark = this->mark();
        QLineEdit::focusOutEvent(event);
        restore(mark);
    }

private:
    struct Mark
    {
        int cursor;
        int start; // -1: nothing selected
        int length;
    };
    Mark mark() const { return {cursorPosition(), selectionStart(), selectionLength()}; }
    void restore(const Mark &mark)
    {
        if (mark.start < 0)
            setCursorPosition(mark.cursor);
        else if (mark.cursor == mark.start) // made backwards: the caret at its start
            setSelection(mark.start + mark.length, -mark.length);
        else
            setSelection(mark.start, mark.length);
    }
};

} // namespace

Form3::Form3(Form3Host host) : m_host(std::move(host))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("ツールフォーム変更"));
    setUpToolWindow(this, 684, 1668, 4188, 828);

    m_text1 = new FragmentBox(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    // A fragment of any length is shown whole, so a store never cuts it short.
    m_text1->setMaxLength(std::numeric_limits<int>::max());
    placeTwips(m_text1, 120, 120, 3012, 264);

    m_command1 = new QPushButton(QStringLiteral("登録"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(m_command1, 3240, 120, 852, 252);

    m_label1 = new QLabel(QStringLiteral("ボタンラベル"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(m_label1, 120, 480, 1212, 252);

    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setMaxLength(std::numeric_limits<int>::max());
    placeTwips(m_text2, 1560, 480, 1572, 264);

    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTwips(m_list1, 3240, 480, 852, 252);
    for (int i = 0; i < 12; ++i) {
        auto *item = new QListWidgetItem(QString::number(i), m_list1);
        item->setData(Qt::UserRole, i);
    }

    setTabOrder(m_text1, m_command1);
    setTabOrder(m_command1, m_list1);
    setTabOrder(m_list1, m_text2);
    m_text1->setFocus();

    connect(m_list1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(m_command1, &QPushButton::clicked, this, &Form3::Command1_Click);
}

void Form3::Form_Load()
{
    m_list1->setCurrentRow(0);
}

void Form3::List1_Click()
{
    const int s = m_list1->currentRow();
    if (s >= 0 && m_host.chaq)
        m_host.chaq(qint16(s));
}

void Form3::Command1_Click()
{
    const QString t = m_text1->text();
    const QString l = m_text2->text();
    const int c =
        m_text1->hasSelectedText() ? m_text1->selectionStart() : m_text1->cursorPosition();
    const int s = m_list1->currentRow();
    if (s >= 0 && m_host.btin)
        m_host.btin(t, l, storedBackOffset(t.size(), c), qint16(s));
    close();
}

} // namespace ruko
