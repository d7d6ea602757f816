#include "form2.h"

#include "toolwindow.h"

#include <QPushButton>

namespace ruko {

namespace {

// Design captions; the main window sets every caption from the table before showing.
const char *const kDesignCaptions[Form2::kButtons] = {
    "public class", "public void", "import", "A.Listener", "I.Listener", "M.Listener",
    "init",         "start",       "paint",  "run",        "stop",       "new"};

} // namespace

Form2::Form2(std::function<void(qint16)> inser) : m_inser(std::move(inser))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ruko Java"));
    setUpToolWindow(this, 816, 1008, 2412, 2184);
    for (int i = 0; i < kButtons; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(kDesignCaptions[i]), this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Two columns of six; neighbours overlap by 12 twips both ways.
        placeTwips(button, i < 6 ? 0 : 1200, (i % 6) * 360, 1212, 372);
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(qint16(i)); });
        m_command1[i] = button;
    }
}

QPushButton *Form2::Command1(int index) const
{
    return index >= 0 && index < kButtons ? m_command1[index] : nullptr;
}

void Form2::Command1_Click(qint16 index)
{
    if (m_inser)
        m_inser(index);
}

} // namespace ruko
