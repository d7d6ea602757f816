#pragma once

#include <QList>
#include <QStringView>

// Java's tokens, one line at a time: a line is read from the state the line before
// ended in, so any line can be coloured knowing only the states above it.
namespace ruko::javalex {

enum class Kind : unsigned char { Plain, Keyword, Literal, Comment, Number, Annotation };

// Where a line starts: in code, inside a block comment, or inside a text block.
enum class LineState : unsigned char { Code, BlockComment, TextBlock };

struct Span
{
    qsizetype start = 0; // in the line's own characters
    qsizetype length = 0;
    Kind kind = Kind::Plain;
    bool operator==(const Span &) const = default;
};

// The line holds no line end. Appends the line's tokens other than plain text to `spans`
// (when given) and returns the state the next line starts in.
LineState lexLine(QStringView line, LineState start, QList<Span> *spans = nullptr);

// One class a character for a whole text (CR, LF or CR LF between lines) whose first
// line starts in `start`.
QList<Kind> classesOf(QStringView text, LineState start = LineState::Code);

// Whether a character of that class is code: not in a comment or a literal.
constexpr bool isCode(Kind k)
{
    return k != Kind::Comment && k != Kind::Literal;
}

bool isKeyword(QStringView word);

} // namespace ruko::javalex
