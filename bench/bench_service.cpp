// The compile service's size after a learner's session of compiles and checks as
// typed, on the machine's JDKs, beside the goal; and how long a check of a 300-line
// applet takes against a compile of it, side by side in one run.
// Prints "name: figure (goal)".
#include "app/compileservice.h"
#include "compile/jdkfolder.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ruko;

namespace {

// Runs the event loop until `done`, at most `millis`; false on time out.
bool waitFor(const std::function<bool()> &done, int millis)
{
    QDeadlineTimer deadline(millis);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Runs events for up to 50 ms so that the service's replies reach their callbacks, then
        // sleeps 1 ms so that an idle wait does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}

// Builds a 302-line Java applet: 4 header lines, then 74 methods of 4 lines each, then the paint
// line and the closing brace. `variant` goes into every string literal, so each round of `run`
// compiles a different text.
QString applet(int variant)
{
    QString text = QStringLiteral("import java.applet.Applet;\nimport java.awt.*;\n\n"
                                  "public class Big extends Applet {\n");
    for (int i = 0; i < 74; ++i)
        text += QStringLiteral("\tint f%1(int a) {\n\t\tString s = \"v%2\" + a * %1;\n"
                               "\t\treturn s.length() + f%3(a - 1);\n\t}\n")
                    .arg(i)
                    .arg(variant)
                    .arg(std::max(i - 1, 0));
    text += QStringLiteral("\tpublic void paint(Graphics g) { g.drawString(\"x\" + f3(2), 20, 20); "
                           "}\n}\n");
    return text;
}

// Reads the VmRSS line of Linux's /proc/<pid>/status, which is given in kB. For "VmRSS:   153600
// kB", mid(6) then trim and split give 153600. Returns -1 when the file cannot be opened or has no
// such line.
long rssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The vector is taken by value, so sorting does not touch the caller's copy. With an even count it
// takes the upper middle: for 30 samples that is index 15, the 16th smallest. An empty vector
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool run(const QString &home, const QString &jar)
{
    // The folder and Big.java inside it are removed when `run` returns.
    QTemporaryDir dir;
    const QString folder = dir.path();
    CompileService service(jar);
    service.want(home, folder);
    // Starting the service can take long, so its readiness gets up to 120 s.
    if (!waitFor([&] { return service.isReady(); }, 120000)) {
        std::fprintf(stderr, "%s: the service did not start\n", qPrintable(home));
        return false;
    }
    // Only the locale variables set in this process are passed on to each compile.
    QMap<QString, QString> environment;
    for (const QString &name : CompileService::localeVariables()) {
        if (qEnvironmentVariableIsSet(qPrintable(name)))
            environment.insert(name, qEnvironmentVariable(qPrintable(name)));
    }
    std::vector<double> compiles;
    std::vector<double> checks;
    QElapsedTimer clock;
    for (int i = 0; i < 30; ++i) {
        const QString text = applet(i);
        // The file is rewritten before both requests: the check gets the text directly, while
        // javac reads Big.java from the folder.
        QFile source(folder + "/Big.java");
        if (!source.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        source.write(text.toUtf8());
        source.close();

        bool checked = false;
        bool found = false;
        clock.start();
        // Timing runs from the request to the callback. A callback without a value counts as no
        // answer and ends the run.
        service.check({home,
                       "Big.java",
                       text,
                       {"-classpath", folder, "-sourcepath", folder, "-encoding", "UTF-8"}},
                      [&](std::optional<QList<CompileService::Finding>> f) {
                          checked = true;
                          found = f.has_value();
                      });
        if (!waitFor([&] { return checked; }, 60000) || !found) {
            std::fprintf(stderr, "%s: check %d not answered\n", qPrintable(home), i);
            return false;
        }
        // Nanoseconds are divided by 1e6, giving milliseconds with a fraction.
        checks.push_back(clock.nsecsElapsed() / 1e6);

        bool compiled = false;
        bool warm = false;
        clock.start();
        // i + 1 gives each compile its own number, counting from 1.
        service.compile({i + 1,
                         toolProgram(home + "/bin", "javac"),
                         folder,
                         {"-encoding", "UTF-8", "Big.java"},
                         environment},
                        [&](const editorlink::Compiled &c) {
                            compiled = true;
                            // A result without a status fails the run as "not done warm".
                            warm = c.status.has_value();
                        });
        if (!waitFor([&] { return compiled; }, 60000) || !warm) {
            std::fprintf(stderr, "%s: compile %d not done warm\n", qPrintable(home), i);
            return false;
        }
        compiles.push_back(clock.nsecsElapsed() / 1e6);
    }
    const QString name = QFileInfo(home).fileName();
    // RSS is converted from kB to MB, for example 153600 kB gives 150.
    std::printf("%s service_rss_after_30_compiles_30_checks_mb: %.0f (goal <= 200)\n",
                qPrintable(name), rssKb(service.processId()) / 1024.0);
    // A ratio of the two medians: a 40 ms check against a 400 ms compile prints 0.10.
    std::printf("%s check_300_lines_over_compile: %.2f (check %.0f ms, compile %.0f ms, "
                "medians)\n",
                qPrintable(name), median(checks) / median(compiles), median(checks),
                median(compiles));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The jar is looked for from the folder above the executable.
    const QString jar = CompileService::findJar(QCoreApplication::applicationDirPath() + "/..");
    if (jar.isEmpty()) {
        std::fprintf(stderr, "rukocompile.jar not found beside the build\n");
        return 1;
    }
    // The default JDK comes first, then any JDK folders given as arguments. The Temurin folder is
    // added only when no arguments were given and its javac is executable.
    QStringList homes{jdkHome(findJdk().javacDir)};
    for (int i = 1; i < argc; ++i)
        homes << QString::fromLocal8Bit(argv[i]);
    const QString temurin = QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
    if (argc == 1 && QFileInfo(temurin + "/bin/javac").isExecutable())
        homes << temurin;
    bool ok = true;
    for (const QString &home : homes)
        ok = !home.isEmpty() && run(home, jar) && ok;
    return ok ? 0 : 1;
}
