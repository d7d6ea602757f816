#pragma once

#include "platform/printersurface.h"

#include <QStringList>

namespace ruko::test {

// Records every call as a line of text (CR, LF and TAB shown as \r, \n, \t), can be
// told to fail at a given call, and can pass the calls on to a real surface.
class FakePrinterSurface : public PrinterSurface
{
public:
    QStringList calls;
    qsizetype failAt = -1; // index in calls of the call that fails
    PrinterSurface *forward = nullptr;

    bool setFontName(const QString &name) override
    {
        return record(QStringLiteral("FontName ") + name,
                      [&] { return forward->setFontName(name); });
    }
    bool setFontBold(bool on) override
    {
        return record(QStringLiteral("FontBold %1").arg(int(on)),
                      [&] { return forward->setFontBold(on); });
    }
    bool setFontItalic(bool on) override
    {
        return record(QStringLiteral("FontItalic %1").arg(int(on)),
                      [&] { return forward->setFontItalic(on); });
    }
    bool setFontSize(float points) override
    {
        return record(QStringLiteral("FontSize ") + QString::number(points),
                      [&] { return forward->setFontSize(points); });
    }
    bool print(const QString &text) override
    {
        return record(QStringLiteral("Print ") + shown(text), [&] { return forward->print(text); });
    }
    bool printTab(int column, const QString &text) override
    {
        return record(QStringLiteral("Tab(%1) ").arg(column) + shown(text),
                      [&] { return forward->printTab(column, text); });
    }
    bool endDoc() override
    {
        return record(QStringLiteral("EndDoc"), [&] { return forward->endDoc(); });
    }
    void killDoc() override
    {
        calls << QStringLiteral("KillDoc");
        if (forward)
            forward->killDoc();
    }

    static QString shown(QString text)
    {
        return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\t'), QLatin1String("\\t"));
    }

private:
    template <typename F> bool record(const QString &call, F passOn)
    {
        const bool fails = calls.size() == failAt;
        calls << call;
        if (fails)
            return false;
        return !forward || passOn();
    }
};

} // namespace ruko::test
