#pragma once

#include <QChar>
#include <QDir>
#include <QProcessEnvironment>

namespace rukoconsole {

// A user's CLASSPATH is kept for the programs a script runs, but with the current
// folder in front: javac and java would otherwise no longer find the classes
// beside the source. Without a CLASSPATH (or an empty one) nothing changes.
QProcessEnvironment withCurrentFolderFirst(QProcessEnvironment environment,
                                           QChar separator = QDir::listSeparator());

} // namespace rukoconsole
