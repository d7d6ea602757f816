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
    window.editorLink()->connectFromEnvironment(QProcessEnvironment::systemEnvironment());
    // Ended by a signal (the editor ending a console it started, a logout), the
    // console closes as from its close box, so that the program it runs ends too.
    ruko::watchSessionEnd([&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    window.runScriptFile(args.at(1));
    return app.exec();
}
