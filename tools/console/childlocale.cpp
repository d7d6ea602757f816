/*
 * Decides which locale a child program reads characters in and replaces it with C.UTF-8 unless
 * that locale's code set is UTF-8. withUsableLocale passes characterLocale's pick to a lookup, and
 * installedCodeset is one such lookup, asking the C library through a locale object of its own.
 */
#include "childlocale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace rukoconsole {

QString characterLocale(const QProcessEnvironment &environment)
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

QProcessEnvironment withUsableLocale(QProcessEnvironment environment,
                                     const CodesetLookup &codesetOf)
{
    const std::optional<QByteArray> codeset = codesetOf(characterLocale(environment));
    // No code set (the locale is not installed) counts as not UTF-8; the name is matched in either
    // spelling and in any case.
    const bool utf8 = codeset && (codeset->compare("UTF-8", Qt::CaseInsensitive) == 0 ||
                                  codeset->compare("UTF8", Qt::CaseInsensitive) == 0);
    if (!utf8) {
        const QString fallback = QStringLiteral("C.UTF-8");
        environment.insert(QStringLiteral("LC_ALL"), fallback);
        environment.insert(QStringLiteral("LANG"), fallback);
    }
    return environment;
}

std::optional<QByteArray> installedCodeset(const QString &locale)
{
    const locale_t handle = ::newlocale(LC_CTYPE_MASK, locale.toLocal8Bit().constData(), nullptr);
    if (handle == locale_t(nullptr))
        return std::nullopt;
    // Copied before freelocale, since the returned string belongs to the locale object being
    // freed.
    const QByteArray codeset(::nl_langinfo_l(CODESET, handle));
    ::freelocale(handle);
    return codeset;
}

} // namespace rukoconsole
