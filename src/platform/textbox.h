#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ruko {

// The editor text box as the program sees it: a text whose line break is CR LF,
// caret positions counting from 0 with CR LF as two characters, and synchronous
// key / change notifications. Change notifications nest when a handler writes to
// the box. A drop is notified once the drop itself has ended.
class TextBox
{
public:
    virtual ~TextBox() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual qint64 length() const = 0;
    // Character at a 1-based text position; a null QChar outside the text.
    virtual QChar charAt(qint64 position) const = 0;

    virtual qint64 selStart() const = 0;
    virtual void setSelStart(qint64 caret) = 0;
    virtual qint64 selLength() const = 0;
    virtual void setSelLength(qint64 length) = 0;
    virtual QString selText() const = 0;
    virtual void setSelText(const QString &text) = 0;

    virtual void setFocus() = 0;

    // Whether the text was edited since it was last marked unmodified. Setting the
    // whole text counts as an edit; undoing back to the marked point does not.
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;

    virtual QString fontName() const = 0;
    virtual void setFontName(const QString &name) = 0;
    virtual float fontSize() const = 0;
    virtual void setFontSize(float points) = 0;
    virtual bool fontBold() const = 0;
    virtual void setFontBold(bool on) = 0;
    virtual bool fontItalic() const = 0;
    virtual void setFontItalic(bool on) = 0;
    virtual bool fontStrikethru() const = 0;
    virtual void setFontStrikethru(bool on) = 0;
    virtual bool fontUnderline() const = 0;
    virtual void setFontUnderline(bool on) = 0;

    // Colours as 0x00BBGGRR.
    virtual qint32 foreColor() const = 0;
    virtual void setForeColor(qint32 color) = 0;
    virtual qint32 backColor() const = 0;
    virtual void setBackColor(qint32 color) = 0;

    std::function<void(qint16)> onKeyPress;
    std::function<void()> onChange;
    std::function<void(const QStringList &)> onDrop;

protected:
    void notifyKey(qint16 code)
    {
        if (onKeyPress)
            onKeyPress(code);
    }
    void notifyChange()
    {
        if (onChange)
            onChange();
    }
    void notifyDrop(const QStringList &paths)
    {
        if (onDrop)
            onDrop(paths);
    }
};

} // namespace ruko
