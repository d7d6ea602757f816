#include "commondialog.h"

#include <QStringList>

namespace ruko {

QString filterToQt(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString &desc = parts.at(i);
        // Several patterns are separated by ';' in the old form and by spaces in Qt's.
        const QString pattern = i + 1 < parts.size()
                                    ? parts.at(i + 1).split(QLatin1Char(';')).join(QLatin1Char(' '))
                                    : QStringLiteral("*");
        entries << desc + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace ruko
