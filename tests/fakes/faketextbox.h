/*
 * Keeps text, caret and selection in memory and mirrors the user's edits: typing, backspace and
 * delete all go through replaceSelection and setSelText, which record each new text in m_history.
 * Undo and redo move m_step through that history, and the box is modified whenever m_step differs
 * from the step marked clean. setText starts a fresh history with no clean step, so a newly set
 * text counts as modified until setModified(false).
 */
#pragma once

#include "platform/textbox.h"

namespace ruko::test {

// An in-memory text box that behaves as the contract says, with helpers that
// stand for the user's keys.
class FakeTextBox : public TextBox
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        m_caret = 0;
        m_selLength = 0;
        // A new text starts a new history, and is itself an edit.
        m_history = {m_text};
        m_step = 0;
        m_clean = -1;
        notifyChange();
    }
    qint64 length() const override { return m_text.size(); }
    QChar charAt(qint64 position) const override
    {
        // Positions are 1-based: charAt(1) is the first character, and 0 or a position past the
        // end gives a null QChar.
        return position >= 1 && position <= m_text.size() ? m_text.at(position - 1) : QChar();
    }

    qint64 selStart() const override { return m_caret; }
    void setSelStart(qint64 caret) override
    {
        // Moving the caret clears the selection, so a caller sets selStart before selLength.
        m_caret = qBound<qint64>(0, caret, m_text.size());
        m_selLength = 0;
    }
    qint64 selLength() const override { return m_selLength; }
    void setSelLength(qint64 length) override
    {
        // The selection is clipped to the text after the caret; e.g. caret 8 in 10 characters
        // allows at most 2.
        m_selLength = qBound<qint64>(0, length, m_text.size() - m_caret);
    }
    QString selText() const override { return m_text.mid(m_caret, m_selLength); }
    void setSelText(const QString &text) override
    {
        m_text.replace(m_caret, m_selLength, text);
        // The caret ends after the inserted text, with nothing selected.
        m_caret += text.size();
        m_selLength = 0;
        record();
        notifyChange();
    }

    void setFocus() override { ++focusCount; }

    bool isModified() const override { return m_step != m_clean; }
    // Marking unmodified remembers the current step, so undoing or redoing back to it makes the
    // box unmodified again.
    void setModified(bool modified) override { m_clean = modified ? -1 : m_step; }

    QString fontName() const override { return m_fontName; }
    void setFontName(const QString &name) override { m_fontName = name; }
    float fontSize() const override { return m_fontSize; }
    void setFontSize(float points) override { m_fontSize = points; }
    bool fontBold() const override { return m_bold; }
    void setFontBold(bool on) override { m_bold = on; }
    bool fontItalic() const override { return m_italic; }
    void setFontItalic(bool on) override { m_italic = on; }
    bool fontStrikethru() const override { return m_strike; }
    void setFontStrikethru(bool on) override { m_strike = on; }
    bool fontUnderline() const override { return m_underline; }
    void setFontUnderline(bool on) override { m_underline = on; }
    qint32 foreColor() const override { return m_fore; }
    void setForeColor(qint32 color) override { m_fore = color; }
    qint32 backColor() const override { return m_back; }
    void setBackColor(qint32 color) override { m_back = color; }

    // A typed character: key notification, then the edit, then the change.
    void type(QChar c)
    {
        notifyKey(qint16(c.unicode()));
        // Enter is notified as the single code 13 but inserts the CR LF pair.
        replaceSelection(c == QLatin1Char('\r') ? QStringLiteral("\r\n") : QString(c));
    }
    void typeText(const QString &text)
    {
        for (QChar c : text)
            type(c);
    }
    void backspace()
    {
        notifyKey(8);
        if (m_selLength == 0 && m_caret > 0) {
            // A CR LF pair before the caret is removed as one; e.g. caret 5 after "abc\r\n"
            // selects 2 characters from 3.
            const bool pair = m_caret >= 2 && m_text.at(m_caret - 1) == QLatin1Char('\n') &&
                              m_text.at(m_caret - 2) == QLatin1Char('\r');
            m_caret -= pair ? 2 : 1;
            m_selLength = pair ? 2 : 1;
        }
        replaceSelection(QString());
    }
    // Delete gives no key notification.
    void pressDelete()
    {
        if (m_selLength == 0 && m_caret < m_text.size()) {
            // A CR LF pair after the caret is likewise removed as one.
            const bool pair = m_caret + 1 < m_text.size() &&
                              m_text.at(m_caret) == QLatin1Char('\r') &&
                              m_text.at(m_caret + 1) == QLatin1Char('\n');
            m_selLength = pair ? 2 : 1;
        }
        replaceSelection(QString());
    }
    void dropFiles(const QStringList &paths) { notifyDrop(paths); }
    // Undo and redo go back and forth through the writes since the last setText.
    void undo() { goTo(m_step - 1); }
    void redo() { goTo(m_step + 1); }

    int focusCount = 0;

private:
    void record()
    {
        // Writing after an undo drops the redo steps beyond m_step before appending.
        m_history.resize(m_step + 1);
        m_history.append(m_text);
        ++m_step;
        // If the clean step was among those dropped, it cannot come back, so the box stays
        // modified.
        if (m_clean >= m_step)
            m_clean = -1;
    }
    void goTo(qsizetype step)
    {
        // Out-of-range steps are ignored, so undo at the first step or redo at the last does
        // nothing and sends no change notice.
        if (step < 0 || step >= m_history.size())
            return;
        m_step = step;
        m_text = m_history.at(step);
        // The caret is held inside the restored text and the selection is cleared.
        m_caret = qMin<qint64>(m_caret, m_text.size());
        m_selLength = 0;
        notifyChange();
    }
    void replaceSelection(const QString &text)
    {
        // Removing nothing (an empty selection and no text) is skipped, so a backspace at the
        // start or a delete at the end adds no history step and no change notice.
        if (text.isEmpty() && m_selLength == 0)
            return;
        setSelText(text);
    }

    QString m_text;
    // History starts with the empty text at step 0, which m_clean 0 marks unmodified.
    QStringList m_history{QString()};
    qsizetype m_step = 0;
    qsizetype m_clean = 0; // the step marked unmodified, -1 for none
    qint64 m_caret = 0;
    qint64 m_selLength = 0;
    QString m_fontName;
    float m_fontSize = 0;
    bool m_bold = false, m_italic = false, m_strike = false, m_underline = false;
    qint32 m_fore = 0, m_back = 0;
};

} // namespace ruko::test
