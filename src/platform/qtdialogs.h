#pragma once

#include "commondialog.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QPrinter;

namespace ruko {

class QtDialogBackend : public DialogBackend
{
public:
    explicit QtDialogBackend(QWidget *parent = nullptr);
    ~QtDialogBackend() override;

    bool showOpen(CommonDialog &dialog) override;
    bool showSave(CommonDialog &dialog) override;
    bool showPrinter(CommonDialog &dialog) override;
    bool showFont(CommonDialog &dialog) override;
    bool showColor(CommonDialog &dialog) override;

    // The printer that the printer dialog configures; made when first asked for.
    QPrinter *printer();

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace ruko
