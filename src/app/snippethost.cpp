/*
 * Holds the two snippet windows, each created on first use, and moves each slot's text, label and
 * back value between the editor state, the text box and those windows. Form2 calls inser with a
 * slot; Form3 calls chaq to load a slot and btin to store one. Both windows delete themselves on
 * close, so each accessor makes a new one when needed.
 */
#include "snippethost.h"

#include "core/editorstate.h"
#include "platform/textbox.h"
#include "snippets/form2.h"
#include "snippets/form3.h"
#include "snippets/snippetcaret.h"

#include <QLineEdit>
#include <QPushButton>

namespace ruko {

SnippetHost::SnippetHost(EditorState &state, TextBox &text1, QWidget &window)
    : m_state(state), m_text1(text1), m_window(window)
{
}

SnippetHost::~SnippetHost()
{
    // The snippet windows have no owner and call back into this host.
    delete m_form2.data();
    delete m_form3.data();
}

Form2 *SnippetHost::palette() const
{
    return m_form2;
}

Form3 *SnippetHost::snippetEditor() const
{
    return m_form3;
}

Form2 &SnippetHost::form2()
{
    if (!m_form2) {
        // The window is freed when closed; the next call makes a new one.
        m_form2 = new Form2([this](qint16 oin) { inser(oin); });
        m_form2->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *m_form2;
}

void SnippetHost::thyo_Click()
{
    Form2 &palette = form2();
    // Labels are refreshed from the state every time the palette is shown.
    for (int i = 0; i < kSlotCount; ++i)
        palette.Command1(i)->setText(m_state.btlabel[i]);
    palette.show();
    palette.raise();
    palette.activateWindow();
}

void SnippetHost::tcha_Click()
{
    if (!m_form3) {
        Form3Host host;
        host.chaq = [this](qint16 oin) { chaq(oin); };
        host.btin = [this](const QString &btx, const QString &btb, qint16 btp, qint16 oin) {
            btin(btx, btb, btp, oin);
        };
        m_form3 = new Form3(std::move(host));
        m_form3->setAttribute(Qt::WA_DeleteOnClose);
        // Form_Load runs once, right after creation.
        m_form3->Form_Load();
    }
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

void SnippetHost::inser(qint16 oin)
{
    // Slots outside 0..kSlotCount-1 are ignored.
    if (oin < 0 || oin >= kSlotCount)
        return;
    // The change notification runs inside this write, as after typing.
    m_text1.setSelText(m_state.bttext[oin]);
    const qint64 p = m_text1.selStart();
    // The caret is placed from its position after the insertion, the slot's back value and the new
    // text length.
    m_text1.setSelStart(insertionCaret(p, m_state.btback[oin], m_text1.length()));
    m_text1.setFocus();
    m_window.activateWindow();
}

void SnippetHost::chaq(qint16 oin)
{
    if (!m_form3 || oin < 0 || oin >= kSlotCount)
        return;
    const QString &t = m_state.bttext[oin];
    m_form3->Text1()->setText(t);
    m_form3->Text2()->setText(m_state.btlabel[oin]);
    // The caret is set in the edit field the same way the back value places it in the text box.
    m_form3->Text1()->setCursorPosition(int(landingCaret(t.size(), m_state.btback[oin])));
}

void SnippetHost::btin(const QString &btx, const QString &btb, qint16 btp, qint16 oin)
{
    if (oin < 0 || oin >= kSlotCount)
        return;
    m_state.bttext[oin] = btx;
    m_state.btlabel[oin] = btb;
    m_state.btback[oin] = btp;
    // The callback runs only when one has been set.
    if (onSnippetChanged)
        onSnippetChanged();
    // Creates the palette hidden when it is not open; only thyo shows it.
    form2().Command1(oin)->setText(m_state.btlabel[oin]);
}

void SnippetHost::closeSnippetWindows()
{
    // Each window that exists is closed and then deleted right away.
    for (QWidget *window : {static_cast<QWidget *>(m_form2), static_cast<QWidget *>(m_form3)}) {
        if (!window)
            continue;
        window->close();
        delete window; // at once: nothing must outlive the close request
    }
}

} // namespace ruko
