#include "codemarks.h"

#include "linestates.h"
#include "qttextbox.h"
#include "sourcescanner.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

namespace ruko {

namespace {

const QColor kPairColor(64, 160, 255, 90);
const QColor kUnmatchedColor(255, 0, 0, 110);
const QColor kWaveColor(230, 0, 0);
constexpr int kWavePeriod = 4;
constexpr int kWaveHeight = 5;

} // namespace

CodeMarks::CodeMarks(EditorWidget *editor, LineStates *states)
    : QObject(editor), m_editor(editor), m_states(states)
{
    editor->viewport()->installEventFilter(this);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { caretOrTextMoved(false); });
    connect(editor->document(), &QTextDocument::contentsChange, this,
            [this] { caretOrTextMoved(true); });
}

CodeMarks::~CodeMarks() = default;

void CodeMarks::setScanner(std::shared_ptr<SourceScanner> scanner)
{
    m_scanner = std::move(scanner);
    m_matchStale = true;
    m_editor->viewport()->update();
}

void CodeMarks::setSpaceMarks(bool on)
{
    m_spaceMarks = on;
    m_editor->viewport()->update();
}

CodeMarks::Lines CodeMarks::linesOf(const QTextBlock &first, const QTextBlock &last) const
{
    Lines lines;
    lines.firstBlock = first.blockNumber();
    lines.firstPos = first.position();
    lines.atStart = !first.previous().isValid();
    lines.atEnd = !last.next().isValid();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (b != first)
            lines.text += QLatin1Char('\n');
        lines.text += b.text();
        if (b == last)
            break;
    }
    return lines;
}

CodeMarks::Lines CodeMarks::visibleLines() const
{
    const QTextBlock first = m_editor->firstVisibleBlock();
    QTextBlock last = first;
    const qreal bottom = m_editor->viewport()->height();
    qreal top = m_editor->blockBoundingGeometry(first).translated(m_editor->contentOffset()).top();
    for (QTextBlock b = first; b.isValid() && top <= bottom; b = b.next()) {
        last = b;
        top += m_editor->blockBoundingRect(b).height();
    }
    return linesOf(first, last);
}

bool CodeMarks::bracketBesideCaret() const
{
    const QTextCursor cursor = m_editor->textCursor();
    const QString text = cursor.block().text();
    const int column = cursor.positionInBlock();
    return (column < text.size() && isBracket(text[column].unicode())) ||
           (column > 0 && column <= text.size() && isBracket(text[column - 1].unicode()));
}

// The pair is found once, when asked for; a move only repaints where the old pair
// was, and everything when a bracket is beside the caret (its partner may be
// anywhere on screen).
void CodeMarks::caretOrTextMoved(bool textChanged)
{
    QWidget *viewport = m_editor->viewport();
    if (!textChanged && !m_matchStale && m_match.bracket >= 0) {
        viewport->update(characterRect(int(m_match.bracket)));
        if (m_match.partner >= 0)
            viewport->update(characterRect(int(m_match.partner)));
    }
    m_matchStale = true;
    if (textChanged || bracketBesideCaret())
        viewport->update();
}

void CodeMarks::setOutsideMarks(const QList<Span> &spans)
{
    m_outside.clear();
    QTextDocument *document = m_editor->document();
    const int last = document->characterCount() - 1; // the end, after the last character
    m_outside.reserve(size_t(spans.size()));
    for (const Span &span : spans) {
        int start = qBound(0, span.start, last);
        int end = qBound(start, span.end, last);
        if (start == end) {
            // The character there (a line's end is one), or at the text's end the last.
            if (start < last)
                ++end;
            else if (start > 0)
                --start;
            else
                continue;
        }
        QTextCursor from(document);
        from.setPosition(start);
        QTextCursor to(document);
        to.setPosition(end);
        // Typing right after the span is not in it; typing right before moves it on.
        to.setKeepPositionOnInsert(true);
        m_outside.push_back(Outside{from, to, span.tip});
    }
    m_editor->viewport()->update();
}

QList<CodeMarks::Span> CodeMarks::outsideMarks() const
{
    QList<Span> spans;
    for (const Outside &mark : m_outside) {
        if (mark.start.position() < mark.end.position())
            spans.append(Span{mark.start.position(), mark.end.position(), mark.tip});
    }
    return spans;
}

BracketMatch CodeMarks::bracketMatch() const
{
    if (m_matchStale) {
        m_match = findBracket();
        m_matchStale = false;
    }
    return m_match;
}

// The bracket beside the caret is matched within a screen's height of blocks
// above and below the caret: no caret move reads the whole text.
BracketMatch CodeMarks::findBracket() const
{
    if (!bracketBesideCaret())
        return BracketMatch();
    const QTextCursor cursor = m_editor->textCursor();
    const QTextBlock block = cursor.block();
    const int lineHeight = qMax(1, m_editor->fontMetrics().height());
    const int page = m_editor->viewport()->height() / lineHeight + 2;
    QTextBlock first = block;
    QTextBlock last = block;
    for (int i = 0; i < page && first.previous().isValid(); ++i)
        first = first.previous();
    for (int i = 0; i < page && last.next().isValid(); ++i)
        last = last.next();
    const Lines lines = linesOf(first, last);
    const QList<javalex::Kind> classes =
        javalex::classesOf(lines.text, m_states->stateAt(lines.firstBlock));
    std::vector<bool> code(size_t(classes.size()));
    for (qsizetype i = 0; i < classes.size(); ++i)
        code[size_t(i)] = javalex::isCode(classes.at(i));
    BracketMatch match = matchBracket(lines.text, code, cursor.position() - lines.firstPos,
                                      lines.atStart, lines.atEnd);
    if (match.bracket >= 0)
        match.bracket += lines.firstPos;
    if (match.partner >= 0)
        match.partner += lines.firstPos;
    return match;
}

// From the block's own layout: the cursor's rectangle is wider than the caret.
QRect CodeMarks::characterRect(int pos, int length) const
{
    const QTextBlock block = m_editor->document()->findBlock(pos);
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return QRect();
    const int column = pos - block.position();
    const QTextLine line = layout->lineForTextPosition(column);
    if (!line.isValid())
        return QRect();
    const QPointF origin =
        m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset()).topLeft() +
        layout->position();
    const qreal left = line.cursorToX(column);
    const qreal right = line.cursorToX(qMin(column + length, block.length() - 1));
    return QRectF(origin.x() + left, origin.y() + line.y(), qMax(right - left, 3.0), line.height())
        .toAlignedRect();
}

std::vector<CodeMarks::Shown> CodeMarks::shownMarks() const
{
    return marksOf(visibleLines());
}

std::vector<CodeMarks::Shown> CodeMarks::marksOf(const Lines &lines) const
{
    std::vector<Shown> shown;
    if (m_scanner) {
        const auto marks = m_scanner->marks(lines.text, m_states->stateAt(lines.firstBlock));
        for (const SourceScanner::Mark &mark : marks) {
            shown.push_back(Shown{
                characterRect(lines.firstPos + int(mark.position), int(mark.length)), mark.tip});
        }
    }
    // The last block's separator is on screen too: a line's end can be marked.
    const int first = lines.firstPos;
    const int last = lines.firstPos + int(lines.text.size()) + 1;
    for (const Outside &mark : m_outside) {
        const int start = qMax(mark.start.position(), first);
        const int end = qMin(mark.end.position(), last);
        if (start < end)
            addSpanRects(shown, start, end, mark.tip);
    }
    return shown;
}

// One rectangle for each line on screen that the span reaches; a line's end alone is
// marked as wide as a character.
void CodeMarks::addSpanRects(std::vector<Shown> &shown, int start, int end,
                             const QString &tip) const
{
    const qreal endWidth = qMax(3, m_editor->fontMetrics().averageCharWidth());
    for (QTextBlock block = m_editor->document()->findBlock(start);
         block.isValid() && block.position() < end; block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const int textEnd = block.length() - 1;
        const int from = qMax(start - block.position(), 0);
        const int to = qMin(end - block.position(), textEnd);
        const QPointF origin =
            m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset()).topLeft() +
            layout->position();
        if (from >= textEnd) {
            const QTextLine line = layout->lineForTextPosition(textEnd);
            if (line.isValid())
                shown.push_back(Shown{QRectF(origin.x() + line.cursorToX(textEnd),
                                             origin.y() + line.y(), endWidth, line.height())
                                          .toAlignedRect(),
                                      tip});
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int left = qMax(from, line.textStart());
            const int right = qMin(to, line.textStart() + line.textLength());
            if (left >= right)
                continue;
            const qreal x = line.cursorToX(left);
            const qreal width = qMax(line.cursorToX(right) - x, 3.0);
            shown.push_back(Shown{
                QRectF(origin.x() + x, origin.y() + line.y(), width, line.height()).toAlignedRect(),
                tip});
        }
    }
}

QString CodeMarks::tipAt(const QPoint &viewportPos) const
{
    for (const Shown &mark : shownMarks()) {
        if (mark.rect.contains(viewportPos))
            return mark.tip;
    }
    return QString();
}

bool CodeMarks::eventFilter(QObject *watched, QEvent *event)
{
    // Only paints and tooltips are read: the viewport also reports its own end while
    // the editor around it is half destroyed, and then nothing of the editor is asked.
    if (event->type() != QEvent::Paint && event->type() != QEvent::ToolTip)
        return false;
    QWidget *viewport = m_editor->viewport();
    if (watched != viewport)
        return false;
    if (event->type() == QEvent::Paint && !m_painting) {
        // The text first (through the filters installed before this one, which colour
        // it), then the marks over it, in the same paint of the viewport.
        {
            QScopedValueRollback<bool> guard(m_painting, true);
            QCoreApplication::sendEvent(viewport, event);
        }
        QPainter painter(viewport);
        paint(painter);
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport);
        return true;
    }
    return false;
}

void CodeMarks::paint(QPainter &painter) const
{
    const BracketMatch match = bracketMatch();
    if (match.bracket >= 0) {
        const bool bad = match.unmatched;
        painter.fillRect(characterRect(int(match.bracket)), bad ? kUnmatchedColor : kPairColor);
        if (match.partner >= 0)
            painter.fillRect(characterRect(int(match.partner)), kPairColor);
    }

    const Lines lines = visibleLines();
    if (m_spaceMarks) {
        QColor faint = m_editor->palette().color(QPalette::Text);
        faint.setAlpha(90);
        painter.setPen(QPen(faint, 1));
        for (qsizetype i = lines.text.indexOf(QChar(0x3000)); i >= 0;
             i = lines.text.indexOf(QChar(0x3000), i + 1)) {
            const QRect cell = characterRect(lines.firstPos + int(i));
            const int side = qMin(cell.width(), cell.height()) - 4;
            if (side > 2)
                painter.drawRect(
                    QRect(0, 0, side, side)
                        .translated(cell.center().x() - side / 2, cell.center().y() - side / 2));
        }
    }

    // One period of the wave drawn once, then laid side by side: a long span costs
    // what a short one does.
    const QPixmap &tile = waveTile(painter.device()->devicePixelRatioF());
    for (const Shown &mark : marksOf(lines)) {
        const qreal y = mark.rect.bottom() - 1.5;
        painter.drawTiledPixmap(
            QRectF(mark.rect.left(), y - kWaveHeight / 2.0, mark.rect.width() + 2, kWaveHeight),
            tile);
    }
}

const QPixmap &CodeMarks::waveTile(qreal ratio) const
{
    if (m_waveTile.isNull() || m_waveTile.devicePixelRatio() != ratio) {
        m_waveTile = QPixmap(QSize(kWavePeriod, kWaveHeight) * ratio);
        m_waveTile.setDevicePixelRatio(ratio);
        m_waveTile.fill(Qt::transparent);
        QPainter painter(&m_waveTile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kWaveColor, 1.2));
        // Down at the period's start and end, up in its middle, 1.5 either side of
        // the centre; drawn past both edges so that the tiles join.
        const qreal low = kWaveHeight / 2.0 + 1.5;
        const qreal high = kWaveHeight / 2.0 - 1.5;
        QPainterPath wave;
        wave.moveTo(-2, high);
        for (int x = 0; x <= kWavePeriod + 2; x += 2)
            wave.lineTo(x, x % 4 == 0 ? low : high);
        painter.drawPath(wave);
    }
    return m_waveTile;
}

} // namespace ruko
