/*
 * Tests how compile writes the HTML page beside a Java source without losing a page that compile
 * did not write. keepReplacedPage decides whether the page that is there must be copied aside
 * before it is replaced, picks the first free name among .bak, .bak2 and so on, and reuses a copy
 * that already holds the same bytes. compilePageLines carries the param lines of a page that
 * compile wrote into the new page at the new size. The Editor tests run compile itself and check
 * the page, the copies, the message shown and the starts recorded.
 */
#include "fakes/compilesupport.h"

using namespace ruko;
using namespace ruko::test;

class TstCompilePage : public QObject
{
    Q_OBJECT
private slots:
    void keepReplacedPage_data();
    void keepReplacedPage();
    void compileKeepsTheUsersPage();
    void pageKeepsParams_data();
    void pageKeepsParams();
    void compileKeepsParams();
};

void TstCompilePage::keepReplacedPage_data()
{
    // Files beside the page: "name=bytes", "name/" a folder, "name@target" a link.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("copy"); // where the page that was there is kept; empty: nowhere
    // The page compile writes for Hello at 300 x 200, with its "Hello.html=" prefix as a row of
    // files.
    const QString ours = "Hello.html=<applet code=\"Hello.class\" width= 300 height= 200>"
                         "</applet>\r\n";
    const QString mine = "Hello.html=<!-- mine -->\r\n<applet code=Hello.class width=400>";
    const QString bak = "Hello.html.bak";
    QTest::newRow("no page") << QStringList{} << "";
    QTest::newRow("the page compile wrote") << QStringList{ours} << "";
    // The same form at another size, even a negative one, is still compile's page, so no copy is
    // made.
    QTest::newRow("compile's page at another size")
        << QStringList{"Hello.html=<applet code=\"Hello.class\" width=-20 height= 32767>"
                       "</applet>\r\n"}
        << "";
    QTest::newRow("compile's page of another class")
        << QStringList{"Hello.html=<applet code=\"Other.class\" width= 300 height= 200>"
                       "</applet>\r\n"}
        << bak;
    // "0300" is not how compile writes the number, so the page counts as the user's.
    QTest::newRow("compile's form, written otherwise")
        << QStringList{"Hello.html=<applet code=\"Hello.class\" width= 0300 height= 200>"
                       "</applet>\r\n"}
        << bak;
    QTest::newRow("the user's page") << QStringList{mine} << bak;
    // An empty page is still copied before it is replaced.
    QTest::newRow("an empty page") << QStringList{"Hello.html="} << bak;
    // Without its CRLF, the page is no longer exactly compile's form.
    QTest::newRow("ours without its line end") << QStringList{ours.chopped(2)} << bak;
    // mine.mid(11) is the page's bytes alone, after the 11 characters of "Hello.html=".
    QTest::newRow(".bak taken") << QStringList{mine, bak + "=older"} << bak + "2";
    // .bak2 differs by one added x, so .bak3 is the next free name.
    QTest::newRow(".bak, .bak2 taken")
        << QStringList{mine, bak + "=older", bak + "2=" + mine.mid(11) + "x"} << bak + "3";
    // .bak already holds the same bytes, so it is reused and no new file is made.
    QTest::newRow(".bak holds it already") << QStringList{mine, bak + "=" + mine.mid(11)} << bak;
    QTest::newRow(".bak2 holds it already")
        << QStringList{mine, bak + "=older", bak + "2=" + mine.mid(11)} << bak + "2";
    // The free .bak2 is taken before the matching .bak3 is ever found.
    QTest::newRow("the first free name comes first")
        << QStringList{mine, bak + "=older", bak + "3=" + mine.mid(11)} << bak + "2";
    // A folder, or a link that points nowhere, makes its name taken.
    QTest::newRow(".bak a folder") << QStringList{mine, bak + "/"} << bak + "2";
    QTest::newRow(".bak a link to nowhere") << QStringList{mine, bak + "@gone/x"} << bak + "2";
    // A link is never a copy, even to the same bytes: the page is replaced through it.
    QTest::newRow(".bak a link to the page") << QStringList{mine, bak + "@Hello.html"} << bak + "2";
    // A link to a file with the same bytes is still not reused.
    QTest::newRow(".bak a link to a copy")
        << QStringList{mine, "copy=" + mine.mid(11), bak + "@copy"} << bak + "2";
    // The page is itself a link to .bak, so .bak cannot hold the copy.
    QTest::newRow("the page a link to .bak")
        << QStringList{bak + "=" + mine.mid(11), "Hello.html@" + bak} << bak + "2";
    // chopped(11) drops "</applet>\r\n"; with params between, the page still counts as compile's.
    QTest::newRow("params added to compile's page")
        << QStringList{ours.chopped(11) + "\r\n<param name=a value=1>\r\n</applet>\r\n"} << "";
    // A folder in the page's place is not copied.
    QTest::newRow("a folder where the page goes") << QStringList{"Hello.html/"} << "";
}

void TstCompilePage::keepReplacedPage()
{
    QFETCH(QStringList, files);
    QFETCH(QString, copy);
    QTemporaryDir dir;
    QHash<QString, QByteArray> before;
    for (const QString &file : files) {
        // The file's name is the text before the first '=', '/' or '@'.
        const QString path = dir.filePath(file.section(QRegularExpression("[=/@]"), 0, 0));
        if (file.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
        } else if (!file.contains('=')) {
            // "name@target" makes a symbolic link at name pointing to target, which need not
            // exist.
            QVERIFY(QFile::link(dir.filePath(file.section('@', 1)), path));
        } else {
            before[path] = file.section('=', 1).toUtf8();
            writeBytes(path, before[path]);
        }
    }
    const QStringList entries =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString page = dir.filePath("Hello.html");
    const QByteArray ours = R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                            "\r\n";
    const QByteArray pageBefore = readBytes(page);

    // The source's name tells keepReplacedPage which class a page of compile's form must name.
    const KeptPage kept = ruko::keepReplacedPage(page, ours, QStringLiteral("Hello.java"));
    QVERIFY2(kept.ok, qPrintable(kept.error));
    QCOMPARE(kept.copy, copy.isEmpty() ? QString() : dir.filePath(copy));
    // No earlier file changes; a new copy is the only new file, and holds the old page.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(readBytes(it.key()), it.value());
    QStringList now =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    // A reused copy is already among the entries; only a new copy is removed before the lists are
    // compared.
    if (!copy.isEmpty() && !entries.contains(copy)) {
        QVERIFY(now.removeOne(copy));
        QCOMPARE(readBytes(kept.copy), pageBefore);
    }
    QCOMPARE(now, entries);
    // Nothing was written through the link that points nowhere.
    QVERIFY(!QFile::exists(dir.filePath("gone")));
}

// A page of the user's own beside the source: kept, and the user told where.
void TstCompilePage::compileKeepsTheUsersPage()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // Opening Hello.java makes compile write Hello.html beside it.
    e.open(dir.filePath("Hello.java"));
    const QString page = dir.filePath("Hello.html");
    const QByteArray mine = "<!-- mine -->\r\n<applet code=Hello.class width=400 height=300>\r\n"
                            "<param name=msg value=\"hi\"></applet>\r\n";
    writeBytes(page, mine);
    const QByteArray ours = R"(<applet code="Hello.class" width= 300 height= 200></applet>)"
                            "\r\n";

    e.compile();
    // The user's page was moved aside as .bak, and compile's page took its place.
    QCOMPARE(readBytes(page + ".bak"), mine);
    QCOMPARE(readBytes(page), ours);
    QCOMPARE(e.msg.shown.size(), 1);
    const ScriptedMsgBox::Shown told = e.msg.shown[0];
    QVERIFY2(told.text.contains(page + ".bak"), qPrintable(told.text));
    QVERIFY(!told.text.contains('\n') && !told.text.contains('\r'));
    QCOMPARE(told.buttons, MsgButtons::Ok);
    QCOMPARE(told.title, QStringLiteral("Ruko Java"));
    QCOMPARE(e.st().cmpd, quint8(1));
    QCOMPARE(e.starter.calls.size(), 1);

    // The page compile wrote is replaced silently.
    e.st().apw = 400;
    e.compile();
    QCOMPARE(e.msg.shown.size(), 1);
    QVERIFY(!QFile::exists(page + ".bak2"));
    QCOMPARE(readBytes(page + ".bak"), mine);

    // Another page of the user's goes beside the first copy, never over it.
    writeBytes(page, "<!-- second -->\r\n");
    e.compile();
    QCOMPARE(e.msg.shown.size(), 2);
    QVERIFY(e.msg.shown[1].text.contains(page + ".bak2"));
    QCOMPARE(readBytes(page + ".bak2"), QByteArray("<!-- second -->\r\n"));
    QCOMPARE(readBytes(page + ".bak"), mine);

    // The first page back again: its copy is there already, and the user is told.
    writeBytes(page, mine);
    // The same bytes as .bak: no .bak3 is made, but the user is still told, with .bak named.
    e.compile();
    QCOMPARE(e.msg.shown.size(), 3);
    QVERIFY(e.msg.shown[2].text.contains(page + ".bak"));
    QVERIFY(!QFile::exists(page + ".bak3"));
    // Four compiles, four starts: keeping a page never stops the start.
    QCOMPARE(e.starter.calls.size(), 4);
}

void TstCompilePage::pageKeepsParams_data()
{
    // The page beside the source before a compile at 400 x 300 ("-": no file), the
    // lines compile writes, and whether the page before is kept as .bak.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("bak");
    // The tag compile writes at 300 x 200; each row expects it rewritten at 400 x 300.
    const QByteArray tag = R"(<applet code="Hello.class" width= 300 height= 200>)";
    const QString newTag = R"(<applet code="Hello.class" width= 400 height= 300>)";
    const QString ours = newTag + "</applet>";
    QTest::newRow("no page") << QByteArray("-") << QStringList{ours} << false;
    QTest::newRow("compile's line") << tag + "</applet>\r\n" << QStringList{ours} << false;
    // Each param goes on a line of its own, between the new tag and "</applet>".
    QTest::newRow("one param, one a line")
        << tag + "\r\n<param name=\"a\" value=\"1\">\r\n</applet>\r\n"
        << QStringList{newTag, R"(<param name="a" value="1">)", "</applet>"} << false;
    // Case and quotes stay as written, and a '>' inside quotes does not end the param.
    QTest::newRow("on one line, in their order, as written")
        << tag +
               "<PARAM NAME=b VALUE='x>y'> <param name=\"a\" value=\"\xe5\x80\xa4\"/></APPLET>\r\n"
        << QStringList{newTag, "<PARAM NAME=b VALUE='x>y'>",
                       QString::fromUtf8("<param name=\"a\" value=\"\xe5\x80\xa4\"/>"), "</applet>"}
        << false;
    // LF line ends are accepted, a leading tab is dropped, and a missing "</applet>" is added.
    QTest::newRow("not closed, LF lines")
        << tag + "\n<param name=a value=1>\n\t<param name=b value=it's>\r\n"
        << QStringList{newTag, "<param name=a value=1>", "<param name=b value=it's>", "</applet>"}
        << false;
    // A close on a line of its own with no params gives the one-line page.
    QTest::newRow("closed on a line of its own, no params") << tag + "\r\n</applet>\r\n"
                                                            << QStringList{ours} << false;
    // Sizes of any value in the tag still count as compile's form.
    QTest::newRow("negative size")
        << QByteArray(R"(<applet code="Hello.class" width=-20 height= 0>)") + "<param name=a>\r\n"
        << QStringList{newTag, "<param name=a>", "</applet>"} << false;
    // Any row that gives only the one-line page expects the old page kept as .bak.
    QTest::newRow("another class")
        << QByteArray(R"(<applet code="Other.class" width= 300 height= 200>)") +
               "<param name=a>\r\n"
        << QStringList{ours} << true;
    // The tag without quotes or spaces is not compile's form.
    QTest::newRow("a tag of another form")
        << QByteArray(R"(<applet code=Hello.class width=300 height=200>)") + "<param name=a>\r\n"
        << QStringList{ours} << true;
    // Text that is not a param makes the page the user's.
    QTest::newRow("text between") << tag + "\r\n<param name=a>\r\nhello\r\n</applet>\r\n"
                                  << QStringList{ours} << true;
    QTest::newRow("text after the close") << tag + "<param name=a></applet>\r\n<p>\r\n"
                                          << QStringList{ours} << true;
    // A quote left open means the param has no end.
    QTest::newRow("a param never ends") << tag + "<param name=\"a>\r\n"
                                        << QStringList{ours} << true;
    // "<params" is a different tag, not a param.
    QTest::newRow("<params is no param") << tag + "<params name=a>\r\n"
                                         << QStringList{ours} << true;
    // The last line must end with a line end.
    QTest::newRow("no line end at the end")
        << tag + "<param name=a></applet>" << QStringList{ours} << true;
    QTest::newRow("not the system's code page") << tag + "<param value=\"\x82\xa0\">\r\n"
                                                << QStringList{ours} << true;
}

void TstCompilePage::pageKeepsParams()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, after);
    QFETCH(bool, bak);
    QTemporaryDir dir;
    const QString page = dir.filePath("Hello.html");
    // "-" in the row means no file is written.
    if (before != "-")
        writeBytes(page, before);
    QCOMPARE(compilePageLines(page, QStringLiteral("Hello.java"), 400, 300), after);
    QByteArray bytes;
    // The lines, turned to bytes, give keepReplacedPage the page compile would write.
    QVERIFY(textFileBytes(after, &bytes));
    const KeptPage kept = ruko::keepReplacedPage(page, bytes, QStringLiteral("Hello.java"));
    QVERIFY(kept.ok);
    // A .bak is expected exactly in the rows where the params could not be carried over.
    QCOMPARE(kept.copy, bak ? page + ".bak" : QString());
}

// Compile keeps the params the user added, at the new size, and makes no copy.
void TstCompilePage::compileKeepsParams()
{
    QTemporaryDir dir;
    Editor e(dir.filePath("ruko"));
    e.setTools("/opt/jdk/bin");
    // apw and aph set the new size, 400 x 300, which the expected tag carries.
    e.st().apw = 400;
    e.st().aph = 300;
    e.open(dir.filePath("Hello.java"));
    const QString page = dir.filePath("Hello.html");
    writeBytes(page, "<applet code=\"Hello.class\" width= 300 height= 200>\r\n"
                     "<param name=\"a\" value=\"1\">\r\n</applet>\r\n");
    const QByteArray expected = "<applet code=\"Hello.class\" width= 400 height= 300>\r\n"
                                "<param name=\"a\" value=\"1\">\r\n</applet>\r\n";
    // The page holds params, so compile rewrites it at the new size and keeps the param line.
    e.compile();
    QVERIFY2(e.msg.shown.isEmpty(), qPrintable(e.msg.shown.value(0).text));
    QCOMPARE(readBytes(page), expected);
    QVERIFY(!QFile::exists(page + ".bak"));
    QCOMPARE(e.starter.calls.size(), 1);
    // A second compile leaves the same bytes and shows no message.
    e.compile();
    QCOMPARE(readBytes(page), expected);
    QVERIFY(e.msg.shown.isEmpty());
}

QTEST_MAIN(TstCompilePage)
#include "tst_compile_page.moc"
