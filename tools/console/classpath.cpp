/*
 * Puts "." in front of a non-empty CLASSPATH unless its first entry already is ".": with ':' as
 * separator, "lib/a.jar" becomes ".:lib/a.jar".
 */
#include "classpath.h"

namespace rukoconsole {

QProcessEnvironment withCurrentFolderFirst(QProcessEnvironment environment, QChar separator)
{
    const QString name = QStringLiteral("CLASSPATH");
    const QString value = environment.value(name);
    if (value.isEmpty())
        return environment;
    if (value.section(separator, 0, 0) != QStringLiteral("."))
        environment.insert(name, QStringLiteral(".") + separator + value);
    return environment;
}

} // namespace rukoconsole
