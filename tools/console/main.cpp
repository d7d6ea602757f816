#include "consolewindow.h"
#include "editorlinkclient.h"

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
    window.show();
    window.runScriptFile(args.at(1));
    return app.exec();
}
