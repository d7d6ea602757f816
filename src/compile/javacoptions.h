#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ruko {

// What the programs that a compile or a run starts are told of the JDK: JAVA_HOME, so
// that the viewer runs on it, and javac's options for the document's encoding and, for
// a JDK without the Applet API (JDK 26 and later), for ours.

// The options that put our Applet API into java.desktop and open its package.
QStringList appletApiOptions(const QString &appletApiJar);

// The words of JDK_JAVAC_OPTIONS as javac reads them: white space parts them, single
// or double quotes group, backslashes are plain characters.
QStringList javacOptionWords(const QString &options);

// JDK_JAVAC_OPTIONS: the user's own options, then ours for the Applet API (none for an
// empty jar), then the source's encoding unless the user's own already name one.
QString javacOptions(const QString &userOptions, const QString &appletApiJar,
                     const QString &encoding);

// Set for the viewer: the encoding the applet page is written in.
inline constexpr char kPageEncodingVariable[] = "RUKOJAVA_PAGE_ENCODING";

// Adds JAVA_HOME for a JDK's folder (when there is one) and JDK_JAVAC_OPTIONS with
// the source's encoding and, given our jar, the Applet API, after any options the
// user has set (in `environment` or, failing that, in the editor's own).
void addJdkVariables(QProcessEnvironment &environment, const QString &home,
                     const QString &appletApiJar, const QString &sourceEncoding);

// javac's options for a text checked in the editor, as the console's javac line would
// get them: for a javac that reads JDK_JAVAC_OPTIONS (JDK 9 and later) the words
// javacOptions() gives, for an older one the encoding alone, as the script's line has
// it; then the class path the console gives javac with the document's folder in place
// of the current one (relative entries read from there), and that folder as the source
// path. A text without a folder gets the user's class path as it is.
QStringList checkJavacOptions(const QString &userOptions, const QString &appletApiJar,
                              const QString &encoding, bool readsJavacOptions,
                              const QString &folder, const QString &classPath,
                              QChar separator = QDir::listSeparator());

} // namespace ruko
