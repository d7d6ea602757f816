#include "fakes/compilesupport.h"

using namespace ruko;
using namespace ruko::test;

class TstCompile : public QObject
{
    Q_OBJECT
private slots:
    void scriptAndPage_data();
    void scriptAndPage();
    void toolFolder_data();
    void toolFolder();
    void refusal_data();
    void refusal();
    void startCommand();
    void windowsCommandLine_data();
    void windowsCommandLine();
    void shortage_data();
    void shortage();
    void compileWritesAndStarts();
    void compileKeepsTheLineEnds_data();
    void compileKeepsTheLineEnds();
    void cmpdRules();
    void notJavaIsRefused_data();
    void notJavaIsRefused();
    void writeFailures_data();
    void writeFailures();
    void pageThatCannotBeKeptStopsTheCompile();
    void failedSaveStopsTheCompile();
    void startFailureIsReported();
    void hostileNameStaysOneArgument();
    void bundledViewer();
    void fullWidthSpaceBeforeCompile_data();
    void fullWidthSpaceBeforeCompile();
    void editorPlaceForTheViewer();
};

void TstCompile::scriptAndPage_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("fpath");
    QTest::addColumn<QString>("tools");
    QTest::addColumn<int>("apw");
    QTest::addColumn<int>("aph");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pagePath");
    QTest::addColumn<QString>("page");

    const QString hello =
        QStringLiteral(R"(<applet code="Hello.class" width= 300 height= 200></applet>)");
    QTest::newRow("windows example")
        << true << R"(C:\java\Hello.java)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"C:", R"(cd \java)", R"(path C:\jdk1.2\bin)", "javac Hello.java",
                       R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
        << R"(C:\java\Hello.html)" << hello;
    QTest::newRow("windows root") << true << R"(C:\Hello.java)"
                                  << R"(C:\jdk1.2\bin)" << 300 << 200
                                  << QStringList{"C:", "cd ", R"(path C:\jdk1.2\bin)",
                                                 "javac Hello.java",
                                                 R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
                                  << R"(C:\Hello.html)" << hello;
    QTest::newRow("windows deeper")
        << true << R"(D:\work\applets\Hello.java)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"D:", R"(cd \work\applets)", R"(path C:\jdk1.2\bin)", "javac Hello.java",
                       R"(C:\jdk1.2\bin\appletviewer Hello.html)"}
        << R"(D:\work\applets\Hello.html)" << hello;
    QTest::newRow("windows spaces, width -20")
        << true << R"(C:\My Java\Hello World.java)"
        << R"(C:\Program Files\jdk\bin)" << -20 << 200
        << QStringList{"C:", R"(cd \My Java)", R"(path C:\Program Files\jdk\bin)",
                       "javac Hello World.java",
                       R"("C:\Program Files\jdk\bin\appletviewer" Hello World.html)"}
        << R"(C:\My Java\Hello World.html)"
        << R"(<applet code="Hello World.class" width=-20 height= 200></applet>)";
    QTest::newRow("windows .txt keeps the cuts")
        << true << R"(C:\java\Hello.txt)"
        << R"(C:\jdk1.2\bin)" << 300 << 200
        << QStringList{"C:", R"(cd \java)", R"(path C:\jdk1.2\bin)", "javac Hello.txt",
                       R"(C:\jdk1.2\bin\appletviewer Hellohtml)"}
        << R"(C:\java\Hell.html)"
        << R"(<applet code="Helloclass" width= 300 height= 200></applet>)";
    QTest::newRow("linux example")
        << false << "/home/user/java/Hello.java"
        << "/usr/lib/jvm/java-8/bin" << 300 << 200
        << QStringList{"", "cd /home/user/java", "path /usr/lib/jvm/java-8/bin", "javac Hello.java",
                       "/usr/lib/jvm/java-8/bin/appletviewer Hello.html"}
        << "/home/user/java/Hello.html" << hello;
    QTest::newRow("linux root") << false << "/Hello.java"
                                << "/opt/jdk/bin" << 0 << -1
                                << QStringList{"", "cd ", "path /opt/jdk/bin", "javac Hello.java",
                                               "/opt/jdk/bin/appletviewer Hello.html"}
                                << "/Hello.html"
                                << R"(<applet code="Hello.class" width= 0 height=-1></applet>)";
    QTest::newRow("linux spaces, extremes")
        << false << "/home/u/My Java/Hello World.java"
        << "/opt/my jdk/bin" << -32768 << 32767
        << QStringList{"", "cd /home/u/My Java", "path /opt/my jdk/bin", "javac Hello World.java",
                       "/opt/my jdk/bin/appletviewer Hello World.html"}
        << "/home/u/My Java/Hello World.html"
        << R"(<applet code="Hello World.class" width=-32768 height= 32767></applet>)";
}

void TstCompile::scriptAndPage()
{
    QFETCH(bool, windows);
    QFETCH(QString, fpath);
    QFETCH(QString, tools);
    QFETCH(int, apw);
    QFETCH(int, aph);
    QFETCH(QStringList, lines);
    QFETCH(QString, pagePath);
    QFETCH(QString, page);
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;

    const std::optional<SplitPath> split = splitAtLastSeparator(fpath, style.separator);
    QVERIFY(split);
    QCOMPARE(split->sdir + style.separator + split->sname, fpath);
    QCOMPARE(compileScriptLines(split->sdir, split->sname, tools, tools, style), lines);
    QCOMPARE(viewerLine(tools, split->sname, style), lines.last());
    QCOMPARE(appletPagePath(fpath), pagePath);
    QCOMPARE(appletPageLine(split->sname, qint16(apw), qint16(aph)), page);

    QByteArray bytes;
    QVERIFY(textFileBytes(lines, &bytes));
    QCOMPARE(bytes, crlf(lines));
    QCOMPARE(bytes.count("\r\n"), 5);
}

void TstCompile::toolFolder_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder"); // "-": none
    QTest::newRow("javac.exe") << true << R"(C:\jdk1.2\bin\javac.exe)"
                               << R"(C:\jdk1.2\bin)";
    QTest::newRow("appletviewer.exe") << true << R"(C:\jdk1.2\bin\appletviewer.exe)"
                                      << R"(C:\jdk1.2\bin)";
    QTest::newRow("other name") << true << R"(C:\jdk\bin\jv.exe)"
                                << R"(C:\jdk\bin)";
    QTest::newRow("drive root") << true << R"(C:\javac.exe)"
                                << R"(C:\)";
    QTest::newRow("linux javac") << false << "/usr/lib/jvm/bin/javac"
                                 << "/usr/lib/jvm/bin";
    QTest::newRow("linux longer name") << false << "/opt/jdk/bin/appletviewer-8"
                                       << "/opt/jdk/bin";
    QTest::newRow("linux root") << false << "/javac"
                                << "/";
    QTest::newRow("no separator") << false << "javac"
                                  << "-";
}

void TstCompile::toolFolder()
{
    QFETCH(bool, windows);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    const std::optional<QString> got = folderOfFile(path, windows ? kWindowsPaths : kUnixPaths);
    QCOMPARE(got.value_or(QStringLiteral("-")), folder);
}

void TstCompile::refusal_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("fpath");
    QTest::addColumn<QString>("jdir");
    QTest::addColumn<QString>("vdir");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("named"); // the path the message names; empty: no refusal

    const QString jdk = R"(C:\jdk\bin)", bat = R"(C:\Editor\ruko\jav.bat)";
    QTest::newRow("windows fine") << true << R"(C:\java\Hello.java)" << jdk << jdk << bat << "";
    QTest::newRow("windows upper case")
        << true << R"(C:\java\HELLO.JAVA)" << jdk << jdk << bat << "";
    QTest::newRow("windows .txt") << true << R"(C:\java\Hello.txt)" << jdk << jdk << bat
                                  << R"(C:\java\Hello.txt)";
    QTest::newRow("windows & in file")
        << true << R"(C:\java\a&b.java)" << jdk << jdk << bat << R"(C:\java\a&b.java)";
    QTest::newRow("windows | in folder")
        << true << R"(C:\x|y\Hello.java)" << jdk << jdk << bat << R"(C:\x|y\Hello.java)";
    QTest::newRow("windows % in jdir") << true << R"(C:\java\Hello.java)"
                                       << R"(C:\%x%\bin)" << jdk << bat << R"(C:\%x%\bin)";
    QTest::newRow("windows ^ in vdir")
        << true << R"(C:\java\Hello.java)" << jdk << R"(C:\a^b)" << bat << R"(C:\a^b)";
    QTest::newRow("windows ! in script")
        << true << R"(C:\java\Hello.java)" << jdk << jdk << R"(C:\Hi!\ruko\jav.bat)"
        << R"(C:\Hi!\ruko\jav.bat)";
    QTest::newRow("windows <> in file")
        << true << R"(C:\java\<a>.java)" << jdk << jdk << bat << R"(C:\java\<a>.java)";
    QTest::newRow("linux fine") << false << "/home/u/Hello.java"
                                << "/bin"
                                << "/bin"
                                << "/r/jav.bat"
                                << "";
    QTest::newRow("linux shell characters are only names")
        << false << "/home/u/a&b|c<d>e^f%g!h.java"
        << "/b&n"
        << "/b!n"
        << "/r%/jav.bat"
        << "";
    // A line break would start a line of its own in the script: a command.
    QTest::newRow("linux line break in folder") << false << "/home/u/x\nrm -r ..\n/Hello.java"
                                                << "/bin"
                                                << "/bin"
                                                << "/r/jav.bat"
                                                << "/home/u/x\nrm -r ..\n/Hello.java";
    QTest::newRow("linux CR in file") << false << "/home/u/a\rb.java"
                                      << "/bin"
                                      << "/bin"
                                      << "/r/jav.bat"
                                      << "/home/u/a\rb.java";
    QTest::newRow("linux line break in vdir") << false << "/home/u/Hello.java"
                                              << "/bin"
                                              << "/v\nrm x"
                                              << "/r/jav.bat"
                                              << "/v\nrm x";
    QTest::newRow("linux line break in jdir") << false << "/home/u/Hello.java"
                                              << "/j\nrm x"
                                              << "/bin"
                                              << "/r/jav.bat"
                                              << "/j\nrm x";
    QTest::newRow("linux upper case") << false << "/home/u/Hello.JAVA"
                                      << "/bin"
                                      << "/bin"
                                      << "/r/jav.bat"
                                      << "/home/u/Hello.JAVA";
    QTest::newRow("linux no base name") << false << "/home/u/.java"
                                        << "/bin"
                                        << "/bin"
                                        << "/r/jav.bat"
                                        << "/home/u/.java";
    QTest::newRow("linux no extension") << false << "/home/u/Helloclass"
                                        << "/bin"
                                        << "/bin"
                                        << "/r/jav.bat"
                                        << "/home/u/Helloclass";
}

void TstCompile::refusal()
{
    QFETCH(bool, windows);
    QFETCH(QString, fpath);
    QFETCH(QString, jdir);
    QFETCH(QString, vdir);
    QFETCH(QString, script);
    QFETCH(QString, named);
    const PathStyle style = windows ? kWindowsPaths : kUnixPaths;
    const QString refusal = compileRefusal(fpath, jdir, vdir, script, style);
    QCOMPARE(refusal.isEmpty(), named.isEmpty());
    if (!named.isEmpty())
        QVERIFY2(refusal.endsWith(QLatin1Char('\n') + named), qPrintable(refusal));
    // Run checks what its own script holds.
    const QString run = runRefusal(vdir, script, style);
    QCOMPARE(!run.isEmpty(), named == vdir || named == script);
}

void TstCompile::startCommand()
{
    const ScriptCommand linux =
        scriptCommand("/home/u/.config/ruko/jav.bat", kConsole, "C:\\cmd.exe", kUnixPaths);
    QCOMPARE(linux.program, kConsole);
    QCOMPARE(linux.arguments, QStringList{"/home/u/.config/ruko/jav.bat"});
    const ScriptCommand windows = scriptCommand("C:/Editor/ruko/jav.bat", kConsole,
                                                R"(C:\WINDOWS\system32\cmd.exe)", kWindowsPaths);
    QCOMPARE(windows.program, QStringLiteral(R"(C:\WINDOWS\system32\cmd.exe)"));
    QCOMPARE(scriptCommand("C:/jav.bat", kConsole, QString(), kWindowsPaths).program,
             QStringLiteral("cmd.exe"));

    // The console: beside the program, else in libexec; the first place when neither holds it.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console");
    const QString libexec = prefix.filePath("libexec/rukojava/rukojava-console");
    QVERIFY(QDir().mkpath(prefix.filePath("libexec/rukojava")));
    writeBytes(libexec, "#!/bin/true\n");
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console"); // not executable yet
    QFile(libexec).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(findConsoleProgram(bin), QFileInfo(libexec).absoluteFilePath());
    writeBytes(bin + "/rukojava-console", "#!/bin/true\n");
    QFile(bin + "/rukojava-console").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(findConsoleProgram(bin), bin + "/rukojava-console");
}

void TstCompile::windowsCommandLine_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("commandLine"); // after the interpreter's name
    QTest::addColumn<QString>("vdir");
    QTest::addColumn<QString>("viewer"); // line 5 for Hello.java
    QTest::newRow("plain") << "C:/Editor/ruko/jav.bat"
                           << R"(/s /k ""C:\Editor\ruko\jav.bat"")"
                           << R"(C:\jdk1.2\bin)"
                           << R"(C:\jdk1.2\bin\appletviewer Hello.html)";
    QTest::newRow("spaces") << R"(C:\My Editor\ruko\jav.bat)"
                            << R"(/s /k ""C:\My Editor\ruko\jav.bat"")"
                            << R"(C:\Program Files\Java\jdk\bin)"
                            << R"("C:\Program Files\Java\jdk\bin\appletviewer" Hello.html)";
    // Without /s the interpreter drops the quotes around a path holding ( ) @.
    QTest::newRow("parentheses") << R"(D:\Java (学習)\ruko\jav.bat)"
                                 << R"(/s /k ""D:\Java (学習)\ruko\jav.bat"")"
                                 << R"(C:\Program Files (x86)\jdk\bin)"
                                 << R"("C:\Program Files (x86)\jdk\bin\appletviewer" Hello.html)";
    QTest::newRow("at sign") << R"(D:\@home\ruko\jav.bat)"
                             << R"(/s /k ""D:\@home\ruko\jav.bat"")"
                             << R"(D:\jdk(1)\bin)"
                             << R"(D:\jdk(1)\bin\appletviewer Hello.html)";
    QTest::newRow("root") << "C:/jav.bat"
                          << R"(/s /k ""C:\jav.bat"")"
                          << "C:"
                          << R"(C:\appletviewer Hello.html)";
}

// cmd.exe reads its command line itself: with /s it drops the outermost pair of
// quotes after /k and runs the rest, so the path must arrive quoted once more.
void TstCompile::windowsCommandLine()
{
    QFETCH(QString, script);
    QFETCH(QString, commandLine);
    QFETCH(QString, vdir);
    QFETCH(QString, viewer);
    const ScriptCommand command = scriptCommand(script, kConsole, "cmd.exe", kWindowsPaths);
    QCOMPARE(command.arguments.join(' '), commandLine);
    const QString rest = commandLine.mid(commandLine.indexOf("/k ") + 3);
    QVERIFY(rest.startsWith("\"\"") && rest.endsWith("\"\""));
    QCOMPARE(rest.count('"'), 4);
    QCOMPARE(viewerLine(vdir, "Hello.java", kWindowsPaths), viewer);
    QCOMPARE(compileScriptLines(R"(C:\java)", "Hello.java", vdir, vdir, kWindowsPaths).last(),
             viewer);
}

void TstCompile::shortage_data()
{
    QTest::addColumn<bool>("jset");
    QTest::addColumn<bool>("vset");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("nameGiven");  // in the Save dialog, for a text without a file
    QTest::addColumn<QString>("message"); // empty: the compile goes on
    const QString j = QStringLiteral("javacを設定してください。\r");
    const QString v = QStringLiteral("appletviewerを設定してください。\r");
    const QString f = QStringLiteral("ファイルを保存してください。\r");
    QTest::newRow("nothing") << false << false << false << false << j + v + f;
    QTest::newRow("no javac, file") << false << true << true << false << j;
    QTest::newRow("no viewer, file") << true << false << true << false << v;
    QTest::newRow("no tools, file") << false << false << true << false << j + v;
    QTest::newRow("no viewer, save cancelled") << true << false << false << false << v + f;
    QTest::newRow("tools, save cancelled") << true << true << false << false << f;
    QTest::newRow("no javac, named in the dialog") << false << true << false << true << j;
    QTest::newRow("tools, named in the dialog") << true << true << false << true << "";
}

void TstCompile::shortage()
{
    QFETCH(bool, jset);
    QFETCH(bool, vset);
    QFETCH(bool, hasFile);
    QFETCH(bool, nameGiven);
    QFETCH(QString, message);

    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.st().jset = jset;
    e.st().vset = vset;
    e.st().cmpd = 1; // an earlier compile
    const QString source = dir.filePath("Hello.java");
    if (hasFile)
        e.open(source, "old\r\n");
    e.form->text1().setText(QStringLiteral("new"));
    e.dialogs.fileAnswers = {nameGiven ? std::optional(source) : std::nullopt};
    e.dialogs.shown.clear();

    e.compile();

    // The text is saved first, whatever the flags say.
    QCOMPARE(e.dialogs.shown.size(), hasFile ? 0 : 1);
    QCOMPARE(readBytes(source), QByteArray(hasFile || nameGiven ? "new\r\n" : "<missing>"));
    QCOMPARE(e.st().cmpd, quint8(1));
    if (message.isEmpty()) {
        QVERIFY(e.msg.shown.isEmpty());
        QVERIFY(QFile::exists(e.script()));
        QCOMPARE(e.starter.calls.size(), 1);
        return;
    }
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].text, message);
    QCOMPARE(e.msg.shown[0].title, QStringLiteral("設定不足"));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(e.msg.shown[0].buttons, MsgButtons::Ok);
    QVERIFY(!QFile::exists(e.script()));
    QVERIFY(!QFile::exists(dir.filePath("Hello.html")));
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::compileWritesAndStarts()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.st().aph = 200;
    e.st().apw = 300;
    QVERIFY(QDir().mkpath(dir.filePath("java")));
    const QString source = dir.filePath("java/Hello.java");
    e.open(source);
    QFile::remove(e.script());

    e.compile();
    QVERIFY(e.msg.shown.isEmpty());
    const QString sdir = dir.filePath("java");
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + sdir, "path /opt/jdk/bin", "javac Hello.java",
                                          "/opt/jdk/bin/appletviewer Hello.html"}));
    QCOMPARE(readBytes(dir.filePath("java/Hello.html")),
             QByteArray(R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                        "\r\n"));
    QCOMPARE(e.st().sdir, sdir);
    QCOMPARE(e.st().sname, QStringLiteral("Hello.java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].program, kConsole);
    QCOMPARE(e.starter.calls[0].arguments, QStringList{e.script()});
    QCOMPARE(e.starter.calls[0].folder, sdir);

    // A second compile replaces both files whole.
    e.st().apw = -20;
    e.compile();
    QCOMPARE(readBytes(dir.filePath("java/Hello.html")),
             QByteArray(R"(<applet code="Hello.class" width=-20 height= 200></applet>)"
                        "\r\n"));
    QCOMPARE(readBytes(e.script()).count("\r\n"), 5);

    // Toolbar button 5 and Ctrl+C in the editor run the same compile.
    QVERIFY(e.form->action(QStringLiteral("compa"))->isEnabled());
    QVERIFY(e.form->action(QStringLiteral("jikko"))->isEnabled());
    e.form->Toolbar1_ButtonClick(5);
    QCOMPARE(e.starter.calls.size(), 3);
    e.form->show();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    e.form->text1Box().widget()->setFocus();
    QTest::keyClick(e.form->text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.starter.calls.size(), 4);
}

void TstCompile::compileKeepsTheLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lf") << QByteArray("class Hello {\n}\n");
    QTest::newRow("cr, no final line end") << QByteArray("class Hello {\r}");
    QTest::newRow("crlf, no final line end") << QByteArray("class Hello {\r\n}");
    QTest::newRow("empty") << QByteArray();
}

// Compile saves the document first; an unchanged text goes back as it was read.
void TstCompile::compileKeepsTheLineEnds()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    const QString source = dir.filePath("Hello.java");
    e.open(source, bytes);
    for (int round = 1; round <= 2; ++round) {
        e.compile();
        QCOMPARE(e.starter.calls.size(), round);
        QCOMPARE(readBytes(source), bytes);
    }
}

void TstCompile::cmpdRules()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");

    // Run before any compile: the message and nothing else.
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].text, QStringLiteral("コンパイルしてください"));
    QCOMPARE(e.msg.shown[0].title, QStringLiteral("未コンパイル"));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(e.msg.shown[0].buttons, MsgButtons::Ok);
    QVERIFY(!QFile::exists(e.script()));
    QVERIFY(e.starter.calls.isEmpty());
    e.msg.shown.clear();

    QVERIFY(QDir().mkpath(dir.filePath("first")));
    QVERIFY(QDir().mkpath(dir.filePath("second")));
    e.open(dir.filePath("first/Old.java"));
    e.compile();
    QCOMPARE(e.st().cmpd, quint8(1));
    const QByteArray page = readBytes(dir.filePath("first/Old.html"));

    // Another document, and a compile stopped at its checks: cmpd stays.
    e.open(dir.filePath("second/New.java"));
    e.st().jset = 0;
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.st().cmpd, quint8(1));
    QVERIFY(!QFile::exists(dir.filePath("second/New.html")));
    e.form->action(QStringLiteral("fnew"))->trigger();

    // Run shows the last compiled applet, in the folder of that compile, with today's vdir.
    e.st().vdir = "/opt/other jdk/bin";
    e.starter.calls.clear();
    e.form->Toolbar1_ButtonClick(6);
    QCOMPARE(readBytes(e.script()), crlf({"/opt/other jdk/bin/appletviewer Old.html"}));
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.starter.calls[0].arguments, QStringList{e.script()});
    QCOMPARE(e.starter.calls[0].folder, dir.filePath("first"));
    QCOMPARE(readBytes(dir.filePath("first/Old.html")), page); // run writes no page
    QCOMPARE(e.msg.shown.size(), 1);
    e.st().dirty = kFalse;
}

void TstCompile::notJavaIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Hello.txt") << "Hello.txt";
    QTest::newRow("Helloclass") << "Helloclass";
    QTest::newRow(".java alone") << ".java";
    QTest::newRow("short") << "a";
}

void TstCompile::notJavaIsRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath(name));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    QVERIFY(e.msg.shown[0].text.contains(".java"));
    QVERIFY(e.msg.shown[0].text.endsWith(dir.filePath(name)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(!QFile::exists(e.script()));
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.st().sname.isEmpty());
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::writeFailures_data()
{
    QTest::addColumn<bool>("scriptFails");
    QTest::newRow("script") << true;
    QTest::newRow("page") << false;
}

void TstCompile::writeFailures()
{
    QFETCH(bool, scriptFails);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    QVERIFY(QDir().mkpath(dir.filePath("good")));
    e.open(dir.filePath("good/Good.java"));
    e.compile();
    QCOMPARE(e.st().cmpd, quint8(1));
    e.starter.calls.clear();

    // A folder where the file should go: neither root nor a full disk is needed.
    QVERIFY(QDir().mkpath(dir.filePath("bad")));
    e.open(dir.filePath("bad/Bad.java"));
    const QString blocked = scriptFails ? e.script() : dir.filePath("bad/Bad.html");
    QFile::remove(blocked);
    QVERIFY(QDir().mkpath(blocked));
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    QVERIFY2(e.msg.shown[0].text.contains(blocked), qPrintable(e.msg.shown[0].text));
    QCOMPARE(e.msg.shown[0].text.count('\n'), 2); // what, where and why
    QVERIFY(e.starter.calls.isEmpty());
    // The last good compile still stands.
    QCOMPARE(e.st().sname, QStringLiteral("Good.java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    if (!scriptFails) {
        e.runapplet();
        QCOMPARE(e.starter.calls.size(), 1);
        QCOMPARE(e.starter.calls[0].folder, dir.filePath("good"));
    }
}

void TstCompile::pageThatCannotBeKeptStopsTheCompile()
{
    // The copy cannot be made: no room for it on a full disk, or, without the root
    // that mounting one needs, a page that cannot be read.
    QTemporaryDir dir;
    TinyDisk disk(dir.path());
    const QString folder = disk.mounted() ? disk.path("java") : dir.filePath("java");
    QVERIFY(QDir().mkpath(folder));
    const QString page = folder + "/Hello.html";
    const QByteArray mine = "<!-- mine -->\r\n" + QByteArray(40000, ' ') + "\r\n";
    writeBytes(page, mine);
    if (!disk.mounted())
        QVERIFY(QFile::setPermissions(page, QFileDevice::WriteOwner));
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(folder + "/Hello.java");
    QFile::remove(e.script());

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    const QString named = disk.mounted() ? page + ".bak" : page;
    QVERIFY2(e.msg.shown[0].text.contains('\n' + named + '\n'), qPrintable(e.msg.shown[0].text));
    QCOMPARE(e.msg.shown[0].icon, MsgIcon::Exclamation);
    QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readBytes(page), mine);
    QVERIFY(!QFile::exists(page + ".bak"));
    QVERIFY(!QFile::exists(e.script()));
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.starter.calls.isEmpty());
}

void TstCompile::failedSaveStopsTheCompile()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    QVERIFY(QDir().mkpath(dir.filePath("gone")));
    e.open(dir.filePath("gone/Gone.java"));
    QVERIFY(QDir(dir.filePath("gone")).removeRecursively());

    e.compile();
    QCOMPARE(e.msg.shown.size(), 1); // the save's own message only
    QVERIFY(!QFile::exists(e.script()));
    QCOMPARE(e.st().cmpd, quint8(0));
    QVERIFY(e.starter.calls.isEmpty());
    e.st().dirty = kFalse;
}

void TstCompile::startFailureIsReported()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("Hello.java"));
    e.starter.failure = QStringLiteral("No such file or directory");
    e.compile();
    QCOMPARE(e.starter.calls.size(), 1);
    QCOMPARE(e.msg.shown.size(), 1);
    QVERIFY(e.msg.shown[0].text.contains(kConsole));
    QVERIFY(e.msg.shown[0].text.endsWith(e.starter.failure));
    QCOMPARE(e.st().cmpd, quint8(1)); // the files are written; Run may try again
    e.runapplet();
    QCOMPARE(e.msg.shown.size(), 2);
    QVERIFY(e.msg.shown[1].text.endsWith(e.starter.failure));
}

void TstCompile::hostileNameStaysOneArgument()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    const QString folder = dir.filePath("d&e;$(y) `z`");
    QVERIFY(QDir().mkpath(folder));
    const QString name = QStringLiteral("a&b;$(x) 'q'.java");
    e.open(folder + "/" + name);
    e.st().apw = 300;
    e.st().aph = 200;

    e.compile();
    QVERIFY(e.msg.shown.isEmpty());
    QCOMPARE(e.starter.calls.size(), 1);
    const auto &call = e.starter.calls[0];
    QCOMPARE(call.program, kConsole); // no shell between the editor and the script
    QCOMPARE(call.arguments, QStringList{e.script()});
    QCOMPARE(call.folder, folder);
    // The names reach the script as they are, for the console to hand on as arguments.
    QCOMPARE(readBytes(e.script()), crlf({"", "cd " + folder, "path /opt/jdk/bin", "javac " + name,
                                          "/opt/jdk/bin/appletviewer a&b;$(x) 'q'.html"}));
    QCOMPARE(readBytes(folder + "/a&b;$(x) 'q'.html"),
             QByteArray(R"(<applet code="a&b;$(x) 'q'.class" width= 300 height= 200></applet>)"
                        "\r\n"));
}

void TstCompile::bundledViewer()
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    QCOMPARE(bundledViewerFolder(bin), QString());
    auto makeViewer = [](const QString &folder, bool executable) {
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + "/appletviewer", "#!/bin/sh\n");
        QFile(folder + "/appletviewer")
            .setPermissions(QFile::ReadOwner |
                            (executable ? QFile::ExeOwner : QFile::Permissions()));
    };
    // Installed: share/rukojava/appletviewer under the prefix; only a real program counts.
    const QString installed = prefix.filePath("share/rukojava/appletviewer");
    makeViewer(installed, false);
    QCOMPARE(bundledViewerFolder(bin), QString());
    makeViewer(installed, true);
    QCOMPARE(bundledViewerFolder(bin), QFileInfo(installed).canonicalFilePath());
    // In a build: beside the program, which comes first.
    makeViewer(bin, true);
    QCOMPARE(bundledViewerFolder(bin), QFileInfo(bin).canonicalFilePath());

    // A JDK without a viewer gets the bundled one; a JDK with one keeps its own.
    QTemporaryDir jdk;
    QVERIFY(QDir().mkpath(jdk.filePath("bin")));
    writeBytes(jdk.filePath("bin/javac"), "#!/bin/sh\n");
    QFile(jdk.filePath("bin/javac")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldHome = qgetenv("JAVA_HOME");
    qputenv("JAVA_HOME", QFile::encodeName(jdk.path()));
    JdkLocation found = findJdk(bin);
    QCOMPARE(found.viewerDir, bundledViewerFolder(bin));
    const SettingsValues first = firstStartSettings(found);
    QCOMPARE(first.vset, quint8(1));
    QCOMPARE(first.vdir, bundledViewerFolder(bin));
    makeViewer(jdk.filePath("bin"), true);
    found = findJdk(bin);
    QCOMPARE(found.viewerDir, QFileInfo(jdk.filePath("bin")).canonicalFilePath());
    qputenv("JAVA_HOME", oldHome);

    // A stored viewer folder that holds no viewer any more is kept as the user left it.
    QTemporaryDir dir;
    SettingsValues stored = deliveredSettings();
    stored.vset = 1;
    stored.vdir = dir.filePath("gone");
    writeBytes(dir.filePath("st.dat"), writeSettingsText(stored).toUtf8());
    Window w(dir.path());
    QCOMPARE(w.form->state().vset, quint8(1));
    QCOMPARE(w.form->state().vdir, dir.filePath("gone"));
}

void TstCompile::fullWidthSpaceBeforeCompile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("compiles");
    QTest::newRow("go to it") << int(MsgAnswer::Yes) << false;
    QTest::newRow("compile anyway") << int(MsgAnswer::No) << true;
}

void TstCompile::fullWidthSpaceBeforeCompile()
{
    QFETCH(int, answer);
    QFETCH(bool, compiles);
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("A.java"), "class A {\r\n\tint\u3000a; // 全角\u3000\r\n}\r\n");
    e.form->show();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    e.form->text1Box().widget()->setFocus();
    e.form->text1().setSelStart(0);
    e.msg.answers = {MsgAnswer(answer)};
    // Ctrl+C in the editor, as a user compiles.
    QTest::keyClick(e.form->text1Box().widget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.msg.shown.size(), 1);
    QCOMPARE(e.msg.shown[0].title, QStringLiteral("Java で使えない文字の確認"));
    QVERIFY(e.msg.shown[0].text.contains(QStringLiteral("2 行目")));
    QCOMPARE(e.st().cmpd, quint8(compiles ? 1 : 0));
    QCOMPARE(e.starter.calls.size(), compiles ? 1 : 0);
    if (!compiles) {
        QCOMPARE(e.form->text1().selStart(), qint64(15));
        QCOMPARE(e.form->text1().selText(), QString(QChar(0x3000)));
    }
}

void TstCompile::editorPlaceForTheViewer()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    e.open(dir.filePath("A.java"));
    e.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
    e.form->move(140, 90);
    e.compile();
    QCOMPARE(e.starter.calls.size(), 1);
    const QProcessEnvironment &env = e.starter.calls[0].environment;
    auto rect = [&](const char *name) {
        const QStringList parts = env.value(name).split(',');
        return parts.size() == 4
                   ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                   : QRect();
    };
    const QRect frame = rect("RUKOJAVA_EDITOR_FRAME");
    const QRect text = rect("RUKOJAVA_EDITOR_TEXT");
    const QWidget *text1 = e.form->text1Box().widget();
    // Physical pixels, which at a ratio of 1 are Qt's own.
    QCOMPARE(env.value("RUKOJAVA_EDITOR_SCALE"), QStringLiteral("1"));
    QCOMPARE(frame, e.form->frameGeometry());
    QCOMPARE(frame.topLeft(), QPoint(140, 90));
    QCOMPARE(text, QRect(text1->mapToGlobal(QPoint(0, 0)), text1->size()));
    // The text area lies inside the frame, under the menu bar and the toolbar.
    QVERIFY(frame.contains(text));
    QVERIFY(text.top() >= frame.top() + e.form->menuBar()->height() + e.form->toolbar1()->height());
}

QTEST_MAIN(TstCompile)
#include "tst_compile.moc"
