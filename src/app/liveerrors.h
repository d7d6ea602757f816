#pragma once

#include "compileservice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace ruko {

// javac's errors in the text as it is typed. Once typing pauses, the text as it is in
// the box goes to the checker; nothing waits for the answer, and an answer for a text
// that has changed since is dropped. Not checked: a text over 1 MB, a new
// text from the template until its first edit, anything while switched off or without
// a JDK. Plain logic: the text box's changes come in, the errors to show go out.
class LiveErrors : public QObject
{
    Q_OBJECT
public:
    using Finding = CompileService::Finding;
    using Checker =
        std::function<void(const CompileService::CheckRequest &, CompileService::CheckAnswer)>;

    // What a check reads of the document when it is made.
    struct Source
    {
        std::function<qsizetype()> length;       // the text's length, taken cheaply
        std::function<QString()> text;           // the text as a save writes it
        std::function<bool()> untouchedTemplate; // a new text no one has edited yet
        std::function<QString()> filePath;       // the document's file; empty: none
        std::function<QString()> jdkHome;        // the chosen JDK; empty: none
        std::function<QStringList(const QString &folder)> options; // javac's, for the folder
    };

    static constexpr int kPauseMillis = 500;
    // The longest text checked, in UTF-8 bytes as the service takes it.
    static constexpr qsizetype kMaxCheckedLength = CompileService::kMaxCheckBytes;

    LiveErrors(Source source, Checker checker, QObject *parent = nullptr);

    // Who answers the checks from now on.
    void setChecker(Checker checker) { m_checker = std::move(checker); }

    // A change of the text (not a composition still being typed).
    void textChanged();
    // The checker can answer (again), or can no longer.
    void serviceReadyChanged(bool ready);
    // Off: nothing is shown or checked.
    void setEnabled(bool on);
    bool isEnabled() const { return m_on; }

    // The errors shown, at their places in the text as it was checked.
    const QList<Finding> &errors() const { return m_errors; }
    bool pausePending() const { return m_pause.isActive(); }
    // Checks the text as it is now, as at the end of a pause.
    void checkNow();

    // The name javac is given for a text: its file's, else its public class's.
    static QString checkedFileName(const QString &filePath, const QString &text);

signals:
    // What to show now: the errors of the text as it is (all of them replaced).
    void errorsChanged(const QList<Finding> &errors);

private:
    void show(QList<Finding> errors);

    Source m_source;
    Checker m_checker;
    QTimer m_pause;
    bool m_on = true;
    quint64 m_revision = 0;   // of the text: one more at every change
    quint64 m_generation = 0; // answers asked for before a switch or a clear are dropped
    QList<Finding> m_errors;
};

} // namespace ruko
