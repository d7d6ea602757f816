#include "fullwidthscan.h"

#include "core/javalexer.h"
#include "core/javasource.h"

#include "platform/msgbox.h"
#include "platform/textbox.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <QStringList>

namespace ruko {

namespace {

using Ptr = const char16_t *;
using javasource::isLineEnd;

struct JavaCharRange
{
    char32_t from;
    char32_t to;
    JavaChar kind;
};

constexpr JavaCharRange kJavaChars[] = {
#include "javachars.inc"
};

// How the scan takes a character of code. Identifier characters need the word
// they stand in: javac takes a Part character only inside an identifier.
enum Class : unsigned char {
    Plain,     // white space, line ends, operators and separators: ends a word
    Letter,    // starts or continues an identifier
    Digit,     // ASCII digit: starts a number, continues an identifier
    PartOnly,  // only continues an identifier
    Bad,       // never in code
    Slash,     // a comment, or an operator
    Quote,     // a literal
    Backslash, // a Unicode escape, or a character javac does not take
    Sub,       // U+001A: the end of the file where nothing but white space follows
    High,      // surrogates: a pair is one character beyond the basic plane
    Low,
};
constexpr unsigned char kFullWidthForm = 0x80; // a full-width form: always reported

constexpr Class classOfKind(JavaChar kind)
{
    return kind == JavaChar::Start ? Letter : kind == JavaChar::Part ? PartOnly : Bad;
}

constexpr Class asciiClass(char16_t c)
{
    if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ')
        return Plain;
    if (c == 0x1A)
        return Sub;
    // javac skips these inside identifiers, as Character.isIdentifierIgnorable says.
    if (c <= 0x08 || (c >= 0x0E && c <= 0x1B) || c == 0x7F)
        return PartOnly;
    if (c < 0x20 || c == u'#' || c == u'`')
        return Bad;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'$' || c == u'_')
        return Letter;
    if (c >= u'0' && c <= u'9')
        return Digit;
    if (c == u'/')
        return Slash;
    if (c == u'"' || c == u'\'')
        return Quote;
    if (c == u'\\')
        return Backslash;
    return Plain;
}

using ClassTable = std::array<unsigned char, 0x10000>;

constexpr ClassTable makeClassTable()
{
    ClassTable table{};
    for (char32_t c = 0x80; c < 0x10000; ++c)
        table[c] = Bad;
    for (const JavaCharRange &r : kJavaChars) {
        for (char32_t c = r.from; c <= r.to && c < 0x10000; ++c)
            table[c] = classOfKind(r.kind);
    }
    for (char16_t c = 0; c < 0x80; ++c)
        table[c] = asciiClass(c);
    for (char32_t c = 0xD800; c < 0xDC00; ++c)
        table[c] = High;
    for (char32_t c = 0xDC00; c < 0xE000; ++c)
        table[c] = Low;
    table[0x3000] |= kFullWidthForm;
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c)
        table[c] |= kFullWidthForm;
    return table;
}

constexpr ClassTable kClasses = makeClassTable();

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// What Character.digit gives a character beyond ASCII in a number of that radix: a
// decimal digit of any script, or a full-width Latin letter; -1 for none.
int nonAsciiDigit(char32_t c, int radix)
{
    int value = -1;
    if (c >= 0xFF21 && c <= 0xFF3A)
        value = int(c - 0xFF21) + 10;
    else if (c >= 0xFF41 && c <= 0xFF5A)
        value = int(c - 0xFF41) + 10;
    else if (QChar::category(c) == QChar::Number_DecimalDigit)
        value = QChar::digitValue(c);
    return value < radix ? value : -1;
}

// The scan of code, one character at a time, knowing the word it is in. It is given
// the stretches of code between comments and literals, one at a time.
class CodeScanner
{
public:
    using Report = std::function<void(const FullWidthFinding &)>;
    CodeScanner(Ptr textBegin, Ptr textEnd, const Report &report)
        : m_begin(textBegin), m_textEnd(textEnd), m_report(report)
    {
    }

    void run(Ptr p, Ptr end)
    {
        m_end = end;
        m_word = Word::None;
        while (p < m_end) {
            const char16_t c = *p;
            const unsigned char entry = kClasses[c];
            switch (Class(entry & ~kFullWidthForm)) {
            case Plain:
                m_word = Word::None;
                ++p;
                break;
            case Letter:
            case Digit:
            case PartOnly:
            case Bad:
                take(Class(entry & ~kFullWidthForm), entry & kFullWidthForm, p, 1, c);
                ++p;
                break;
            case Slash:
            case Quote:
                // A division, or what is left of a literal javac rejects.
                m_word = Word::None;
                ++p;
                break;
            case Backslash:
                p = afterBackslash(p);
                break;
            case Sub:
                p = afterSub(p);
                break;
            case High:
                if (p + 1 < m_end && kClasses[p[1]] == Low) {
                    const char32_t pair = QChar::surrogateToUcs4(p[0], p[1]);
                    take(classOfKind(javaCharKind(pair)), false, p, 2, pair);
                    p += 2;
                    break;
                }
                take(Bad, false, p, 1, c);
                ++p;
                break;
            case Low:
                take(Bad, false, p, 1, c);
                ++p;
                break;
            }
        }
    }

private:
    enum class Word { None, Identifier, Number };

    void report(Ptr at, qint64 length, char32_t c, bool illegal)
    {
        m_report(FullWidthFinding{at - m_begin, length, c, illegal});
    }

    // An identifier, number or other character of code, as javac's scanner sees it.
    void take(Class cls, bool wide, Ptr at, qint64 length, char32_t c)
    {
        bool legal = true;
        // javac reads a digit of its radix beyond ASCII into the number, and rejects it.
        if (m_word == Word::Number && c >= 0x80 && nonAsciiDigit(c, m_radix) >= 0) {
            report(at, length, c, true);
            return;
        }
        switch (cls) {
        case Letter:
            // After a number's digits, a letter beyond ASCII starts an identifier.
            if (m_word == Word::None || (m_word == Word::Number && c >= 0x80))
                m_word = Word::Identifier;
            else if (m_word == Word::Number && at == m_numberStart + 1 && *m_numberStart == u'0')
                m_radix = (c | 0x20) == u'x' ? 16 : (c | 0x20) == u'b' ? 2 : m_radix;
            break;
        case Digit:
            if (m_word == Word::None) {
                m_word = Word::Number;
                m_radix = 10;
                m_numberStart = at;
            }
            break;
        case PartOnly:
            legal = m_word == Word::Identifier;
            if (!legal)
                m_word = Word::None;
            break;
        case Bad:
            legal = false;
            m_word = Word::None;
            break;
        default:
            m_word = Word::None;
            break;
        }
        if (wide || !legal)
            report(at, length, c, !legal);
    }

    // javac reads \uXXXX (any number of u) as the character it names, where the
    // backslash has an even number of backslashes written right before it.
    Ptr afterBackslash(Ptr p)
    {
        Ptr q = p + 1;
        while (q < m_end && *q == u'u')
            ++q;
        qsizetype before = 0;
        for (Ptr b = p - 1; b >= m_begin && *b == u'\\'; --b)
            ++before;
        if (q == p + 1 || before % 2 == 1) {
            take(Bad, false, p, 1, u'\\');
            return p + 1;
        }
        char32_t meant = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = q + i < m_end ? hexValue(q[i]) : -1;
            if (digit < 0) {
                take(Bad, false, p, q - p, u'\\');
                return q;
            }
            meant = meant * 16 + char32_t(digit);
        }
        const qint64 length = q + 4 - p;
        const unsigned char entry = kClasses[meant];
        Class cls = Class(entry & ~kFullWidthForm);
        if (cls != Letter && cls != Digit && cls != PartOnly && cls != Bad)
            cls = Plain; // an escaped operator, or a surrogate: left alone
        take(cls, entry & kFullWidthForm, p, length, meant);
        return q + 4;
    }

    // Inside an identifier javac skips U+001A when more follows; elsewhere it ends
    // the file, which is harmless only when nothing but white space follows.
    Ptr afterSub(Ptr p)
    {
        if (m_word == Word::Identifier && p + 1 < m_textEnd)
            return p + 1;
        Ptr q = p + 1;
        while (q < m_textEnd && (*q == u' ' || *q == u'\t' || *q == u'\f' || isLineEnd(*q)))
            ++q;
        if (q == m_textEnd)
            return m_end;
        take(Bad, false, p, 1, *p);
        return p + 1;
    }

    const Ptr m_begin;
    const Ptr m_textEnd;
    Ptr m_end = nullptr; // of the stretch of code being read
    const Report &m_report;
    Word m_word = Word::None;
    int m_radix = 10;
    Ptr m_numberStart = nullptr;
};

} // namespace

JavaChar javaCharKind(char32_t c)
{
    if (c < 0x80)
        return JavaChar::Other;
    const auto *end = std::end(kJavaChars);
    const auto *it =
        std::upper_bound(std::begin(kJavaChars), end, c,
                         [](char32_t v, const JavaCharRange &r) { return v < r.from; });
    if (it == std::begin(kJavaChars))
        return JavaChar::Other;
    --it;
    return c <= it->to ? it->kind : JavaChar::Other;
}

namespace {

// A line that holds none of these is all code when it starts in code.
bool mayLeaveCode(Ptr p, Ptr end)
{
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c == u'/' || c == u'"' || c == u'\'' || c == u'\\')
            return true;
    }
    return false;
}

} // namespace

void forEachFullWidth(QStringView text, const std::function<void(const FullWidthFinding &)> &found,
                      javalex::LineState start)
{
    const Ptr begin = text.utf16();
    const Ptr end = begin + text.size();
    CodeScanner scanner(begin, end, found);
    QList<javalex::Span> spans;
    javalex::LineState state = start;
    for (Ptr line = begin;;) {
        Ptr lineEnd = line;
        while (lineEnd < end && !isLineEnd(*lineEnd))
            ++lineEnd;
        if (state == javalex::LineState::Code && !mayLeaveCode(line, lineEnd)) {
            scanner.run(line, lineEnd);
        } else {
            // The lexer of the colours says where comments and literals lie.
            spans.clear();
            state = javalex::lexLine(QStringView(line, lineEnd), state, &spans);
            Ptr from = line;
            for (const javalex::Span &s : spans) {
                if (javalex::isCode(s.kind))
                    continue;
                scanner.run(from, line + s.start);
                from = line + s.start + s.length;
            }
            scanner.run(from, lineEnd);
        }
        if (lineEnd == end)
            break;
        line = lineEnd + (*lineEnd == u'\r' && lineEnd + 1 < end && lineEnd[1] == u'\n' ? 2 : 1);
    }
}

FullWidthScan scanFullWidth(QStringView text)
{
    FullWidthScan scan;
    const Ptr begin = text.utf16();
    forEachFullWidth(text, [&scan](const FullWidthFinding &f) {
        scan.illegal += f.illegal;
        if (scan.count++ == 0) {
            scan.position = f.position;
            scan.length = f.length;
            scan.character = f.character;
            scan.firstIllegal = f.illegal;
        }
    });
    if (scan.count == 0)
        return scan;

    // Line and column of the first only, so the loop above need not count lines.
    qint64 line = 1;
    qint64 lineStart = 0;
    for (qint64 i = 0; i < scan.position; ++i) {
        const char16_t c = begin[i];
        if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && begin[i + 1] == u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    scan.line = line;
    scan.column = scan.position - lineStart + 1;
    return scan;
}

namespace {

QString codeText(char32_t c)
{
    return QStringLiteral("U+%1").arg(
        QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// A character that shows nothing on the screen is named by its code alone.
bool isVisible(char32_t c)
{
    if (!QChar::isPrint(c) || QChar::isSpace(c))
        return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing &&
           category != QChar::Other_Format;
}

const QString kIllegalWords = QStringLiteral("Java で使えない文字");
const QString kFullWidthWords = QStringLiteral("全角の英数字");

} // namespace

QString fullWidthName(char32_t c)
{
    if (c == 0x3000)
        return QStringLiteral("全角スペース（%1）").arg(codeText(c));
    if (isVisible(c))
        return QStringLiteral("「%1」（%2）").arg(QString::fromUcs4(&c, 1), codeText(c));
    return QStringLiteral("目に見えない文字（%1）").arg(codeText(c));
}

QString fullWidthTip(const FullWidthFinding &finding)
{
    return fullWidthName(finding.character) + QLatin1Char('\n') +
           (finding.illegal ? kIllegalWords : kFullWidthWords) + QStringLiteral("です");
}

QString fullWidthTitle(const FullWidthScan &scan)
{
    const qint64 wide = scan.count - scan.illegal;
    if (scan.illegal > 0 && wide > 0)
        return kIllegalWords + QStringLiteral("と") + kFullWidthWords + QStringLiteral("の確認");
    return (wide > 0 ? kFullWidthWords : kIllegalWords) + QStringLiteral("の確認");
}

QString fullWidthMessage(const FullWidthScan &scan)
{
    const qint64 wide = scan.count - scan.illegal;
    QStringList counts;
    if (scan.illegal > 0)
        counts << QStringLiteral("%1が %2 個").arg(kIllegalWords).arg(scan.illegal);
    if (wide > 0)
        counts << QStringLiteral("%1が %2 個").arg(kFullWidthWords).arg(wide);
    const QString effect =
        scan.illegal > 0 ? QStringLiteral("このままではコンパイルエラーになります。")
                         : QStringLiteral("コンパイルはできますが、打ち間違いかもしれません。");
    return QStringLiteral("%1あります。\n"
                          "最初は %2 行目の %3 文字目の%4です。\n"
                          "%5\n\n"
                          "その場所へ移動しますか？\n"
                          "「はい」で移動します。「いいえ」でこのままコンパイルします。")
        .arg(counts.join(QStringLiteral("、")))
        .arg(scan.line)
        .arg(scan.column)
        .arg(fullWidthName(scan.character))
        .arg(effect);
}

bool askFullWidth(const FullWidthScan &scan, TextBox &box, MsgBox &msg)
{
    if (!scan.found())
        return true;
    const MsgAnswer answer = msg.show(fullWidthMessage(scan), MsgButtons::YesNo,
                                      MsgIcon::Exclamation, fullWidthTitle(scan));
    if (answer != MsgAnswer::Yes)
        return true;
    box.setSelStart(scan.position);
    box.setSelLength(scan.length);
    box.setFocus();
    return false;
}

bool checkFullWidth(TextBox &box, MsgBox &msg)
{
    return askFullWidth(scanFullWidth(box.text()), box, msg);
}

} // namespace ruko
