// Texts checked as typed by the editor's warm compiler against javac run cold on the
// same text, on this machine's real JDKs: the same findings in javac's own words,
// at their exact places, with nothing written; and a service that is slow, gone or
// stuck never holds anything up.
#include "app/compileservice.h"
#include "childlocale.h"
#include "compile/javacoptions.h"
#include "compile/jdkfolder.h"
#include "fakes/jdkimage.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace ruko;
using Finding = CompileService::Finding;
using Findings = std::optional<QList<Finding>>;
// Lets the data rows of answersOffProtocol carry a whole list of findings in a column, so that
// QFETCH can take it back out.
Q_DECLARE_METATYPE(QList<ruko::CompileService::Finding>)

namespace {

// Home of a second JDK, used only when its javac is executable there; otherwise its rows are never
// added.
const QString kTemurin25 = QStringLiteral("/usr/lib/jvm/temurin-25-jdk-amd64");
// Locale for the Japanese-message row. The row is skipped when rukoconsole::installedCodeset says
// it is not installed.
const QString kJapanese = QStringLiteral("ja_JP.UTF-8");

using Files = QMap<QString, QByteArray>;

const char *const kError = "public class Bad {\n"
                           "\tint x = \"a\";\n"
                           "}\n";

// Clean on a JDK that still has java.applet, but it fails on the image without it. The Japanese
// literal makes the UTF-8 encoding matter.
const char *const kApplet = "import java.applet.Applet;\n"
                            "import java.awt.Graphics;\n"
                            "\n"
                            "public class Bad extends Applet {\n"
                            "\tpublic void paint(Graphics g) {\n"
                            "\t\tg.drawString(\"こんにちは\", 20, 20);\n"
                            "\t}\n"
                            "}\n";

// A text javac takes a second or more over, still under the size that is checked,
// with its one error on the last line but one.
const int kSlowMethods = 12000;
QString slowText()
{
    QString text = QStringLiteral("public class Bad {\n");
    for (int i = 0; i < kSlowMethods; ++i)
        text += QStringLiteral(
                    "\tString m%1(int a) { return \"v\" + (a * %1 + m%1(a - 1).length()); }\n")
                    .arg(i);
    text += QStringLiteral("\tint x = \"a\";\n}\n");
    return text;
}

// A snapshot of a folder that compares equal only if no entry was added or removed and one file
// kept its bytes and modification time. It proves that a check wrote nothing.
struct FolderState
{
    QStringList names;
    QByteArray bytes;
    QDateTime modified;
    // The defaulted comparison compares all three fields, so a changed time alone makes two states
    // differ.
    friend bool operator==(const FolderState &, const FolderState &) = default;
};

// Hidden entries are listed too, so a hidden temporary file left behind still shows. If the file
// cannot be opened, the bytes stay empty, and two snapshots of the same missing file still compare
// equal.
FolderState stateOf(const QString &folder, const QString &file)
{
    FolderState state;
    state.names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QFile f(folder + "/" + file);
    if (f.open(QIODevice::ReadOnly))
        state.bytes = f.readAll();
    state.modified = QFileInfo(f).lastModified();
    return state;
}

// True only if the file opened and every byte was written. Truncate keeps a shorter rewrite from
// leaving the old tail.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Runs each check against a real JDK. Services are cached in m_services, so every home and locale
// pair starts one process that later tests reuse.
class TstCompileCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void againstJavac_data();
    void againstJavac();
    void newerCheckDropsOlder();
    void compileNotBehindCheck();
    void serviceGoneOrStuck_data();
    void serviceGoneOrStuck();
    void answersOffProtocol_data();
    void answersOffProtocol();

private:
    CompileService &service(const QString &home, const QString &locale);
    Findings checkNow(CompileService &service, const CompileService::CheckRequest &request);
    CompileService::CheckRequest request(const QString &home, const QString &folder,
                                         const QString &text) const;

    // Parent of every row folder and of the JDK image. Its path is also handed to
    // CompileService::want.
    QTemporaryDir m_dir;
    QString m_home;
    QString m_jar;
    QString m_image; // the machine's JDK without the Applet API
    // Set by makeImageWithoutAppletApi when the image cannot be made. Once it is non-empty, no
    // further attempt is made, and every image row skips with this text.
    QString m_imageProblem;
    // Keyed "home|locale", so the same JDK in another locale gets a service of its own.
    std::map<QString, std::unique_ptr<CompileService>> m_services; // by home and locale
};

// With no JDK every test is skipped. A JDK without the built jar fails instead, since the service
// cannot start.
void TstCompileCheck::initTestCase()
{
    m_home = jdkHome(findJdk().javacDir);
    if (m_home.isEmpty())
        QSKIP("no JDK on this machine");
    m_jar = QStringLiteral(RUKO_BUILD_DIR "/rukocompile.jar");
    QVERIFY2(QFileInfo(m_jar).isFile(), qPrintable(m_jar));
}

// A ready service for the JDK in `home`, whose messages are in `locale`.
CompileService &TstCompileCheck::service(const QString &home, const QString &locale)
{
    // operator[] inserts an empty pointer the first time a key is seen. The null test below
    // therefore decides whether a service must be created.
    std::unique_ptr<CompileService> &service = m_services[home + "|" + locale];
    if (!service) {
        // The service takes the locale of the editor's environment.
        const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
        const QByteArray old = qgetenv("LC_ALL");
        qputenv("LC_ALL", locale.toUtf8());
        service = std::make_unique<CompileService>(m_jar);
        if (wasSet)
            qputenv("LC_ALL", old);
        else
            qunsetenv("LC_ALL");
        // Asked once, when the service is created. Later calls for the same key only wait for
        // readiness.
        service->want(home, m_dir.path());
    }
    // The QTRY macros return from their enclosing function when they fail. They are wrapped in a
    // lambda returning void because this function returns a reference.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(service->isReady(), 120000); }();
    return *service;
}

Findings TstCompileCheck::checkNow(CompileService &service,
                                   const CompileService::CheckRequest &request)
{
    // Shared: an answer after a timed-out wait must find it alive.
    struct Answer
    {
        bool given = false;
        Findings findings;
    };
    auto answer = std::make_shared<Answer>();
    // The callback may receive nullopt. `given` tells "answered with nothing" apart from "not
    // answered yet".
    service.check(request, [answer](Findings f) {
        answer->given = true;
        answer->findings = std::move(f);
    });
    // Same lambda wrapping as in service(): a failed wait records the failure and returns whatever
    // findings are there.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer->given, 120000); }();
    return answer->findings;
}

// The folder serves as both classpath and sourcepath. That lets Bad.java use Other.java from
// beside it.
CompileService::CheckRequest TstCompileCheck::request(const QString &home, const QString &folder,
                                                      const QString &text) const
{
    // What the editor passes: absolute paths, the folder's other sources.
    return {home,
            folder + "/Bad.java",
            text,
            {"-classpath", folder, "-sourcepath", folder, "-encoding", "UTF-8"}};
}

void TstCompileCheck::againstJavac_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text"); // in the box, for Bad.java
    QTest::addColumn<Files>("others"); // the folder's other files
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("span"); // the first error covers it exactly
    QTest::addColumn<QString>("sign"); // in javac's cold output: the row tests what it says

    // The machine's JDK always comes first. The second home is added only when its javac is
    // executable.
    QStringList homes{jdkHome(findJdk().javacDir)};
    if (QFileInfo(kTemurin25 + "/bin/javac").isExecutable())
        homes << kTemurin25;
    const QString c = QStringLiteral("C.UTF-8");
    const Files none;
    const Files goodOther{{"Other.java", "class Other {\n\tint v() { return 2; }\n}\n"}};
    const Files badOther{
        {"Other.java", "class Other {\n\tString s = 1;\n\tint v() { return 2; }\n}\n"}};
    // Refers to Other, so the folder's other sources must be found through the request's
    // -sourcepath.
    const QString user = QStringLiteral("public class Bad {\n\tint y = new Other().v();\n}\n");
    for (const QString &home : homes) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QFileInfo(home).fileName() + ": " + name));
        };
        row("a type error") << home << c << kError << none << QStringList() << 1 << "\"a\""
                            << "incompatible types";
        row("a clean applet") << home << c << kApplet << none << QStringList() << 0 << ""
                              << "";
        // An empty span: only the count, lines and places of findings are checked.
        row("a syntax error") << home << c << "public class Bad {\n\tint x = ;\n}\n"
                              << none << QStringList() << 1 << ""
                              << "illegal start of expression";
        row("details and a tab") << home << c << "public class Bad {\n\tvoid f() {\tfoo(); }\n}\n"
                                 << none << QStringList() << 1 << "foo"
                                 << "symbol:";
        // A public class whose name differs from the file. javac's cold output must name
        // Wrong.java.
        row("the public class's file") << home << c << "public class Wrong {}\n"
                                       << none << QStringList() << 1 << ""
                                       << "Wrong.java";
        row("another class of the folder")
            << home << c << user << goodOther << QStringList() << 0 << ""
            << "";
        // javac cold reports Other.java:2, yet the check expects nothing. Only Bad.java lines
        // enter `expected`, so findings in other files must be left out.
        row("an error in another file") << home << c << user << badOther << QStringList() << 0 << ""
                                        << "Other.java:2:";
        // No error, but -Xlint:all warnings. They must match javac's warning lines one by one.
        row("warnings") << home << c
                        << "import java.util.*;\npublic class Bad {\n\tList names = new "
                           "ArrayList();\n\tvoid add() { names.add(\"x\"); }\n}\n"
                        << none << QStringList{"-Xlint:all"} << 0 << ""
                        << "[rawtypes]";
        // Each emoji takes two UTF-16 units. The place check in againstJavac counts columns in
        // UTF-16, so the error's place must still land inside "\"a\"".
        row("a surrogate pair before") << home << c
                                       << "public class Bad {\n\tString s = \"😀\"; // 😀😀\n"
                                          "\tint x = \"a\";\n}\n"
                                       << none << QStringList() << 1 << "\"a\""
                                       << "incompatible types";
        // Japanese messages. The head pattern in againstJavac accepts エラー and 警告 for error and
        // warning.
        row("Japanese messages") << home << kJapanese
                                 << "import java.util.*;\npublic class Bad {\n\tList names;\n"
                                    "\tint x = \"a\";\n}\n"
                                 << none << QStringList{"-Xlint:all"} << 1 << "\"a\""
                                 << "[rawtypes] raw型";
    }
    // A JDK without the Applet API, as JDK 26 and later: ours is given as Compile gives it.
    QTest::newRow("no Applet API")
        << "image" << c << kApplet << Files() << QStringList() << 2 << "java.applet.Applet"
        << "java.applet";
    // The same text with appletApiOptions pointing at the built applet-api.jar must check clean on
    // the image.
    QTest::newRow("our Applet API")
        << "image" << c << kApplet << Files()
        << appletApiOptions(QStringLiteral(RUKO_BUILD_DIR "/applet-api.jar")) << 0 << ""
        << "";
}

void TstCompileCheck::againstJavac()
{
    QFETCH(QString, home);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(Files, others);
    QFETCH(QStringList, options);
    QFETCH(int, errors);
    QFETCH(QString, span);
    QFETCH(QString, sign);
    // The image is built lazily on the first row that needs it. Success or failure is kept, so it
    // is built at most once.
    if (home == "image") {
        if (m_image.isEmpty() && m_imageProblem.isEmpty()) {
            const QString image = m_dir.filePath("jdk-without-applets");
            if (test::makeImageWithoutAppletApi(m_home, image, &m_imageProblem))
                m_image = image;
        }
        if (m_image.isEmpty())
            QSKIP(qPrintable(m_imageProblem));
        home = m_image;
    }
    if (!rukoconsole::installedCodeset(locale))
        QSKIP(qPrintable(locale + " is not installed (scripts/install-deps makes it)"));

    // The user's folder: the file as saved, and the folder's other sources.
    static int rows = 0;
    const QString folder = m_dir.filePath(QStringLiteral("row%1").arg(++rows));
    QVERIFY(QDir().mkpath(folder));
    // The saved file is a clean class, while the checked text has the errors. Matching javac's
    // findings therefore shows the service checked the text it was given, not the disk.
    QVERIFY(writeFile(folder + "/Bad.java", "public class Bad {}\n"));
    for (auto it = others.begin(); it != others.end(); ++it)
        QVERIFY(writeFile(folder + "/" + it.key(), it.value()));
    // javac cold on the same text, in a copy of the folder.
    const QString cold = folder + "-cold";
    QVERIFY(QDir().mkpath(cold + "/classes"));
    for (auto it = others.begin(); it != others.end(); ++it)
        QVERIFY(writeFile(cold + "/" + it.key(), it.value()));
    QVERIFY(writeFile(cold + "/Bad.java", text.toUtf8()));
    QProcess javac;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sets the message language. JDK_JAVAC_OPTIONS and CLASSPATH are dropped so the environment
    // adds no options or paths to the cold run.
    environment.insert("LC_ALL", locale);
    environment.remove("JDK_JAVAC_OPTIONS");
    environment.remove("CLASSPATH");
    javac.setProcessEnvironment(environment);
    javac.setWorkingDirectory(cold);
    // javac writes diagnostics to stderr; merging lets one readAll take them all.
    javac.setProcessChannelMode(QProcess::MergedChannels);
    javac.start(toolProgram(home + "/bin", "javac"),
                QStringList{"-encoding", "UTF-8", "-d", "classes", "-classpath", ".", "Bad.java"} +
                    options);
    QVERIFY(javac.waitForFinished(120000));
    const QString printed = QString::fromUtf8(javac.readAll());
    // The sign shows the row really produces the diagnostic its name claims before its findings
    // are compared.
    QVERIFY2(printed.contains(sign), qPrintable(printed));
    QList<QPair<int, QString>> expected; // line, the words after "error: "
    // Matches "Bad.java:N: error: words" and its Japanese form, taking the line and the words.
    // MultilineOption anchors ^ and $ at each line; 警告 may lack the space.
    static const QRegularExpression head(
        QStringLiteral("^Bad\\.java:(\\d+): (?:error: |warning: |エラー: |警告: ?)(.*)$"),
        QRegularExpression::MultilineOption);
    for (auto it = head.globalMatch(printed); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        expected.append({m.captured(1).toInt(), m.captured(2)});
    }

    const FolderState before = stateOf(folder, "Bad.java");
    CompileService::CheckRequest asked = request(home, folder, text);
    // Row options go after the request's own, as the editor adds them.
    asked.options += options;
    const Findings findings = checkNow(service(home, locale), asked);
    QVERIFY(findings);
    QList<QPair<int, QString>> found;
    for (const Finding &f : *findings) {
        // Only the first line is compared with javac's head line.
        found.append({f.line, f.message.section(u'\n', 0, 0)});
        // The further lines of a message are javac's detail lines.
        for (const QString &detail : f.message.split(u'\n').mid(1))
            QVERIFY2(printed.contains(detail + "\n"), qPrintable(detail));
        QVERIFY(f.start <= f.end && f.end <= text.size());
        // The line and the UTF-16 column name javac's place, within the span.
        qsizetype place = 0;
        for (int line = 1; line < f.line; ++line)
            place = text.indexOf(u'\n', place) + 1;
        place += f.column - 1;
        QVERIFY2(f.start <= place && place <= f.end, qPrintable(f.message));
    }
    // Compared in order: the service must keep javac's order and drop no warning.
    QCOMPARE(found, expected);
    const auto errorCount =
        std::count_if(findings->begin(), findings->end(), [](const Finding &f) { return f.error; });
    QCOMPARE(errorCount, errors);
    if (!span.isEmpty()) {
        // Rows with a span all expect at least one error, so find_if finds one.
        const Finding &first = *std::find_if(findings->begin(), findings->end(),
                                             [](const Finding &f) { return f.error; });
        QCOMPARE(text.mid(first.start, first.end - first.start), span);
    }
    QCOMPARE(stateOf(folder, "Bad.java"), before);
}

void TstCompileCheck::newerCheckDropsOlder()
{
    CompileService &service = this->service(m_home, "C.UTF-8");
    const QString folder = m_dir.filePath("newer");
    QVERIFY(QDir().mkpath(folder));
    QList<Findings> answers;
    QList<bool> answered;
    // The slot index is taken before appending, so each callback fills its own entry.
    auto ask = [&](const QString &text) {
        const qsizetype i = answers.size();
        answers.append(std::nullopt);
        answered.append(false);
        service.check(request(m_home, folder, text), [&answers, &answered, i](Findings f) {
            answers[i] = std::move(f);
            answered[i] = true;
        });
    };
    // The first keeps the service busy, so that the second waits there when the third comes.
    ask(slowText());
    ask(kError);
    // Checked without waiting: asking again answers the running check at once with nothing.
    QVERIFY(answered.at(0));
    QVERIFY(!answers.at(0));
    ask("public class Bad {}\n");
    // The second, still waiting behind the first, is dropped the same way once the third arrives.
    QVERIFY(answered.at(1));
    QVERIFY(!answers.at(1));
    QTRY_VERIFY_WITH_TIMEOUT(answered.at(2), 120000);
    QVERIFY(answers.at(2));
    // Only the latest text is checked, and its clean class has no findings.
    QCOMPARE(answers.at(2)->size(), 0);

    // A text over the bound is never sent.
    QString big = QStringLiteral("public class Bad {}\n//");
    // A prefix plus kMaxCheckBytes characters is over the bound. The answer is nothing, given at
    // once without a wait.
    big += QString(CompileService::kMaxCheckBytes, u'x');
    ask(big);
    QVERIFY(answered.at(3));
    QVERIFY(!answers.at(3));
}

void TstCompileCheck::compileNotBehindCheck()
{
    CompileService &service = this->service(m_home, "C.UTF-8");
#ifdef Q_OS_LINUX
    // The checks run at the kernel's lowest priority.
    QVERIFY(service.checkThreadId() > 0);
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat")
                   .arg(service.processId())
                   .arg(service.checkThreadId()));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray fields = stat.readAll();
    // After the command's parentheses: state is field 3, nice field 19.
    const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    QCOMPARE(after.value(19 - 3), QByteArray("19"));
#endif
    const QString folder = m_dir.filePath("busy");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/Prog.java", "public class Prog {}\n"));
    QStringList order;
    Findings findings;
    // The slow check is asked first, so the compile below arrives while it runs.
    service.check(request(m_home, folder, slowText()), [&](Findings f) {
        findings = std::move(f);
        order << "check";
    });
    // The locale the service has: another would start it again.
    QMap<QString, QString> environment;
    // Only the locale variables that are set are copied. LC_ALL is then forced to the value the
    // service was started with.
    for (const QString &name : CompileService::localeVariables()) {
        if (qEnvironmentVariableIsSet(qPrintable(name)))
            environment.insert(name, qEnvironmentVariable(qPrintable(name)));
    }
    environment.insert("LC_ALL", "C.UTF-8");
    // Compiles Prog.java into the same folder, writing Prog.class, which is checked afterwards.
    editorlink::Compile compile{1,
                                toolProgram(m_home + "/bin", "javac"),
                                m_dir.path(),
                                {"-d", folder, folder + "/Prog.java"},
                                environment};
    std::optional<int> status;
    service.compile(compile, [&](const editorlink::Compiled &compiled) {
        status = compiled.status;
        order << "compile";
    });
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 120000);
    // The compile answers first even though it was asked second: it does not wait behind the
    // check.
    QCOMPARE(order, QStringList({"compile", "check"}));
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo::exists(folder + "/Prog.class"));
    QVERIFY(findings);
    QCOMPARE(findings->size(), 1);
    QCOMPARE(findings->first().line, kSlowMethods + 2);
}

void TstCompileCheck::serviceGoneOrStuck_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("killed mid-check") << int(SIGKILL);
    QTest::newRow("stops answering") << int(SIGSTOP);
}

void TstCompileCheck::serviceGoneOrStuck()
{
    QFETCH(int, signal);
    CompileService &service = this->service(m_home, "C.UTF-8");
    const QString folder = m_dir.filePath("gone");
    QVERIFY(QDir().mkpath(folder));
    // Kept to prove that a new process replaces the signalled one.
    const qint64 pid = service.processId();
    QVERIFY(pid > 0);
    // Not a 30 s wait: the same ending, sooner.
    if (signal == SIGSTOP)
        service.setAnswerMillis(3000);
    bool answered = false;
    Findings findings;
    service.check(request(m_home, folder, slowText()), [&](Findings f) {
        answered = true;
        findings = std::move(f);
    });
    ::kill(pid_t(pid), signal);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
    // Killed or stopped, the pending check ends with nothing rather than hanging.
    QVERIFY(!findings);
    // A stuck one is ended and started again at once; a dead one at the next check.
    if (signal == SIGKILL)
        QVERIFY(!checkNow(service, request(m_home, folder, kError)));
    QTRY_VERIFY_WITH_TIMEOUT(service.isReady(), 120000);
    QVERIFY(service.processId() != pid);
    // Restores the default before the last check. The cached service is shared with later tests.
    service.setAnswerMillis(CompileService::kAnswerMillis);
    const Findings later = checkNow(service, request(m_home, folder, kError));
    QVERIFY(later);
    QCOMPARE(later->size(), 1);
    QCOMPARE(later->first().line, 2);
}

// Each finding is a kind, then start, end, line, column and the message's byte length, then the
// message. Every row but the first two breaks one rule and expects nothing back, with the service
// ended.
void TstCompileCheck::answersOffProtocol_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("findings"); // the bytes after the answer's line
    QTest::addColumn<QList<Finding>>("expected");
    QTest::addColumn<bool>("kept"); // the service is kept: else ended

    // The second message is three bytes for こ, one for the newline and three for れ: seven in all,
    // matching its length. Counting bytes lets a message span several lines.
    QTest::newRow("well formed") << QByteArray("2")
                                 << QByteArray("error 3 5 2 4 7\nmessage\n"
                                               "warning 0 0 1 1 7\nこ\nれ\n")
                                 << QList<Finding>{{true, 3, 5, 2, 4, "message"},
                                                   {false, 0, 0, 1, 1, "こ\nれ"}}
                                 << true;
    QTest::newRow("none") << QByteArray("0") << QByteArray() << QList<Finding>() << true;
    const QList<Finding> none;
    QTest::newRow("an unknown kind")
        << QByteArray("1") << QByteArray("note 0 0 1 1 1\nx\n") << none << false;
    QTest::newRow("an end before the start")
        << QByteArray("1") << QByteArray("error 5 3 1 1 1\nx\n") << none << false;
    QTest::newRow("line 0") << QByteArray("1") << QByteArray("error 0 0 0 1 1\nx\n") << none
                            << false;
    // The length says 9, but only "x\n" follows.
    QTest::newRow("a message longer than sent")
        << QByteArray("1") << QByteArray("error 0 0 1 1 9\nx\n") << none << false;
    QTest::newRow("fewer findings than counted")
        << QByteArray("2") << QByteArray("error 0 0 1 1 1\nx\n") << none << false;
    // The trailing "junk" is more than the counted finding.
    QTest::newRow("more bytes than findings")
        << QByteArray("1") << QByteArray("error 0 0 1 1 1\nx\njunk") << none << false;
    QTest::newRow("a count that is no number")
        << QByteArray("x") << QByteArray("error 0 0 1 1 1\nx\n") << none << false;
}

void TstCompileCheck::answersOffProtocol()
{
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, findings);
    QFETCH(QList<Finding>, expected);
    QFETCH(bool, kept);
    // A "JDK" whose java answers the first check with the row's bytes, then waits.
    const QString home = m_dir.filePath("fake-jdk");
    QVERIFY(QDir().mkpath(home + "/bin"));
    // The header's second number is the byte count of everything after its line, so each row
    // declares exactly the bytes it sends.
    QVERIFY(writeFile(home + "/answer", "checked ID " + count + " " +
                                            QByteArray::number(findings.size()) + "\n" + findings));
    const QString java = home + "/bin/java";
    // The fake prints ready and reads one request line. It puts the request's id in place of ID on
    // the first answer line, then sleeps so the process stays alive unless the service ends it.
    QVERIFY(writeFile(java,
                      "#!/bin/sh\necho ready\nread kind id fields\n"
                      "sed \"1s/ID/$id/\" \"$(dirname \"$0\")/../answer\"\nexec sleep 600\n"));
    // The script must be executable for the service to start it as java.
    QVERIFY(QFile::setPermissions(java, QFile::permissions(java) | QFile::ExeOwner));
    // Local rather than cached: a service that ended the fake must not reach other tests.
    CompileService service(m_jar);
    service.want(home, m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(service.isReady(), 30000);
    const Findings found = checkNow(service, request(home, m_dir.path(), kError));
    QCOMPARE(found.has_value(), kept);
    if (kept)
        QCOMPARE(*found, expected);
    // Not ready means the service ended the fake after its off-protocol answer; a well-formed
    // answer keeps it.
    QCOMPARE(service.isReady(), kept);
}

// Nothing here shows a widget, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstCompileCheck)
#include "tst_compile_check.moc"
