#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>

namespace rukoconsole {

// The locale that a program started with `environment` runs its characters in:
// LC_ALL, else LC_CTYPE, else LANG, else "C".
QString characterLocale(const QProcessEnvironment &environment);

// The code set of a locale as the C library names it ("UTF-8", "EUC-JP"...), or
// nothing when the locale is not installed.
using CodesetLookup = std::function<std::optional<QByteArray>(const QString &locale)>;

// The environment for the programs a script runs. Java reads file names in the
// locale's code set: a missing locale or one that is not UTF-8 leaves Japanese
// folders and files unreadable, so such an environment gets C.UTF-8 instead.
// A usable UTF-8 locale stays as it is.
QProcessEnvironment withUsableLocale(QProcessEnvironment environment,
                                     const CodesetLookup &codesetOf);

// The C library's answer, without touching this process's own locale.
std::optional<QByteArray> installedCodeset(const QString &locale);

} // namespace rukoconsole
