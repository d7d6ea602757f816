#pragma once

#include <QByteArray>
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

// Receives each value as soon as its record has been read.
class SettingsTarget
{
public:
    virtual ~SettingsTarget() = default;
    virtual void applyRecord(SettingsRecord record, int slot, const SettingsValues &values) = 0;
};

struct SettingsReadResult
{
    bool damaged = false;
    int badRecord = 0; // first record that did not convert or was missing
    int badLine = 0;   // the line it stood on (0 when the file ended before it)
};

// Reads the file's text record by record. A record that is missing or does not
// convert takes its value from `fallback`; the rest of the file is still read.
SettingsReadResult readSettingsText(const QString &text, const SettingsValues &fallback,
                                    SettingsTarget *target, SettingsValues *out);

// The file's text, CR LF after every line. Texts that would not come back as
// written are quoted, with inner double quotes doubled.
QString writeSettingsText(const SettingsValues &values);

// Numbers as the file writes them, with a space in front (unless negative) and
// one behind; exposed for tests.
QString numberRecordText(qint64 value);
QString singleText(float value);

} // namespace ruko
