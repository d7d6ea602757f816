/*
 * Builds the JDK_JAVAC_OPTIONS text and the argument list for a javac check in the editor.
 * javacOptions() joins the user's options, the Applet API options and an encoding into one string,
 * quoting each word it adds with optionWord() so that javacOptionWords() reads it back as the same
 * word. addJdkVariables() puts that string and JAVA_HOME into a child's environment, and
 * checkJavacOptions() splits it back into words and adds a class path and a source path.
 */
#include "javacoptions.h"

#include <QDir>
#include <QRegularExpression>

namespace ruko {

namespace {

const QString kJavacOptions = QStringLiteral("JDK_JAVAC_OPTIONS");

// One word of JDK_JAVAC_OPTIONS: quoted where it holds a space or a quote. Adjacent
// quoted pieces join, so a double quote goes in single quotes of its own.
QString optionWord(const QString &word)
{
    // A word with no white space and no quote of either kind goes in as it is.
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"']+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Example: a"b becomes "a"'"'"b", which the reader takes as a, then a double quote inside
    // single quotes, then b, all joined into one word.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"'\"'\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QStringList appletApiOptions(const QString &appletApiJar)
{
    return {QStringLiteral("--patch-module"), QStringLiteral("java.desktop=") + appletApiJar,
            QStringLiteral("--add-exports"),
            QStringLiteral("java.desktop/java.applet=ALL-UNNAMED")};
}

QStringList javacOptionWords(const QString &options)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : options) {
        // Inside quotes every character, white space and the other kind of quote included, is kept
        // until the same quote closes.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == u'"' || c == u'\'') {
            // Opening a quote starts a word even if nothing follows, so "" gives one empty word.
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            // Runs of white space give no empty words; only a quote can make one.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString javacOptions(const QString &userOptions, const QString &appletApiJar,
                     const QString &encoding)
{
    QStringList words;
    // The user's options go in as written, not quoted again, so their own quoting still holds.
    if (!userOptions.trimmed().isEmpty())
        words << userOptions;
    if (!appletApiJar.isEmpty()) {
        for (const QString &option : appletApiOptions(appletApiJar))
            words << optionWord(option);
    }
    // The user's options are read as words, so a quoted -encoding also counts, and then their
    // encoding is the only one.
    if (!encoding.isEmpty() && !javacOptionWords(userOptions).contains(QStringLiteral("-encoding")))
        words << QStringLiteral("-encoding") << optionWord(encoding);
    return words.join(QLatin1Char(' '));
}

void addJdkVariables(QProcessEnvironment &environment, const QString &home,
                     const QString &appletApiJar, const QString &sourceEncoding)
{
    if (!home.isEmpty())
        environment.insert(QStringLiteral("JAVA_HOME"), home);
    // A value already set in the environment being built takes precedence over the editor's own
    // environment.
    const QString user = environment.contains(kJavacOptions)
                             ? environment.value(kJavacOptions)
                             : qEnvironmentVariable(kJavacOptions.toLatin1().constData());
    const QString options =
        javacOptions(user, QDir::toNativeSeparators(appletApiJar), sourceEncoding);
    if (!options.isEmpty())
        environment.insert(kJavacOptions, options);
}

QStringList checkJavacOptions(const QString &userOptions, const QString &appletApiJar,
                              const QString &encoding, bool readsJavacOptions,
                              const QString &folder, const QString &classPath, QChar separator)
{
    QStringList options;
    // A javac that does not read JDK_JAVAC_OPTIONS gets only -encoding here, so neither the user's
    // options nor the Applet API options are passed.
    if (readsJavacOptions)
        options = javacOptionWords(javacOptions(userOptions, appletApiJar, encoding));
    else if (!encoding.isEmpty())
        options << QStringLiteral("-encoding") << encoding;
    const QString classPathOption = QStringLiteral("-classpath");
    if (folder.isEmpty()) {
        if (!classPath.isEmpty())
            options << classPathOption << classPath;
        return options;
    }
    // Without a CLASSPATH javac looks in the current folder; with one, the console puts
    // the current folder in front of it.
    QStringList entries{folder};
    const QDir base(folder);
    QStringList given = classPath.isEmpty() ? QStringList() : classPath.split(separator);
    // A leading . stands for the current folder, and the document's folder already takes that
    // place at the front.
    if (!given.isEmpty() && given.first() == QStringLiteral("."))
        given.removeFirst();
    // Example: folder /src, class path .:lib:/opt/x.jar and separator ':' give -classpath
    // /src:/src/lib:/opt/x.jar -sourcepath /src.
    for (const QString &entry : std::as_const(given))
        entries << (QDir::isRelativePath(entry) ? QDir::cleanPath(base.absoluteFilePath(entry))
                                                : entry);
    options << classPathOption << entries.join(separator) << QStringLiteral("-sourcepath")
            << folder;
    return options;
}

} // namespace ruko
