#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace ruko {

struct EditorState;
class Form2;
class Form3;
class TextBox;

// The snippet palette (Form2) and the snippet editor (Form3), and the operations
// they call back into: the snippets live in the editor state, the text in Text1.
class SnippetHost
{
public:
    SnippetHost(EditorState &state, TextBox &text1, QWidget &window);
    ~SnippetHost();

    void thyo_Click();
    void tcha_Click();
    void inser(qint16 oin);
    void chaq(qint16 oin);
    void btin(const QString &btx, const QString &btb, qint16 btp, qint16 oin);
    Form2 *palette() const;
    Form3 *snippetEditor() const;
    void closeSnippetWindows();
    // Told after btin changes a slot (st.dat follows).
    std::function<void()> onSnippetChanged;

private:
    // Snippet windows: ownerless, deleted when closed, and by this host's end.
    Form2 &form2();

    EditorState &m_state;
    TextBox &m_text1;
    QWidget &m_window;
    QPointer<Form2> m_form2;
    QPointer<Form3> m_form3;
};

} // namespace ruko
