#include "qtdialogs.h"

#include "colors.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ruko {

namespace {

// The file type reads as its description alone, without the pattern repeated.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::HideNameFilterDetails;

} // namespace

QtDialogBackend::QtDialogBackend(QWidget *parent) : m_parent(parent) {}

QtDialogBackend::~QtDialogBackend() = default;

bool QtDialogBackend::showOpen(CommonDialog &dialog)
{
    const QString path =
        QFileDialog::getOpenFileName(m_parent, QString(), dialog.FileName,
                                     filterToQt(dialog.Filter), nullptr, kFileDialogOptions);
    if (path.isEmpty())
        return false;
    dialog.FileName = path;
    return true;
}

bool QtDialogBackend::showSave(CommonDialog &dialog)
{
    const QString path =
        QFileDialog::getSaveFileName(m_parent, QString(), dialog.FileName,
                                     filterToQt(dialog.Filter), nullptr, kFileDialogOptions);
    if (path.isEmpty())
        return false;
    dialog.FileName = path;
    return true;
}

bool QtDialogBackend::showPrinter(CommonDialog &)
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer.get(), m_parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogBackend::showFont(CommonDialog &dialog)
{
    QFont initial(dialog.FontName);
    if (dialog.FontSize > 0)
        initial.setPointSizeF(dialog.FontSize);
    initial.setBold(dialog.FontBold);
    initial.setItalic(dialog.FontItalic);
    initial.setStrikeOut(dialog.FontStrikethru);
    initial.setUnderline(dialog.FontUnderline);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, m_parent);
    if (!ok)
        return false;
    dialog.FontName = chosen.family();
    dialog.FontSize = float(chosen.pointSizeF());
    dialog.FontBold = chosen.bold();
    dialog.FontItalic = chosen.italic();
    dialog.FontStrikethru = chosen.strikeOut();
    dialog.FontUnderline = chosen.underline();
    return true;
}

bool QtDialogBackend::showColor(CommonDialog &dialog)
{
    const QColor chosen = QColorDialog::getColor(colorFromBgr(dialog.Color), m_parent);
    if (!chosen.isValid())
        return false;
    dialog.Color = bgrFromColor(chosen);
    return true;
}

} // namespace ruko
