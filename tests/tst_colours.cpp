// Java colours: the line lexer against javac's own scanner, the colours' contrast on
// any background, and the real text box colouring only what is on screen.
#include "compile/jdkfolder.h"
#include "core/javalexer.h"
#include "platform/linenumberarea.h"
#include "platform/qttextbox.h"
#include "platform/syntaxpalette.h"
#include "settings/settingsstore.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace ruko;
using javalex::Kind;
using javalex::LineState;

Q_DECLARE_METATYPE(LineState)

namespace {

char letterOf(Kind k)
{
    return "PKLCNA"[int(k)];
}

// One letter a character, as the javac helper prints them.
QByteArray lettersOf(QStringView text)
{
    QByteArray out;
    for (Kind k : javalex::classesOf(text))
        out += letterOf(k);
    return out;
}

// The JDK's java as the program finds the JDK: JAVA_HOME, else javac on the path.
QString jdkJava()
{
    const QString home = jdkHome(findJdk().javacDir);
    return home.isEmpty() ? QString() : toolProgram(home + QStringLiteral("/bin"), "java");
}

QString sourceDir()
{
    return QDir::cleanPath(QStringLiteral(RUKO_TEST_DATA "/../.."));
}

QByteArray runJavacHelper(const QStringList &args)
{
    QProcess run;
    run.setWorkingDirectory(QDir::tempPath());
    QStringList all;
    for (const char *pkg : {"parser", "util", "file"})
        all << QStringLiteral("--add-exports")
            << QStringLiteral("jdk.compiler/com.sun.tools.javac.%1=ALL-UNNAMED")
                   .arg(QLatin1String(pkg));
    all << sourceDir() + QStringLiteral("/tests/javalex/JavacClasses.java") << args;
    run.start(jdkJava(), all);
    if (!run.waitForFinished(300000) || run.exitCode() != 0) {
        qWarning() << run.readAllStandardError();
        return {};
    }
    return run.readAllStandardOutput();
}

// Every literal form and comment, and every word javac reserves in three places.
QString generatedSource(const QStringList &keywords)
{
    QStringList lines;
    for (const QString &k : keywords)
        lines << QStringLiteral("%1 x%1 %1_ %1$ (%1) @%1 a.%1;").arg(k);
    const QStringList numbers = {
        u"0"_qs,     u"7"_qs,           u"123"_qs,     u"1_000_000"_qs,   u"017"_qs,  u"0x0"_qs,
        u"0XfF"_qs,  u"0x7fff_ffff"_qs, u"0b0"_qs,     u"0B1_01"_qs,      u"1L"_qs,   u"0x1l"_qs,
        u"0b11L"_qs, u"1.5"_qs,         u"1."_qs,      u".5"_qs,          u"1e10"_qs, u"1E+10"_qs,
        u"1e-10"_qs, u"1.5e3f"_qs,      u"2F"_qs,      u"3d"_qs,          u"4.D"_qs,  u".0e0"_qs,
        u"0x1p3"_qs, u"0x1.8P-2"_qs,    u"0x.8p0d"_qs, u"1_0.0_1e1_0"_qs, u"0f"_qs,   u"00"_qs,
    };
    for (const QString &n : numbers)
        lines << QStringLiteral("x=%1;y=-%1+%1*%1;a[%1]=%1 ;").arg(n);
    const QStringList literals = {
        uR"('a')"_qs,       uR"('\n')"_qs,         uR"('\'')"_qs,     uR"('"')"_qs,
        uR"('\\')"_qs,      uR"('\u0041')"_qs,     uR"('\101')"_qs,   uR"('\t')"_qs,
        uR"('あ')"_qs,      uR"("")"_qs,           uR"("a")"_qs,      uR"("\"")"_qs,
        uR"("'")"_qs,       uR"("\\")"_qs,         uR"("\\\"")"_qs,   uR"("// x")"_qs,
        uR"("/* x */")"_qs, uR"("\s\b\f\r\0")"_qs, uR"("日本語")"_qs,
    };
    for (const QString &l : literals)
        lines << QStringLiteral("s = %1; t = %1+%1;%1.f(%1);").arg(l);
    const QStringList comments = {
        u"// line"_qs,   u"//"_qs,           u"/**/"_qs,     u"/***/"_qs,
        u"/* a */"_qs,   u"/** doc */"_qs,   u"/* // */"_qs, u"/* \"x\" */"_qs,
        u"/* 'x' */"_qs, u"/*/ still */"_qs, u"/* ** */"_qs, u"// /* x"_qs,
    };
    for (const QString &c : comments)
        lines << QStringLiteral("int a%1b = 1; %1").arg(c);
    lines << u"/* a block comment"_qs << u"   over lines, with // and \"\" */ int after;"_qs
          << u"/**"_qs << u" * javadoc @param x"_qs << u" */"_qs;
    lines << u"String t = \"\"\""_qs << u"    text \"\" \\\"\"\" \\n \\"_qs << u"    \"\"\";"_qs;
    lines << u"String u = \"\"\"   "_qs << u"    /* not */ // comment"_qs
          << u"    x\"\"\".trim();"_qs;
    lines << u"@A @B(1) @c.d.E(\"x\") @F.G int h; @interface I {}"_qs;
    // Characters javac leaves out of a name, inside words and keywords.
    lines << u"in\u00ADt a\u200Bb\u0007c = 1; lo\u200Bng\u007F d;"_qs;
    // Escapes as JLS 3.3 reads them: an escape's backslash starts no other escape.
    lines << uR"(char q = '\u005c''; String s = \u0022a"; String t = "\u005c\u0022";)"_qs
          << uR"(\u002f\u002f a comment 。 \u002f\u002a not a block)"_qs
          << uR"(\u002f\u002a a block comment)"_qs << uR"(  over two lines *\u002f int u;)"_qs
          << uR"(String v = "\u005cn"; char w = '\\'; int\u0020x\u0009=\uuu0031;)"_qs;
    return lines.join(QStringLiteral("\n")) + QStringLiteral("\n");
}

// The user's text colour on every kind of background.
void addColourRows()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("back");
    const QList<std::pair<const char *, QColor>> backs = {
        {"white", Qt::white},
        {"black", Qt::black},
        {"grey 40", QColor(0x66, 0x66, 0x66)},
        {"grey 47", QColor(0x77, 0x77, 0x77)},
        {"grey 53", QColor(0x88, 0x88, 0x88)},
        {"grey 75", QColor(0xC0, 0xC0, 0xC0)},
        {"red", Qt::red},
        {"green", Qt::green},
        {"blue", Qt::blue},
        {"yellow", Qt::yellow},
        {"magenta", Qt::magenta},
        {"cyan", Qt::cyan},
        {"navy", QColor(0, 0, 0x80)},
        {"dark red", QColor(0x80, 0, 0)},
    };
    const QList<std::pair<const char *, QColor>> texts = {
        {"black", Qt::black}, {"green", QColor(0, 0x80, 0)},      {"white", Qt::white},
        {"blue", Qt::blue},   {"grey", QColor(0x77, 0x77, 0x77)},
    };
    for (const auto &[textName, text] : texts)
        for (const auto &[backName, back] : backs)
            QTest::addRow("%s on %s", textName, backName) << text << back;
}

// The same source with every quote, slash and star, and every third space, written
// as a Unicode escape in one of its forms; those javac would not read as one (after a
// written backslash) stay as they are.
QString escapedSource(const QString &source)
{
    QString out;
    int n = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const bool afterBackslash = i > 0 && source.at(i - 1) == u'\\';
        const bool escape = !afterBackslash && (c == u'"' || c == u'\'' || c == u'/' || c == u'*' ||
                                                (c == u' ' && i % 3 == 0));
        if (!escape) {
            out += c;
            continue;
        }
        const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        switch (n++ % 3) {
        case 0:
            out += QStringLiteral("\\u") + hex;
            break;
        case 1:
            out += QStringLiteral("\\uu") + hex.toUpper();
            break;
        default:
            out += QStringLiteral("\\uuu") + hex;
            break;
        }
    }
    return out;
}

} // namespace

class TstColours : public QObject
{
    Q_OBJECT
private slots:
    void lexesLines_data();
    void lexesLines();
    void agreesWithJavac();
    void readableOnAnyBackground_data();
    void readableOnAnyBackground();
    void marginReadsOnAnyBackground_data();
    void marginReadsOnAnyBackground();
    void coloursWhatIsOnScreen();
    void commentOpenedByTyping();
    void switchedOffLeavesPlainText();
    void statesFollowEdits();
};

void TstColours::lexesLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineState>("start");
    QTest::addColumn<QByteArray>("classes");
    QTest::addColumn<LineState>("end");
    const LineState code = LineState::Code, comment = LineState::BlockComment,
                    text = LineState::TextBlock;
    QTest::newRow("keyword and name") << u"int intx;"_qs << code << "KKKPPPPPP"_qba << code;
    QTest::newRow("opens a comment") << u"a /* b"_qs << code << "PPCCCC"_qba << comment;
    QTest::newRow("closes a comment") << u"b */ c"_qs << comment << "CCCCPP"_qba << code;
    QTest::newRow("comment goes on") << u"x // y"_qs << comment << "CCCCCC"_qba << comment;
    QTest::newRow("slash star slash") << u"/*/"_qs << code << "CCC"_qba << comment;
    QTest::newRow("opens a text block") << u"s = \"\"\""_qs << code << "PPPPLLL"_qba << text;
    QTest::newRow("escaped quotes stay inside") << u"a\\\"\"\"b"_qs << text << "LLLLLL"_qba << text;
    QTest::newRow("closes a text block") << u"x\"\"\";"_qs << text << "LLLLP"_qba << code;
    QTest::newRow("string ends at line end") << u"\"a"_qs << code << "LL"_qba << code;
    QTest::newRow("quote in a char") << u"'\"' c"_qs << code << "LLLPP"_qba << code;
    QTest::newRow("escaped slashes")
        << u"\\u002F\\u002Fx"_qs << code << "CCCCCCCCCCCCC"_qba << code;
    QTest::newRow("escaped comment opener")
        << u"\\u002f\\u002a x"_qs << code << "CCCCCCCCCCCCCC"_qba << comment;
    QTest::newRow("escaped backslash ends a char")
        << u"'\\u005c'';x"_qs << code << "LLLLLLLLLPP"_qba << code;
    QTest::newRow("an escape's backslash starts no escape")
        << u"\"\\u005cu0022\";"_qs << code << "LLLLLLLLLLLLLP"_qba << code;
    QTest::newRow("ignorable characters stay in the word")
        << u"in\u00ADt a\u200Bint\u0007 x;"_qs << code << "KKKKPPPPPPPPPP"_qba << code;
    QTest::newRow("escaped backslash is no escape")
        << u"\"\\\\u0022\""_qs << code << "LLLLLLLLL"_qba << code;
    QTest::newRow("annotation") << u"@a.B int"_qs << code << "AAAAPKKK"_qba << code;
    QTest::newRow("numbers") << u"0x1Fl+1e-3f"_qs << code << "NNNNNPNNNNN"_qba << code;
}

void TstColours::lexesLines()
{
    QFETCH(QString, line);
    QFETCH(LineState, start);
    QFETCH(QByteArray, classes);
    QFETCH(LineState, end);
    QList<javalex::Span> spans;
    QCOMPARE(javalex::lexLine(line, start, &spans), end);
    QByteArray got(line.size(), 'P');
    for (const javalex::Span &s : spans)
        for (qsizetype i = s.start; i < s.start + s.length; ++i)
            got[i] = letterOf(s.kind);
    QCOMPARE(got, classes);
    // The state alone comes out the same without the tokens.
    QCOMPARE(javalex::lexLine(line, start), end);
}

// javac's scanner splits the project's Java files, a generated file with every literal
// form, comment and reserved word, and a file of tricky cases; every character that is
// not white space between tokens must have the class javac gives it.
void TstColours::agreesWithJavac()
{
    if (jdkJava().isEmpty()) {
        // scripts/install-deps installs a JDK wherever it sets a machine up.
        if (!QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty())
            QFAIL("No JDK found (JAVA_HOME, javac on the PATH): scripts/install-deps installs one");
        QSKIP("No JDK on this machine");
    }
    const QByteArray keywordOut = runJavacHelper({QStringLiteral("--keywords")});
    const QStringList keywords = QString::fromLatin1(keywordOut).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(keywords.contains(u"class"_qs) && keywords.contains(u"true"_qs), keywordOut);
    for (const QString &k : keywords)
        QVERIFY2(javalex::isKeyword(k), qPrintable(k));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    QDirIterator it(sourceDir(), {QStringLiteral("*.java")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QStringDecoder utf8(QStringConverter::Utf8);
        // Both sides read UTF-8; the Shift-JIS seeds of the file reader are left out.
        if (!path.contains(QLatin1String("/build")) && f.open(QIODevice::ReadOnly) &&
            (void(QString(utf8.decode(f.readAll()))), !utf8.hasError()))
            files << path;
    }
    QVERIFY2(files.size() > 10, qPrintable(files.join(u' ')));
    // CR LF line ends, as the text box holds them.
    const QString source = generatedSource(keywords).replace(u"\n"_qs, u"\r\n"_qs);
    for (const auto &[name, text] : {std::pair(u"Generated.java"_qs, source),
                                     std::pair(u"Escaped.java"_qs, escapedSource(source))}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        files << f.fileName();
    }

    const QList<QByteArray> expected = runJavacHelper(files).split('\n');
    QVERIFY(expected.size() > files.size());
    QStringList wrong;
    int rejected = 0;
    for (qsizetype f = 0; f < files.size(); ++f) {
        QFile file(files.at(f));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QByteArray ours = lettersOf(text);
        QByteArray javac = expected.at(f);
        if (javac.startsWith('!')) {
            // Only the fuzzers' seeds may hold what javac does not take.
            QVERIFY2(!files.at(f).startsWith(dir.path()), qPrintable(files.at(f)));
            QVERIFY2(files.at(f).contains(QLatin1String("/fuzz/corpus/")), qPrintable(files.at(f)));
            ++rejected;
            continue;
        }
        QVERIFY2(ours.size() == javac.size(), qPrintable(files.at(f)));
        for (qsizetype i = 0; i < ours.size(); ++i) {
            if (javac[i] == '.' || javac[i] == ours[i])
                continue;
            const qsizetype from = qMax<qsizetype>(0, i - 30);
            wrong << QStringLiteral("%1 @%2: javac %3 ours %4 in «%5»")
                         .arg(QFileInfo(files.at(f)).fileName())
                         .arg(i)
                         .arg(QChar(javac[i]))
                         .arg(QChar(ours[i]))
                         .arg(text.mid(from, 40).replace(u'\n', u'|'));
            // The rest of this token says the same.
            while (i + 1 < ours.size() && javac[i + 1] == javac[i])
                ++i;
            if (wrong.size() > 30)
                break;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QVERIFY(rejected < files.size() / 2);
}

void TstColours::readableOnAnyBackground_data()
{
    addColourRows();
}

void TstColours::readableOnAnyBackground()
{
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    const auto palette = syntaxPalette(text, back);
    QCOMPARE(colourOf(palette, Kind::Plain), text);
    for (Kind k : {Kind::Keyword, Kind::Literal, Kind::Comment, Kind::Number, Kind::Annotation}) {
        const QColor c = colourOf(palette, k);
        QVERIFY2(contrastRatio(c, back) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                               .arg(c.name(), back.name())
                                                               .arg(contrastRatio(c, back))));
    }
    // On an ordinary background the classes stand apart from plain text and each other.
    if (contrastRatio(Qt::black, back) > 10 || contrastRatio(Qt::white, back) > 10) {
        QSet<QRgb> seen{text.rgb()};
        for (Kind k : {Kind::Keyword, Kind::Literal, Kind::Comment, Kind::Number, Kind::Annotation})
            QVERIFY2(!seen.contains(colourOf(palette, k).rgb()),
                     qPrintable(colourOf(palette, k).name()));
        for (Kind k : {Kind::Keyword, Kind::Literal, Kind::Comment, Kind::Number, Kind::Annotation})
            seen.insert(colourOf(palette, k).rgb());
    }
}

void TstColours::marginReadsOnAnyBackground_data()
{
    addColourRows();
    QTest::newRow("black on dark grey") << QColor(Qt::black) << QColor(0x1e, 0x1e, 0x1e);
}

void TstColours::marginReadsOnAnyBackground()
{
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    const MarginColours m = marginColours(text, back);
    const QString shown = QStringLiteral("%1 and %2 on %3: %4, %5")
                              .arg(m.number.name(), m.current.name(), m.back.name())
                              .arg(contrastRatio(m.number, m.back))
                              .arg(contrastRatio(m.current, m.back));
    QVERIFY2(contrastRatio(m.number, m.back) >= 4.5, qPrintable(shown));
    QVERIFY2(contrastRatio(m.current, m.back) >= 4.5, qPrintable(shown));
    QVERIFY2(contrastRatio(m.current, m.back) >= contrastRatio(m.number, m.back),
             qPrintable(shown));
    // The margin is the background, only tinted.
    QVERIFY(contrastRatio(m.back, back) < 1.3);
    auto between = [&](int v, int a, int b) { return v >= qMin(a, b) - 1 && v <= qMax(a, b) + 1; };
    if (contrastRatio(text, m.back) >= 4.5) {
        // The user's colours where they read: the text's own for the caret line, a
        // fainter mix of the two for the others.
        QCOMPARE(m.current, text);
        QVERIFY2(between(m.number.red(), back.red(), text.red()) &&
                     between(m.number.green(), back.green(), text.green()) &&
                     between(m.number.blue(), back.blue(), text.blue()),
                 qPrintable(shown));
    } else {
        QVERIFY2(m.current == QColor(Qt::black) || m.current == QColor(Qt::white),
                 qPrintable(shown));
        QCOMPARE(m.number, m.current);
    }
}

namespace {

// The colour the view gives the character at `column` of block `number`, or none.
QColor shownColour(QtTextBox &box, int number, int column)
{
    const QTextBlock block = box.widget()->document()->findBlockByNumber(number);
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            return r.format.foreground().color();
    return QColor();
}

struct ShownBox
{
    QWidget window;
    QtTextBox box{&window};
    int changes = 0;
    ShownBox()
    {
        window.resize(500, 300);
        box.widget()->resize(500, 300);
        box.setForeColor(0x008000); // green text (0x00BBGGRR)
        box.setBackColor(0xFFFFFF);
        box.onChange = [this] { ++changes; };
        window.show();
    }
};

} // namespace

void TstColours::coloursWhatIsOnScreen()
{
    ShownBox s;
    QString text = u"/* opened\r\n still */ int a = \"s\"; // c\r\n"_qs;
    for (int i = 2; i < 5000; ++i) {
        // A comment far down, over the lines where the states are read in runs.
        if (i == 4094)
            text += u"/* far down\r\n"_qs;
        else if (i == 4098)
            text += u"still */ int y;\r\n"_qs;
        else
            text += u"\tint x = 1; // line\r\n"_qs;
    }
    s.box.setText(text);
    s.box.setModified(false);
    QTextDocument *doc = s.box.widget()->document();
    const int undoSteps = doc->availableUndoSteps();
    const auto palette = syntaxPalette(QColor(0, 0x80, 0), Qt::white);
    QTRY_COMPARE(shownColour(s.box, 1, 10), colourOf(palette, Kind::Keyword));
    QCOMPARE(shownColour(s.box, 0, 3), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 1, 3), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 1, 18), colourOf(palette, Kind::Literal));
    QCOMPARE(shownColour(s.box, 1, 25), colourOf(palette, Kind::Comment));
    // Plain text has no format of its own: it is drawn in the user's text colour.
    QVERIFY(!shownColour(s.box, 1, 14).isValid());
    // Far below the screen nothing has been coloured.
    QVERIFY(s.box.widget()->document()->findBlockByNumber(4000).layout()->formats().isEmpty());
    // Colouring is no change of the text: no notification, no edit to undo or save.
    QCOMPARE(s.changes, 1);
    QVERIFY(!s.box.isModified());
    QCOMPARE(doc->availableUndoSteps(), undoSteps);

    // Scrolled to the end, the last lines are coloured from the states above them.
    s.box.setSelStart(s.box.length());
    QTRY_COMPARE(shownColour(s.box, 4990, 1), colourOf(palette, Kind::Keyword));
    QCOMPARE(s.changes, 1);
    s.box.setSelStart(s.box.text().indexOf(u"/* far"_qs));
    QTRY_COMPARE(shownColour(s.box, 4097, 1), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 4098, 10), colourOf(palette, Kind::Keyword));
    QCOMPARE(shownColour(s.box, 4099, 1), colourOf(palette, Kind::Keyword));
    QCOMPARE(s.box.lineStartState(4094), LineState::Code);
    QCOMPARE(s.box.lineStartState(4095), LineState::BlockComment);
    QCOMPARE(s.box.lineStartState(4098), LineState::BlockComment);
    QCOMPARE(s.box.lineStartState(4099), LineState::Code);

    // A new text in the same box is coloured afresh.
    s.box.setText(u"int b;\r\n// c\r\n"_qs);
    QTRY_COMPARE(shownColour(s.box, 1, 0), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 0, 0), colourOf(palette, Kind::Keyword));

    // A new background gives readable colours at once.
    s.box.setBackColor(0x202020);
    const auto dark = syntaxPalette(QColor(0, 0x80, 0), QColor(0x20, 0x20, 0x20));
    QTRY_COMPARE(shownColour(s.box, 0, 0), colourOf(dark, Kind::Keyword));
}

// "/*" typed by the input method opens a comment over the lines below; a preedit does not.
void TstColours::commentOpenedByTyping()
{
    ShownBox s;
    s.box.setText(u"int a;\r\nint b;\r\nint c;\r\n"_qs);
    const auto palette = syntaxPalette(QColor(0, 0x80, 0), Qt::white);
    QTRY_COMPARE(shownColour(s.box, 2, 0), colourOf(palette, Kind::Keyword));
    s.box.widget()->setFocus();
    s.box.setSelStart(8); // start of line 2
    QInputMethodEvent preedit(u"/*"_qs, {});
    QCoreApplication::sendEvent(s.box.widget(), &preedit);
    QCoreApplication::processEvents();
    QCOMPARE(shownColour(s.box, 2, 0), colourOf(palette, Kind::Keyword));
    QInputMethodEvent commit;
    commit.setCommitString(u"/*"_qs);
    QCoreApplication::sendEvent(s.box.widget(), &commit);
    QTRY_COMPARE(shownColour(s.box, 2, 0), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 1, 3), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 0, 0), colourOf(palette, Kind::Keyword));
    // Closing it again on the same line gives the lines below back to code.
    QTest::keyClicks(s.box.widget(), u"*/"_qs);
    QTRY_COMPARE(shownColour(s.box, 2, 0), colourOf(palette, Kind::Keyword));
    QCOMPARE(shownColour(s.box, 1, 0), colourOf(palette, Kind::Comment));
    QCOMPARE(shownColour(s.box, 1, 5), colourOf(palette, Kind::Keyword));
}

void TstColours::switchedOffLeavesPlainText()
{
    ShownBox s;
    s.box.setText(u"class A { // x\r\n}\r\n"_qs);
    QTRY_VERIFY(shownColour(s.box, 0, 0).isValid());
    QVERIFY(s.box.syntaxColours());
    s.box.setSyntaxColours(false);
    QVERIFY(!s.box.syntaxColours());
    QVERIFY(s.box.widget()->document()->firstBlock().layout()->formats().isEmpty());
    s.box.setText(u"class B {}"_qs);
    QCoreApplication::processEvents();
    QVERIFY(s.box.widget()->document()->firstBlock().layout()->formats().isEmpty());
    s.box.setSyntaxColours(true);
    QTRY_VERIFY(shownColour(s.box, 0, 0).isValid());
}

// The states are known for lines never shown, and an edit above a line changes its state.
void TstColours::statesFollowEdits()
{
    QtTextBox box;
    box.setText(u"a /*\r\nb\r\nc */ \"\"\"\r\nd\r\n\"\"\";\r\ne"_qs);
    const QList<LineState> before = {LineState::Code,         LineState::BlockComment,
                                     LineState::BlockComment, LineState::TextBlock,
                                     LineState::TextBlock,    LineState::Code};
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(box.lineStartState(i), before.at(i));
    box.setSelStart(2);
    box.setSelLength(2);
    box.setSelText(QString()); // the "/*" goes: "c */" is code, and """ opens on line 2
    const QList<LineState> after = {LineState::Code,      LineState::Code,      LineState::Code,
                                    LineState::TextBlock, LineState::TextBlock, LineState::Code};
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(box.lineStartState(i), after.at(i));
    box.setSelStart(box.length());
    box.setSelText(u"\r\n/*"_qs); // a new last line opens a comment: nothing follows it
    QCOMPARE(box.lineStartState(6), LineState::Code);
    box.setSelStart(0);
    // A new first line opens a text block that line 3 closes; line 5 then opens one.
    box.setSelText(u"\"\"\"\r\n"_qs);
    QCOMPARE(box.lineStartState(1), LineState::TextBlock);
    QCOMPARE(box.lineStartState(3), LineState::TextBlock);
    QCOMPARE(box.lineStartState(4), LineState::Code);
    QCOMPARE(box.lineStartState(6), LineState::TextBlock);
    QCOMPARE(box.lineStartState(7), LineState::TextBlock);
}

QTEST_MAIN(TstColours)
#include "tst_colours.moc"
