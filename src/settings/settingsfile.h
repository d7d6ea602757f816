#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace ruko {

constexpr int kSnippetSlots = 12;

// Every value the settings file carries, in the file's order.
struct SettingsValues
{
    quint8 jset = 0;
    QString jdir;
    quint8 vset = 0;
    QString vdir;
    qint16 aph = 0;
    qint16 apw = 0;
    float width = 0;
    float height = 0;
    float top = 0;
    float left = 0;
    QString fontName;
    bool fontBold = false;
    bool fontItalic = false;
    float fontSize = 0;
    qint32 foreColor = 0;
    qint32 backColor = 0;
    std::array<QString, kSnippetSlots> bttext;
    std::array<QString, kSnippetSlots> btlabel;
    std::array<qint16, kSnippetSlots> btback{};

    bool operator==(const SettingsValues &) const = default;
};

// Record numbers: 1 to 17 once, then 18 to 20 for each slot.
enum SettingsRecord {
    RecJset = 1,
    RecJdir,
    RecVset,
    RecVdir,
    RecAph,
    RecApw,
    RecWidth,
    RecHeight,
    RecTop,
    RecLeft,
    RecFontName1,
    RecFontName2,
    RecBold,
    RecItalic,
    RecFontSize,
    RecForeColor,
    RecBackColor,
    RecSnippetText,
    RecSnippetLabel,
    RecSnippetBack,
};

// Receives each value as soon as its record has been read. A target that finds
// a value unusable (a window placed off every screen) puts something sound in
// its place and returns false; the record then counts as damaged.
class SettingsTarget
{
public:
    virtual ~SettingsTarget() = default;
    virtual bool applyRecord(SettingsRecord record, int slot, const SettingsValues &values) = 0;
};

struct SettingsReadResult
{
    bool damaged = false;
    int badRecord = 0; // first record that did not convert or was missing
    int badLine = 0;   // the line it stood on (0 when the file ended before it)
};

// Reads the file's text record by record. A record that is missing, does not
// convert, or takes in any of `badLines` (lines whose bytes were no text) takes
// its value from `fallback`; the rest of the file is still read. A leading byte
// order mark is skipped.
SettingsReadResult readSettingsText(const QString &text, const SettingsValues &fallback,
                                    SettingsTarget *target, SettingsValues *out,
                                    const QList<int> &badLines = {});

// The file's bytes as text, line by line: a line that is neither in the system
// code page nor Shift-JIS is listed in `badLines` (1-based, lines ended as the
// reader ends them), without its undecodable bytes, instead of spoiling the whole
// file.
QString decodeSettingsBytes(const QByteArray &bytes, QList<int> *badLines);

// Font sizes the editor can draw, and how far from the origin a window measure
// may lie, in twips.
constexpr float kMinFontSize = 1.0f;
constexpr float kMaxFontSize = 400.0f;
constexpr float kMaxWindowTwips = 1.0e6f;

// The file's text, CR LF after every line. Texts that would not come back as
// written are quoted, with inner double quotes doubled.
QString writeSettingsText(const SettingsValues &values);

// Numbers as the file writes them, with a space in front (unless negative) and
// one behind; exposed for tests.
QString numberRecordText(qint64 value);
QString singleText(float value);

} // namespace ruko
