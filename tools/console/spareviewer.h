#pragma once

#include "scriptlines.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringView>
#include <memory>

namespace rukoconsole {

// The applet viewer of a spare console, started before its script runs: the JVM
// with AWT started, waiting on its standard input for the page. It is started for
// the applet line of the script that the last compile wrote, followed as the
// runner follows it; the line that comes is handed to it only when it is that
// line in every respect but the page (and the editor's place and the page's
// encoding, which the viewer reads only once handed the page).
class SpareViewer : public QObject
{
    Q_OBJECT
public:
    explicit SpareViewer(QObject *parent = nullptr);
    ~SpareViewer() override;

    // Starts the viewer for the script's applet line when the script has one, run
    // from `folder` by a console whose own environment is `consoleEnvironment`.
    // False when there is nothing to start.
    bool start(QStringView script, const QString &folder,
               const QProcessEnvironment &consoleEnvironment);
    // Whether the line may go to it: it still waits, and the program, the folder,
    // the environment and the options are those it was started with.
    bool fits(const ProgramCall &call, const QString &folder,
              const QProcessEnvironment &environment) const;
    // Hands it the line: the process (its output not read yet), or null when it
    // could not be handed.
    std::unique_ptr<QProcess> take(const ProgramCall &call, const QProcessEnvironment &environment);
    // Ends it.
    void discard();
    qint64 processId() const;

    // Whether `program` is our viewer's launcher, which can wait as a spare.
    static bool isOurViewer(const QString &program);
    // What the viewer is handed: its arguments and the variables it reads late.
    static QByteArray handOver(const QStringList &arguments,
                               const QProcessEnvironment &environment);

private:
    std::unique_ptr<QProcess> process_;
    QString program_;
    QString folder_;
    QProcessEnvironment environment_;
};

} // namespace rukoconsole
