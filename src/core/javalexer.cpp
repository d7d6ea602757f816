#include "javalexer.h"

#include "javasource.h"

#include <QChar>
#include <QVarLengthArray>
#include <algorithm>
#include <array>

namespace ruko::javalex {

namespace {

using javasource::Ptr;

// Every reserved word javac's scanner gives a token of its own, the literals
// true, false and null included. Sorted, for the binary search.
constexpr std::array<std::u16string_view, 54> kKeywords = {
    u"_",         u"abstract",   u"assert",       u"boolean",    u"break",    u"byte",
    u"case",      u"catch",      u"char",         u"class",      u"const",    u"continue",
    u"default",   u"do",         u"double",       u"else",       u"enum",     u"extends",
    u"false",     u"final",      u"finally",      u"float",      u"for",      u"goto",
    u"if",        u"implements", u"import",       u"instanceof", u"int",      u"interface",
    u"long",      u"native",     u"new",          u"null",       u"package",  u"private",
    u"protected", u"public",     u"return",       u"short",      u"static",   u"strictfp",
    u"super",     u"switch",     u"synchronized", u"this",       u"throw",    u"throws",
    u"transient", u"true",       u"try",          u"void",       u"volatile", u"while",
};

bool isIdentStart(char16_t c)
{
    // Characters below 128 take the ASCII test. Lone surrogates are accepted, because the lexer
    // steps through UTF-16 units and cannot judge a pair.
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
    return QChar::isLetter(c) || QChar::isSurrogate(c) ||
           QChar::category(c) == QChar::Punctuation_Connector ||
           QChar::category(c) == QChar::Symbol_Currency ||
           QChar::category(c) == QChar::Number_Letter;
}

// Character.isIdentifierIgnorable: javac keeps these inside a word and leaves them
// out of its name, so "in\u00ADt" is the keyword int.
bool isIgnorable(char16_t c)
{
    // These are the controls 0x00-0x08, 0x0E-0x1B and 0x7F-0x9F, plus format characters such as
    // U+00AD.
    return c <= 0x08 || (c >= 0x0E && c <= 0x1B) || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0x80 && QChar::category(c) == QChar::Other_Format);
}

bool isIdentPart(char16_t c)
{
    if (c < 128)
        return isIdentStart(c) || (c >= u'0' && c <= u'9') || isIgnorable(c);
    return isIdentStart(c) || QChar::isNumber(c) || QChar::isMark(c) || isIgnorable(c);
}

// The word as javac names it: without the characters it ignores.
bool isKeywordWord(QStringView word)
{
    // With no ignorable character the word is checked as it is, without copying.
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return isIgnorable(c.unicode()); }))
        return isKeyword(word);
    QVarLengthArray<char16_t, 32> name;
    for (QChar c : word) {
        if (!isIgnorable(c.unicode()))
            name.append(c.unicode());
    }
    return isKeyword(QStringView(name.data(), name.size()));
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || javasource::isLineEnd(c);
}

int hexValue(char16_t c)
{
    if (isDigit(c))
        return c - u'0';
    // c | 0x20 lowercases A-F; this is called only for characters that passed isHexDigit.
    return (c | 0x20) - u'a' + 10;
}

// The line as javac reads it: every \uXXXX is the character it names. `at` holds
// where each character starts in the line as written.
struct Decoded
{
    QVarLengthArray<char16_t, 256> text;
    QVarLengthArray<qsizetype, 256> at;
};

void decode(QStringView line, Decoded &out)
{
    const qsizetype n = line.size();
    out.text.reserve(n + 1);
    out.at.reserve(n + 1);
    qsizetype backslashes = 0; // written backslashes right before i
    for (qsizetype i = 0; i < n;) {
        const char16_t c = line[i].unicode();
        if (c == u'\\' && backslashes % 2 == 0 && i + 1 < n && line[i + 1] == u'u') {
            qsizetype j = i + 1;
            while (j < n && line[j] == u'u')
                ++j;
            if (j + 4 <= n && std::all_of(line.begin() + j, line.begin() + j + 4,
                                          [](QChar h) { return isHexDigit(h.unicode()); })) {
                int value = 0;
                for (qsizetype k = j; k < j + 4; ++k)
                    value = value * 16 + hexValue(line[k].unicode());
                out.text.append(char16_t(value));
                out.at.append(i);
                i = j + 4;
                // After an escape the backslash count starts again from zero.
                backslashes = 0;
                continue;
            }
        }
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        out.text.append(c);
        out.at.append(i);
        ++i;
    }
    // The extra entry lets mark map a pointer at the line's end to the written length.
    out.at.append(n);
}

// The escape-aware end of a text block on this line, or nullptr when it goes on.
Ptr textBlockClose(Ptr p, Ptr end)
{
    while (p < end) {
        // afterEscape steps over each backslash escape, so an escaped quote cannot close the
        // block.
        if (*p == u'\\')
            p = javasource::afterEscape(p, end);
        else if (*p == u'"' && end - p > 2 && p[1] == u'"' && p[2] == u'"')
            return p + 3;
        else
            ++p;
    }
    return nullptr;
}

// Past a number that starts at p: javac's forms, underscores, exponents and suffixes.
Ptr pastNumber(Ptr p, Ptr end)
{
    auto digits = [&](auto accept) {
        // Underscores are accepted anywhere in a digit run; their placement is not checked.
        while (p < end && (accept(*p) || *p == u'_'))
            ++p;
    };
    auto exponent = [&](char16_t lower) {
        if (p < end && (*p | 0x20) == lower) {
            Ptr q = p + 1;
            if (q < end && (*q == u'+' || *q == u'-'))
                ++q;
            // The exponent is taken only if a digit follows the optional sign: "1e+5" is consumed
            // whole, while "1e+x" stops before the e.
            if (q < end && isDigit(*q)) {
                p = q;
                digits(isDigit);
            }
        }
    };
    auto suffix = [&](std::u16string_view letters) {
        if (p < end && letters.find(*p) != std::u16string_view::npos)
            ++p;
    };
    // A hex number may have a fraction and a p exponent, as in 0x1.8p3f.
    if (*p == u'0' && end - p > 1 && (p[1] | 0x20) == u'x') {
        p += 2;
        digits(isHexDigit);
        if (p < end && *p == u'.') {
            ++p;
            digits(isHexDigit);
        }
        exponent(u'p');
        suffix(u"fFdDlL");
        return p;
    }
    if (*p == u'0' && end - p > 1 && (p[1] | 0x20) == u'b') {
        p += 2;
        digits([](char16_t c) { return c == u'0' || c == u'1'; });
        suffix(u"lL");
        return p;
    }
    digits(isDigit);
    if (p < end && *p == u'.') {
        ++p;
        digits(isDigit);
    }
    exponent(u'e');
    suffix(u"fFdDlL");
    return p;
}

class LineLexer
{
public:
    LineLexer(const Decoded &d, QList<Span> *spans)
        : m_begin(d.text.data()), m_end(d.text.data() + d.text.size()), m_at(d.at), m_spans(spans)
    {
    }

    // A block comment or text block left open by the previous line is finished first, then the
    // rest of the line is scanned.
    LineState run(LineState start)
    {
        Ptr p = m_begin;
        if (start == LineState::BlockComment) {
            const Ptr q = javasource::pastBlockComment(p, m_end);
            mark(p, q, Kind::Comment);
            if (!closesComment(p, q))
                return LineState::BlockComment;
            p = q;
        } else if (start == LineState::TextBlock) {
            const Ptr q = textBlockClose(p, m_end);
            mark(p, q ? q : m_end, Kind::Literal);
            if (!q)
                return LineState::TextBlock;
            p = q;
        }
        while (p < m_end) {
            const char16_t c = *p;
            // next is 0 at the line's end, which matches none of the tests below.
            const char16_t next = p + 1 < m_end ? p[1] : 0;
            if (isSpace(c)) {
                ++p;
            } else if (c == u'/' && next == u'/') {
                const Ptr q = javasource::pastLineComment(p + 2, m_end);
                mark(p, q, Kind::Comment);
                p = q;
            } else if (c == u'/' && next == u'*') {
                const Ptr q = javasource::pastBlockComment(p + 2, m_end);
                mark(p, q, Kind::Comment);
                if (!closesComment(p + 2, q))
                    return LineState::BlockComment;
                p = q;
            } else if (c == u'"' && next == u'"' && p + 2 < m_end && p[2] == u'"') {
                const Ptr q = textBlockClose(p + 3, m_end);
                mark(p, q ? q : m_end, Kind::Literal);
                if (!q)
                    return LineState::TextBlock;
                p = q;
            } else if (c == u'"' || c == u'\'') {
                // A string or char literal never carries past the line, so the line still ends in
                // Code.
                const Ptr q = javasource::pastQuoted(p + 1, m_end, c);
                mark(p, q, Kind::Literal);
                p = q;
            } else if (isDigit(c) || (c == u'.' && isDigit(next))) {
                const Ptr q = pastNumber(p, m_end);
                mark(p, q, Kind::Number);
                p = q;
            } else if (isIdentStart(c)) {
                const Ptr q = pastIdent(p);
                // Without spans only the state matters, so the keyword lookup is skipped.
                if (m_spans && isKeywordWord(QStringView(p, q)))
                    mark(p, q, Kind::Keyword);
                p = q;
            } else if (c == u'@') {
                p = pastAnnotation(p);
            } else {
                ++p;
            }
        }
        return LineState::Code;
    }

private:
    static bool closesComment(Ptr from, Ptr q)
    {
        return q - from >= 2 && q[-2] == u'*' && q[-1] == u'/';
    }

    Ptr pastIdent(Ptr p) const
    {
        while (p < m_end && isIdentPart(*p))
            ++p;
        return p;
    }

    // "@" and the (qualified) name right after it; "@interface" keeps its keyword.
    Ptr pastAnnotation(Ptr p)
    {
        mark(p, p + 1, Kind::Annotation);
        ++p;
        Ptr from = p;
        while (p < m_end && isIdentStart(*p)) {
            const Ptr q = pastIdent(p);
            // A keyword right after "@" ends the annotation, so "@interface" keeps interface as a
            // keyword.
            if (isKeywordWord(QStringView(p, q))) {
                mark(from, p, Kind::Annotation);
                mark(p, q, Kind::Keyword);
                return q;
            }
            p = q;
            // A name continues only through a '.' followed by an identifier start, so "@a.b.C" is
            // one annotation.
            if (!(p + 1 < m_end && *p == u'.' && isIdentStart(p[1])))
                break;
            ++p;
        }
        mark(from, p, Kind::Annotation);
        return p;
    }

    void mark(Ptr from, Ptr to, Kind kind)
    {
        if (!m_spans || to <= from)
            return;
        const qsizetype start = m_at[from - m_begin];
        const qsizetype stop = m_at[to - m_begin];
        if (!m_spans->isEmpty()) {
            Span &last = m_spans->last();
            // Touching spans of one kind are merged. For example, the "@" and its name become one
            // Annotation span.
            if (last.kind == kind && last.start + last.length == start) {
                last.length = stop - last.start;
                return;
            }
        }
        m_spans->append({start, stop - start, kind});
    }

    Ptr m_begin;
    Ptr m_end;
    const QVarLengthArray<qsizetype, 256> &m_at;
    QList<Span> *m_spans;
};

} // namespace

bool isKeyword(QStringView word)
{
    // The binary search needs kKeywords kept sorted; a word added out of order would be missed.
    const std::u16string_view w(word.utf16(), size_t(word.size()));
    return std::binary_search(kKeywords.begin(), kKeywords.end(), w);
}

LineState lexLine(QStringView line, LineState start, QList<Span> *spans)
{
    // Only these can change the state; most lines hold none of them.
    if (!spans && !line.contains(u"\\u")) {
        if ((start == LineState::Code && !line.contains(u"/*") && !line.contains(u"\"\"\"")) ||
            (start == LineState::BlockComment && !line.contains(u"*/")) ||
            (start == LineState::TextBlock && !line.contains(u"\"\"\"")))
            return start;
    }
    Decoded d;
    decode(line, d);
    return LineLexer(d, spans).run(start);
}

QList<Kind> classesOf(QStringView text, LineState start)
{
    QList<Kind> classes(text.size(), Kind::Plain);
    LineState state = start;
    QList<Span> spans;
    for (qsizetype i = 0; i <= text.size();) {
        qsizetype j = i;
        // A line ends at the first line-end character or at the end of the text.
        while (j < text.size() && !javasource::isLineEnd(text[j].unicode()))
            ++j;
        spans.clear();
        state = lexLine(text.mid(i, j - i), state, &spans);
        for (const Span &s : spans)
            std::fill(classes.begin() + i + s.start, classes.begin() + i + s.start + s.length,
                      s.kind);
        const qsizetype lineEnd = j;
        // A CR LF pair is one line end: j steps onto the LF.
        if (j < text.size() && text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n')
            ++j;
        // A line end inside a text block or a comment belongs to it.
        if (state != LineState::Code && lineEnd < text.size())
            std::fill(classes.begin() + lineEnd, classes.begin() + j + 1,
                      state == LineState::TextBlock ? Kind::Literal : Kind::Comment);
        i = j + 1;
        // The loop also runs when i equals the text's size, so an empty last line after a final
        // line end is still lexed before this break.
        if (j >= text.size())
            break;
    }
    return classes;
}

} // namespace ruko::javalex
