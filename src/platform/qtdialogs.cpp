#include "qtdialogs.h"

#include "colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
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

namespace {

// The family's own name for a weight and slant ("Book", "Bold Oblique"...): without it
// the font dialog may show another style of the family as the current one.
QString styleOf(const QString &family, bool bold, bool italic)
{
    QString best;
    int bestDistance = 0;
    for (const QString &style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != italic)
            continue;
        const int weight = QFontDatabase::weight(family, style);
        const int distance =
            qAbs(weight - (bold ? QFont::Bold : QFont::Normal)) * 1000 + int(style.size());
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

QPrinter *QtDialogBackend::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

// Flags 256 asks for the chosen printer's device context; the QPrinter is that here.
bool QtDialogBackend::showPrinter(CommonDialog &)
{
    QPrintDialog dialog(printer(), m_parent);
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
    // A name that is substituted ("System") shows as the family that stands in for it.
    if (!QFontDatabase::families().contains(initial.family()))
        initial.setFamily(QFontInfo(initial).family());
    const QString style = styleOf(initial.family(), dialog.FontBold, dialog.FontItalic);
    if (!style.isEmpty())
        initial.setStyleName(style);
    QFontDialog fontDialog(initial, m_parent);
    // Qt's own dialog, so that its effects group (strikeout, underline) can be left
    // out: the dialog is not asked for them, and they are not kept from run to run.
    fontDialog.setOption(QFontDialog::DontUseNativeDialog);
    for (QGroupBox *group : fontDialog.findChildren<QGroupBox *>()) {
        if (group->findChildren<QCheckBox *>().isEmpty())
            continue;
        // Its rows stay, or the sample beside it would shrink to nothing.
        QSizePolicy policy = group->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        group->setSizePolicy(policy);
        group->hide();
    }
    // The dialog shows the nearest font it lists: a substituted family, a whole size,
    // a style of its own. What the user leaves as shown keeps the value it came with.
    const QFont shown = fontDialog.currentFont();
    if (fontDialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = fontDialog.selectedFont();
    if (chosen.family() != shown.family())
        dialog.FontName = chosen.family();
    if (chosen.pointSizeF() != shown.pointSizeF() && chosen.pointSizeF() > 0)
        dialog.FontSize = float(chosen.pointSizeF());
    if (chosen.bold() != shown.bold())
        dialog.FontBold = chosen.bold();
    if (chosen.italic() != shown.italic())
        dialog.FontItalic = chosen.italic();
    if (chosen.strikeOut() != shown.strikeOut())
        dialog.FontStrikethru = chosen.strikeOut();
    if (chosen.underline() != shown.underline())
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
