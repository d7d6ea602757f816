#include "javabuild.h"

#include "core/checkedfile.h"
#include "core/codec.h"
#include "core/consolevariables.h"
#include "core/editorstate.h"
#include "core/numbers.h"
#include "form4.h"
#include "javacoptions.h"
#include "jdkfolder.h"
#include "pagekeeper.h"
#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/programstarter.h"
#include "platform/spareconsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace ruko {

namespace {

const QString kProgramTitle = QStringLiteral("Ruko Java");
const QString kShortageTitle = QStringLiteral("設定不足");
const QString kNoJavac = QStringLiteral("javacを設定してください。");
const QString kNoViewer = QStringLiteral("appletviewerを設定してください。");
const QString kNoFile = QStringLiteral("ファイルを保存してください。");
const QString kNotCompiled = QStringLiteral("コンパイルしてください");
const QString kNotCompiledTitle = QStringLiteral("未コンパイル");
const QString kSizeTitle = QStringLiteral("アプレットサイズの変更");

#ifdef Q_OS_WIN
const QString kJavacFilter = QStringLiteral("javac|javac.exe");
const QString kViewerFilter = QStringLiteral("appletviewer|appletviewer.exe");
#else
const QString kJavacFilter = QStringLiteral("javac|javac");
const QString kViewerFilter = QStringLiteral("appletviewer|appletviewer");
#endif

QString inStyle(const QString &path, PathStyle style)
{
    return style.drive ? QDir::toNativeSeparators(path) : path;
}

// The class a source file declares by its name: Hello for Hello.java.
QString fileClass(const QString &sname)
{
    return baseName(sname).chopped(1);
}

// A source of the folder, read as the editor reads documents.
std::optional<QString> readSource(const QString &path)
{
    QFile file(path);
    QString text;
    TextEncoding encoding;
    if (!file.open(QIODevice::ReadOnly) || !decodeDeviceGuessing(file, &text, &encoding))
        return std::nullopt;
    return text;
}

// What the saved source is: javac compiles the file, so the file decides. One that
// cannot be read is an applet, as every source was. The folder's other sources tell
// an applet or a main that a class inherits. `newerForms` tells whether it needs a
// newer javac.
ProgramKind savedSourceKind(const QString &fpath, const QString &sdir, const QString &sname,
                            int jdkRelease, bool *newerForms)
{
    const std::optional<QString> text = readSource(fpath);
    *newerForms = false;
    if (!text) {
        ProgramKind unread;
        unread.applet = true;
        return unread;
    }
    *newerForms = needsJdkWithSimpleMains(*text, fileClass(sname), jdkRelease);
    return programKindInFolder(*text, fileClass(sname), jdkRelease, [&](const QString &name) {
        return readSource(sdir + QLatin1Char('/') + name + QStringLiteral(".java"));
    });
}

} // namespace

QString compileOnlyMessage(const QString &className)
{
    return className +
           QStringLiteral(" には main メソッドもアプレットもありません。コンパイルだけしました。");
}

JavaBuild::JavaBuild(EditorState &state, CommonDialog &dialog, MsgBox &msg, ProgramStarter &starter,
                     QString scriptPath, std::function<bool()> savedoc)
    : m_state(state), m_dialog(dialog), m_msg(msg), m_starter(starter),
      m_script(std::move(scriptPath)), m_savedoc(std::move(savedoc)),
      m_console(findConsoleProgram(QCoreApplication::applicationDirPath())),
      m_spareTimer(std::make_unique<QTimer>())
{
    setAppletApiProbe(startAppletApiProbe);
    m_spareTimer->setSingleShot(true);
    m_spareTimer->setInterval(kSpareDelayMillis);
    QObject::connect(m_spareTimer.get(), &QTimer::timeout, m_spareTimer.get(),
                     [this] { makeSpareConsole(); });
}

JavaBuild::~JavaBuild()
{
    // The size window outlives the main window; with nothing left to store into,
    // its button only closes it.
    if (m_form4) {
        QObject::disconnect(m_command1);
        Form4 *form = m_form4;
        QObject::connect(form->Command1(), &QPushButton::clicked, form, &QWidget::close);
    }
}

Form4 *JavaBuild::form4() const
{
    return m_form4;
}

void JavaBuild::tell(const QString &text, const QString &title)
{
    m_msg.show(text, MsgButtons::Ok, MsgIcon::Exclamation, title);
}

void JavaBuild::javac_Click()
{
    const QString before = m_state.jdir;
    chooseTool(kJavacFilter, m_state.jdir, m_state.jset);
    askAboutJdk();
    // A spare made for the JDK chosen before would only be found unfit.
    if (m_state.jdir != before)
        endSpareConsole();
}

void JavaBuild::viewer_Click()
{
    const QString before = m_state.vdir;
    chooseTool(kViewerFilter, m_state.vdir, m_state.vset);
    askAboutJdk(); // the probe runs through the viewer's jar
    if (m_state.vdir != before)
        endSpareConsole();
}

void JavaBuild::endSpareConsole()
{
    m_spareTimer->stop();
    if (m_spare)
        m_spare->end(m_starter);
}

void JavaBuild::chooseTool(const QString &filter, QString &dir, quint8 &set)
{
    m_dialog.Filter = filter;
    m_dialog.CancelError = true;
    if (!m_dialog.ShowOpen())
        return;
    m_state.fname = m_dialog.FileName;
    if (m_state.fname.isEmpty())
        return;
    // The folder of the file itself, whatever it is called.
    const std::optional<QString> folder = folderOfFile(inStyle(m_state.fname, m_style), m_style);
    if (!folder)
        return;
    dir = *folder;
    set = 1;
    if (m_settingsHook)
        m_settingsHook();
}

void JavaBuild::fsize_Click()
{
    if (!m_form4) {
        m_form4 = new Form4;
        m_form4->setAttribute(Qt::WA_DeleteOnClose);
        m_command1 = QObject::connect(m_form4->Command1(), &QPushButton::clicked, m_form4,
                                      [this] { dandan(); });
    }
    m_form4->show();
    m_form4->raise();
    m_form4->activateWindow();
    // Setting a box's text leaves the caret in front of it.
    for (auto [box, value] :
         {std::pair{m_form4->Text2(), m_state.aph}, std::pair{m_form4->Text3(), m_state.apw}}) {
        box->setText(numberText(value));
        box->setCursorPosition(0);
    }
    m_form4->Text2()->setFocus();
}

void JavaBuild::dandan()
{
    if (!m_form4)
        return;
    // Both values are read before either is stored: a box out of range stores nothing.
    struct Box
    {
        QLineEdit *edit;
        QString name;
        std::optional<qint64> value;
    };
    Box boxes[] = {{m_form4->Text2(), QStringLiteral("Height"), {}},
                   {m_form4->Text3(), QStringLiteral("Width"), {}}};
    for (Box &box : boxes) {
        // An input method in Japanese mode types full-width digits.
        box.value = roundHalfEven(lenientNumber(asciiNumberForms(box.edit->text())), -32768, 32767);
        if (!box.value) {
            tell(QStringLiteral("%1 には -32768 から 32767 までの数を入力してください。")
                     .arg(box.name),
                 kSizeTitle);
            if (m_form4)
                box.edit->setFocus();
            return;
        }
    }
    m_state.aph = qint16(*boxes[0].value);
    m_state.apw = qint16(*boxes[1].value);
    if (m_settingsHook)
        m_settingsHook();
    m_form4->close();
}

bool JavaBuild::writeText(const QString &path, const QStringList &lines)
{
    if (path == m_script)
        m_scriptLines = lines;
    QByteArray bytes;
    QString reason;
    if (!textFileBytes(lines, &bytes))
        reason = QStringLiteral("システムの文字コードで書けない文字があります。");
    else if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = QStringLiteral("フォルダを作成できません。");
    else if (writeFileChecked(path, bytes, &reason))
        return true;
    tell(QStringLiteral("ファイルを書き込めませんでした。\n%1\n%2")
             .arg(QDir::toNativeSeparators(path), reason),
         kProgramTitle);
    return false;
}

void JavaBuild::compile()
{
    QString message;
    bool shortage = false;
    if (m_state.jset == 0) {
        message += kNoJavac + QLatin1Char('\r');
        shortage = true;
    }
    if (m_state.vset == 0) {
        message += kNoViewer + QLatin1Char('\r');
        shortage = true;
    }
    const bool saved = m_savedoc();
    if (m_state.fhave == 0) {
        message += kNoFile + QLatin1Char('\r');
        shortage = true;
    }
    if (shortage) {
        tell(message, kShortageTitle);
        return;
    }
    // A failed save has said so; compiling the old file would hide it.
    if (!saved)
        return;

    // A bare name from the command line is still a file in some folder.
    const QString fpath = inStyle(QFileInfo(m_state.fpath).absoluteFilePath(), m_style);
    const QString &script = m_script;
    const QString refusal =
        compileRefusal(fpath, m_state.jdir, m_state.vdir, inStyle(script, m_style), m_style);
    if (!refusal.isEmpty()) {
        tell(refusal, kProgramTitle);
        return;
    }
    const SplitPath split = *splitAtLastSeparator(fpath, m_style.separator);
    const QString home = jdkHome(m_state.jdir);
    const int release = jdkRelease(home);
    bool newerForms = false;
    const ProgramKind kind = savedSourceKind(fpath, QFileInfo(m_state.fpath).absolutePath(),
                                             split.sname, release, &newerForms);
    // JDK 8's javac reads no JDK_JAVAC_OPTIONS: the source's encoding goes on its line.
    const QString javacEncoding =
        readsJavacOptions(release) ? QString() : javaCharsetName(documentEncoding());
    const QString java = javaLauncher(home, m_state.jdir, m_style);
    if (const QString refused = jdkPathRefusal(m_state.jdir, java, m_style); !refused.isEmpty()) {
        tell(refused, kProgramTitle);
        return;
    }
    Run run;
    run.newerForms = newerForms;
    if (kind.program) {
        // The JDK's folder is where javac's links lead, which the checks above did not see.
        if (const QString refused = runRefusal(java, inStyle(script, m_style), m_style);
            !refused.isEmpty()) {
            tell(refused, kProgramTitle);
            return;
        }
        // A program has no page: nothing beside the source is written or kept.
        if (!writeText(script, programScriptLines(split.sdir, split.sname, m_state.jdir, java, kind,
                                                  m_style, javacEncoding)))
            return;
        run.programLineNumber = programLineNumber(kind);
    } else if (kind.applet) {
        if (!writeAppletFiles(script, fpath, split, javacEncoding))
            return;
        run.applet = true;
    } else {
        // Neither a program nor an applet (a class that others use): compiled, and
        // nothing is started after it.
        if (!writeText(script, compileOnlyScriptLines(split.sdir, split.sname, m_state.jdir,
                                                      m_style, javacEncoding)))
            return;
        run.compileOnly = fileClass(split.sname);
    }
    m_state.sdir = split.sdir;
    m_state.sname = split.sname;
    m_state.cmpd = 1;
    m_compiled = kind;
    m_compiledJava = java;
    m_compiledOnly = run.compileOnly;
    m_compiledScript = m_scriptLines.join(QLatin1Char('\n'));
    startScript(rootedFolder(split.sdir, m_style), run);
}

bool JavaBuild::writeAppletFiles(const QString &script, const QString &fpath,
                                 const SplitPath &split, const QString &javacEncoding)
{
    const QString page = appletPagePath(fpath);
    const QStringList pageLines = compilePageLines(page, split.sname, m_state.apw, m_state.aph);
    // A page the user wrote there is kept before anything is written. (A line that
    // cannot be encoded is no page to write: writing it says so.)
    QByteArray pageBytes;
    const KeptPage kept = textFileBytes(pageLines, &pageBytes)
                              ? keepReplacedPage(page, pageBytes, split.sname)
                              : KeptPage();
    if (!kept.ok) {
        tell(QStringLiteral("元のページの控えを作れなかったため、コンパイルを中止しました。\n") +
                 kept.error,
             kProgramTitle);
        return false;
    }
    if (!writeText(script, compileScriptLines(split.sdir, split.sname, m_state.jdir, m_state.vdir,
                                              m_style, javacEncoding)) ||
        !writeText(page, pageLines))
        return false;
    if (!kept.copy.isEmpty())
        m_msg.show(QStringLiteral("ページを書き換えました。元のページは %1 にあります。")
                       .arg(QDir::toNativeSeparators(kept.copy)),
                   MsgButtons::Ok, MsgIcon::Information, kProgramTitle);
    return true;
}

void JavaBuild::runapplet()
{
    if (m_state.cmpd != 1) {
        tell(kNotCompiled, kNotCompiledTitle);
        return;
    }
    // The last compile only compiled: there is nothing to start.
    if (!m_compiledOnly.isEmpty()) {
        m_msg.show(compileOnlyMessage(m_compiledOnly), MsgButtons::Ok, MsgIcon::Information,
                   kProgramTitle);
        return;
    }
    const QString &script = m_script;
    // A program runs on the compiling JDK's java, an applet in the viewer.
    const QString &toolDir = m_compiled.program ? m_compiledJava : m_state.vdir;
    const QString refusal = runRefusal(toolDir, inStyle(script, m_style), m_style);
    if (!refusal.isEmpty()) {
        tell(refusal, kProgramTitle);
        return;
    }
    const QString line = m_compiled.program ? programCommand(toolDir, m_compiled, m_style)
                                            : viewerLine(toolDir, m_state.sname, m_style);
    if (!writeText(script, {line}))
        return;
    Run run;
    run.applet = !m_compiled.program;
    run.programLineNumber = m_compiled.program && programLineNumber(m_compiled) > 0 ? 1 : 0;
    // The page and the classes are named without their folder: start where the last
    // compile wrote them.
    startScript(rootedFolder(m_state.sdir, m_style), run);
}

void JavaBuild::setAppletApiProbe(AppletApiProbe probe, int timeoutMillis)
{
    m_apiCheck = std::make_unique<AppletApiCheck>(std::move(probe), timeoutMillis);
    QObject::connect(m_apiCheck.get(), &AppletApiCheck::probeEnded, m_apiCheck.get(), [this] {
        startIfAnswered();
        if (m_apiKnownHook)
            m_apiKnownHook();
    });
}

void JavaBuild::askAboutJdk()
{
    const JdkTools jdk = jdkTools(m_state.jdir, m_state.vdir);
    if (!jdk.viewerJar.isEmpty())
        m_apiCheck->ask(jdk.home, jdk.viewerJar);
}

QString JavaBuild::ourAppletApiJar(const JdkTools &jdk) const
{
    const bool ours = !jdk.viewerJar.isEmpty() && m_apiCheck->known(jdk.home) == AppletApi::Absent;
    return ours ? jdk.appletApiJar : QString();
}

QStringList JavaBuild::checkOptions(const QString &folder) const
{
    const JdkTools jdk = jdkTools(m_state.jdir, m_state.vdir);
    // As the console's javac gets them: the editor's environment is the console's.
    return checkJavacOptions(
        qEnvironmentVariable("JDK_JAVAC_OPTIONS"), QDir::toNativeSeparators(ourAppletApiJar(jdk)),
        javaCharsetName(documentEncoding()), readsJavacOptions(jdkRelease(jdk.home)), folder,
        qEnvironmentVariable("CLASSPATH"));
}

TextEncoding JavaBuild::documentEncoding() const
{
    return m_documentEncoding ? m_documentEncoding() : TextEncoding::System;
}

void JavaBuild::startScript(const QString &folder, const Run &run)
{
    Start start{scriptCommand(inStyle(m_script, m_style), m_console,
                              qEnvironmentVariable("COMSPEC"), m_style),
                folder,
                m_state.jdir,
                m_state.vdir,
                documentEncoding(),
                run};
    // Starting java here to ask would freeze the editor: an applet's start waits for
    // the answer instead, and only the newest start waits. Programs need no Applet API.
    const JdkTools jdk = jdkTools(start.jdir, start.vdir);
    if (run.applet && !jdk.viewerJar.isEmpty() &&
        m_apiCheck->known(jdk.home) == AppletApi::Unknown) {
        m_waiting = std::move(start);
        m_apiCheck->ask(jdk.home, jdk.viewerJar);
        startIfAnswered();
        return;
    }
    m_waiting.reset();
    launch(start);
}

void JavaBuild::startIfAnswered()
{
    if (!m_waiting)
        return;
    const JdkTools jdk = jdkTools(m_waiting->jdir, m_waiting->vdir);
    // An answer, or a probe that ended without one: either way the start goes on.
    if (!jdk.viewerJar.isEmpty() && m_apiCheck->known(jdk.home) == AppletApi::Unknown &&
        m_apiCheck->asking(jdk.home))
        return;
    const Start start = std::move(*m_waiting);
    m_waiting.reset();
    launch(start);
}

void JavaBuild::launch(const Start &start)
{
    QProcessEnvironment environment;
    if (m_environmentHook)
        m_environmentHook(environment);
    // The chosen JDK runs the applet too, with our Applet API where it has none.
    const JdkTools jdk = jdkTools(start.jdir, start.vdir);
    addJdkVariables(environment, jdk.home, ourAppletApiJar(jdk), javaCharsetName(start.encoding));
    environment.insert(QString::fromLatin1(kPageEncodingVariable),
                       javaCharsetName(TextEncoding::System));
    if (start.run.programLineNumber > 0)
        environment.insert(QString::fromLatin1(consolevariables::kProgramLine),
                           QString::number(start.run.programLineNumber));
    if (!start.run.compileOnly.isEmpty())
        environment.insert(QString::fromLatin1(consolevariables::kCompileOnly),
                           start.run.compileOnly);
    if (start.run.newerForms)
        environment.insert(QString::fromLatin1(consolevariables::kNeedsNewerJdk),
                           QStringLiteral("1"));
    QString error;
    qint64 processId = 0;
    m_spareTimer->stop();
    // The spare is handed the start when it fits; otherwise it is ended, and the
    // console starts cold, as it always did.
    const bool spare =
        m_spare && m_spare->take(m_starter, start.command.program, start.command.arguments,
                                 start.folder, environment, &processId);
    if (!spare && !m_starter.start(start.command.program, start.command.arguments, start.folder,
                                   environment, &error, &processId)) {
        tell(QStringLiteral("プログラムを起動できませんでした。\n%1\n%2")
                 .arg(QDir::toNativeSeparators(start.command.program), error),
             kProgramTitle);
        return;
    }
    if (m_startedHook)
        m_startedHook(processId);
    m_lastStart = LastStart{start.command.program, start.folder, environment};
    if (m_spare)
        m_spareTimer->start();
}

void JavaBuild::makeSpareConsole()
{
    m_spareTimer->stop();
    // Only our console takes a start over the link.
    if (!m_spare || !m_lastStart || m_lastStart->program != m_console || m_console.isEmpty())
        return;
    m_spare->make(m_starter, m_lastStart->program, m_lastStart->folder, m_lastStart->environment,
                  m_compiledScript);
}

} // namespace ruko
