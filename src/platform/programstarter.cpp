#include "programstarter.h"

#include <QFileInfo>
#include <QProcess>

namespace ruko {

bool QtProgramStarter::start(const QString &program, const QStringList &arguments,
                             const QString &workingFolder, const QProcessEnvironment &environment,
                             QString *error)
{
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) {
        *error = QStringLiteral("フォルダがありません: %1").arg(workingFolder);
        return false;
    }
    QProcess process;
    process.setProgram(program);
#ifdef Q_OS_WIN
    // Qt would quote them for the C runtime's rules, which cmd.exe does not follow.
    process.setNativeArguments(arguments.join(QLatin1Char(' ')));
#else
    process.setArguments(arguments);
#endif
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (!environment.isEmpty()) {
        QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
        merged.insert(environment);
        process.setProcessEnvironment(merged);
    }
#ifndef Q_OS_WIN
    // The editor's own input is no one else's. (On Windows a console program needs
    // its console's input, or cmd.exe /k would end at once.)
    process.setStandardInputFile(QProcess::nullDevice());
#endif
    if (!process.startDetached()) {
        *error = process.errorString();
        return false;
    }
    return true;
}

} // namespace ruko
