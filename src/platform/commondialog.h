#pragma once

#include <QString>

namespace ruko {

class CommonDialog;

// What actually shows the dialogs: Qt's in the program, a script in tests.
// Each returns false when the user cancelled; on true it has written the
// dialog's results back into the properties.
class DialogBackend
{
public:
    virtual ~DialogBackend() = default;
    virtual bool showOpen(CommonDialog &dialog) = 0;
    virtual bool showSave(CommonDialog &dialog) = 0;
    virtual bool showPrinter(CommonDialog &dialog) = 0;
    virtual bool showFont(CommonDialog &dialog) = 0;
    virtual bool showColor(CommonDialog &dialog) = 0;
};

// One shared dialog object whose properties keep what their last user set.
class CommonDialog
{
public:
    explicit CommonDialog(DialogBackend *backend) : m_backend(backend) {}

    QString Filter;
    QString FileName;
    bool CancelError = false;
    qint32 Flags = 0;
    qint32 Color = 0;
    QString FontName;
    float FontSize = 0.0f;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontStrikethru = false;
    bool FontUnderline = false;

    // True when the user confirmed. On a cancel the properties are unchanged.
    bool ShowOpen() { return m_backend->showOpen(*this); }
    bool ShowSave() { return m_backend->showSave(*this); }
    bool ShowPrinter() { return m_backend->showPrinter(*this); }
    bool ShowFont() { return m_backend->showFont(*this); }
    bool ShowColor() { return m_backend->showColor(*this); }

    DialogBackend *backend() const { return m_backend; }

private:
    DialogBackend *m_backend;
};

// "desc|pattern|desc|pattern" to Qt's "desc (pattern);;desc (pattern)".
QString filterToQt(const QString &filter);

} // namespace ruko
