#pragma once

#include "core/editorlink.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QTimer;

namespace ruko {

// The chosen JDK's compiler kept warm in a process of its own (rukocompile.jar on
// that JDK's java), working in the document's folder with the consoles' locale, so
// that a console's javac line can be compiled there with javac's own words. One
// service at a time; it is started in the background, ended with the editor, and
// ends by itself when the editor is gone (its input closes).
class CompileService : public QObject
{
    Q_OBJECT
public:
    // `jar` is the service's jar; empty: nothing is ever started.
    explicit CompileService(QString jar, QObject *parent = nullptr);
    ~CompileService() override;

    // Where the editor finds the jar: beside the program, or where it is installed.
    static QString findJar(const QString &programDir);

    // Keeps a service for the JDK in `home`, working in `folder`: one for anything
    // else is ended and this one started. An empty home ends the service.
    void want(const QString &home, const QString &folder);

    bool isReady() const { return m_state == State::Ready; }
    qint64 processId() const;

    // Compiles as the console's javac would and answers once: with javac's output and
    // status, or with none (the console runs javac itself) when the service is not
    // ready, busy, for another JDK, folder or locale, or slower than kAnswerMillis.
    // A request for another folder or locale starts the service again for the next one.
    using Answer = std::function<void(const editorlink::Compiled &)>;
    void compile(const editorlink::Compile &request, Answer answer);

    // One of javac's findings in a checked text.
    struct Finding
    {
        bool error = true; // else a warning
        int start = 0;     // UTF-16 offsets into the checked text; end excluded,
        int end = 0;       // start == end for a place without a span
        int line = 1;      // 1-based
        int column = 1;    // 1-based, in UTF-16 units
        QString message;   // javac's own words, in the service's locale
        friend bool operator==(const Finding &, const Finding &) = default;
    };
    // A text checked as javac would compile it, without writing anything.
    struct CheckRequest
    {
        QString home;        // the JDK it is for: answered only by a service for it
        QString fileName;    // the name javac judges the text's public class by
        QString text;        // the text as it is in the box
        QStringList options; // javac's options, as Compile passes them, with -sourcepath
    };
    // Answered once: with the findings, or with none when the text was not checked
    // (no service, another JDK, a newer check asked, the service gone). Never waits
    // behind or holds up a compile.
    using CheckAnswer = std::function<void(std::optional<QList<Finding>>)>;
    void check(const CheckRequest &request, CheckAnswer answer);

    static constexpr int kAnswerMillis = 30000;
    // A longer text is never sent to be checked (its UTF-8 bytes).
    static constexpr qsizetype kMaxCheckBytes = 1 << 20;
    // How long an answer may take before the service is ended and started again.
    void setAnswerMillis(int millis);
    // The native id of the service's check thread (lowered to the lowest priority on
    // Linux), 0 when unknown.
    qint64 checkThreadId() const { return m_checkThread; }
    // The variables by which the JVM chooses the locale of javac's messages.
    static const QStringList &localeVariables();

signals:
    void readyChanged(bool ready);

private:
    enum class State { None, Starting, Ready, Gone };
    void start();
    void stop();
    void readOutput();
    void finished();
    void answerPending(std::optional<int> status, const QByteArray &output);
    void answerCheck(std::optional<QList<Finding>> findings);
    void notAnswering();
    void offProtocol();
    void lowerCheckPriority(qint64 thread);
    static std::optional<QList<Finding>> findingsOf(const QByteArray &bytes, qsizetype count);
    QMap<QString, QString> localeOf(const QMap<QString, QString> &environment) const;

    QString m_jar;
    QString m_home;   // as asked
    QString m_folder; // as asked
    QMap<QString, QString> m_locale;
    std::unique_ptr<QProcess> m_process;
    State m_state = State::None;
    bool m_everReady = false; // the process of these settings answered once
    QByteArray m_buffer;
    qint64 m_nextId = 0;
    qint64 m_pendingId = -1; // the service's id of the compile under way
    qint64 m_pendingConsoleId = 0;
    Answer m_pending;
    QTimer *m_timer;
    qint64 m_pendingCheckId = -1; // the service's id of the check under way
    CheckAnswer m_pendingCheck;
    QTimer *m_checkTimer;
    qint64 m_checkThread = 0;
};

} // namespace ruko
