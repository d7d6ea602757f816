#include "consolewindow.h"
#include "editorlinkclient.h"
#include "platform/sessionend.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: rukojava-console SCRIPT\n", stderr);
        return 2;
    }
    rukoconsole::ConsoleWindow window;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Started ahead by the editor: hidden until the editor hands it its start.
    const bool spare = args.at(1) == QStringLiteral("--spare");
    if (spare && !window.waitAsSpare(environment)) {
        std::fputs("rukojava-console: --spare needs the editor's link and a spare id\n", stderr);
        return 2;
    }
    if (!spare)
        window.editorLink()->connectFromEnvironment(environment);
    // Ended by a signal (the editor ending a console it started, a logout), the
    // console closes as from its close box, so that the program it runs ends too.
    ruko::watchSessionEnd([&window] {
        window.close();
        QCoreApplication::quit();
    });
    if (!spare) {
        window.show();
        window.runScriptFile(args.at(1));
    }
    return app.exec();
}
