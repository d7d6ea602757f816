#include "app/application.h"
#include "app/form1.h"
#include "app/splash.h"
#include "platform/sessionend.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ruko::setUpApplication(app);

    const QStringList args = QApplication::arguments();
    ruko::Form1Options options;
    options.commandLine = args.size() > 1 ? args.at(1) : QString();

    QPointer<ruko::Form1> form1;
    // A logout ends the program without a question; the edits wait for the next start.
    ruko::watchSessionEnd([&form1] {
        if (form1)
            form1->endSession();
        QCoreApplication::exit(0);
    });
    auto *splash = new ruko::frmSplash;
    QObject::connect(splash, &ruko::frmSplash::closed, [&form1, &options, splash] {
        // Out of the way of a question the main window may ask as it opens.
        splash->hide();
        form1 = new ruko::Form1(options);
        form1->setAttribute(Qt::WA_DeleteOnClose);
        form1->show();
    });
    splash->show();
    return app.exec();
}
