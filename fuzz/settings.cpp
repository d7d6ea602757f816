// st.dat as the settings store reads it: bytes to text, then record by record.
//
// Properties:
// - bytes that are no text never reach a value: without a real U+FFFD (EF BF BD) in
//   the file, no value holds one;
// - the decoder's bad lines are lines of the text, in order;
// - a damaged result names a record and a line that exist;
// - what was read, once written, reads back undamaged and to the same values, and a
//   second write gives the same text;
// - one bad byte in a written file spoils only the records on its line: none moves.

#include "core/numbers.h"
#include "fuzzcheck.h"
#include "settings/settingsfile.h"

#include <QList>

using namespace ruko;

namespace {

// A fallback unlike anything a seed holds, so that a value taken from it shows.
SettingsValues fallbackValues()
{
    SettingsValues v;
    v.jset = 1;
    v.jdir = QStringLiteral("/fallback/jdk/bin");
    v.vset = 1;
    v.vdir = QStringLiteral("/fallback/viewer");
    v.aph = 211;
    v.apw = 311;
    v.width = 6000;
    v.height = 4000;
    v.top = 100;
    v.left = 200;
    v.fontName = QStringLiteral("Fallback");
    v.fontSize = 11;
    v.foreColor = 1;
    v.backColor = 2;
    for (int i = 0; i < kSnippetSlots; ++i) {
        v.bttext[i] = QStringLiteral("fallback text %1").arg(i);
        v.btlabel[i] = QStringLiteral("fallback %1").arg(i);
        v.btback[i] = qint16(i);
    }
    return v;
}

QStringList textsOf(const SettingsValues &v)
{
    QStringList texts{v.jdir, v.vdir, v.fontName};
    for (int i = 0; i < kSnippetSlots; ++i)
        texts << v.bttext[i] << v.btlabel[i];
    return texts;
}

// Lines as the reader counts them: CR LF, a lone CR or a lone LF ends one.
int lineCount(const QString &text)
{
    int lines = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        if (i < text.size())
            i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        ++lines;
    }
    return lines;
}

// Folders are not written, and so not read back, while their flag is 0.
SettingsValues asWritten(SettingsValues v)
{
    if (v.jset == 0)
        v.jdir.clear();
    if (v.vset == 0)
        v.vdir.clear();
    return v;
}

bool startsWithNumber(const QString &text)
{
    bool found = false;
    lenientNumber(text, &found);
    return found;
}

// Every value but the floats, whose last digits the writer rounds.
QList<QString> comparable(const SettingsValues &v)
{
    QList<QString> values = textsOf(v);
    values << QString::number(v.jset) << QString::number(v.vset) << QString::number(v.aph)
           << QString::number(v.apw) << QString::number(v.fontBold) << QString::number(v.fontItalic)
           << QString::number(v.foreColor) << QString::number(v.backColor);
    for (qint16 back : v.btback)
        values << QString::number(back);
    return values;
}

// One bad byte in a file the writer wrote, at the start or the end of a line: the
// records on that line take the fallback, every other record keeps its value.
void checkOneBadByte(const SettingsValues &read, const SettingsValues &fallback, uint8_t where)
{
    // Lines with their ends, ended as the reader ends them: a quoted text may hold a
    // lone CR or LF.
    const QByteArray written = writeSettingsText(read).toUtf8();
    QList<QByteArray> lines;
    QList<QByteArray> ends;
    for (qsizetype i = 0; i < written.size();) {
        qsizetype end = i;
        while (end < written.size() && written[end] != '\r' && written[end] != '\n')
            ++end;
        const qsizetype next =
            end +
            (end + 1 < written.size() && written[end] == '\r' && written[end + 1] == '\n' ? 2 : 1);
        lines << written.mid(i, end - i);
        ends << written.mid(end, next - end);
        i = next;
    }
    const int line = where % lines.size();
    const bool atStart = where & 0x80;
    // A flag line with nothing readable left is judged by the next line's form,
    // which a folder starting with a number does not have.
    const int vsetLine = read.jset ? 3 : 2;
    if (atStart && ((line == 0 && read.jset && startsWithNumber(read.jdir)) ||
                    (line + 1 == vsetLine && read.vset && startsWithNumber(read.vdir))))
        return;
    lines[line].insert(atStart ? 0 : lines[line].size(), '\xFF');
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i)
        bytes += lines[i] + ends[i];
    QList<int> badLines;
    const QString text = decodeSettingsBytes(bytes, &badLines);
    FUZZ_CHECK(badLines == QList<int>{line + 1});
    SettingsValues got;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &got, badLines);
    FUZZ_CHECK(r.damaged && r.badLine == line + 1);
    const QList<QString> before = comparable(read);
    const QList<QString> after = comparable(got);
    const QList<QString> fallen = comparable(fallback);
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (after[i] != before[i] && after[i] != fallen[i]) {
            std::fprintf(stderr, "value %lld: \"%s\", was \"%s\" (line %d damaged)\n", qlonglong(i),
                         fuzz::shown(after[i]).constData(), fuzz::shown(before[i]).constData(),
                         line + 1);
            FUZZ_CHECK(false);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SettingsValues fallback = fallbackValues();
    const QByteArray bytes = fuzz::bytesOf(data, size);

    QList<int> badLines;
    const QString text = decodeSettingsBytes(bytes, &badLines);
    const int lines = lineCount(text);
    for (qsizetype i = 0; i < badLines.size(); ++i) {
        FUZZ_CHECK(badLines[i] >= 1 && badLines[i] <= lines);
        FUZZ_CHECK(i == 0 || badLines[i] > badLines[i - 1]);
    }

    SettingsValues v;
    const SettingsReadResult r = readSettingsText(text, fallback, nullptr, &v, badLines);
    if (r.damaged) {
        FUZZ_CHECK(r.badRecord >= RecJset && r.badRecord <= RecBackColor + 3 * kSnippetSlots);
        FUZZ_CHECK(r.badLine >= 0 && r.badLine <= lines);
    }
    if (!bytes.contains("\xEF\xBF\xBD")) {
        for (const QString &t : textsOf(v))
            FUZZ_CHECK(!t.contains(QChar(0xFFFD)));
    }

    const QString written = writeSettingsText(v);
    SettingsValues back;
    FUZZ_CHECK(!readSettingsText(written, fallback, nullptr, &back).damaged);
    // Single-precision numbers are written with seven digits: compared after one round.
    SettingsValues expected = asWritten(v);
    expected.width = back.width;
    expected.height = back.height;
    expected.top = back.top;
    expected.left = back.left;
    expected.fontSize = back.fontSize;
    FUZZ_CHECK(back == expected);
    SettingsValues again;
    FUZZ_CHECK(!readSettingsText(writeSettingsText(back), fallback, nullptr, &again).damaged);
    FUZZ_CHECK(again == back);
    FUZZ_CHECK(writeSettingsText(again) == writeSettingsText(back));

    checkOneBadByte(back, fallback, size > 0 ? data[size / 2] : 0);
    return 0;
}
