/*
 * Holds the main window's editor state as one struct of strings, small counters and twelve-entry
 * slot arrays; kTrue and kFalse are its qint16 truth values.
 */
#pragma once

#include <QString>
#include <array>

namespace ruko {

constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;
// This is the length of each of bttext, btlabel and btback.
constexpr int kSlotCount = 12;

// The main window's editor state, shared by every operation.
struct EditorState
{
    QString fname;
    quint8 jset = 0;
    quint8 vset = 0;
    quint8 fhave = 0;
    QString jdir;
    QString vdir;
    QString fpath;
    QString sdir;
    QString sname;
    qint16 aph = 0;
    qint16 apw = 0;
    qint16 lastkey = 0;
    quint8 cmpd = 0;
    std::array<QString, kSlotCount> bttext;
    std::array<QString, kSlotCount> btlabel;
    std::array<qint16, kSlotCount> btback{};
    qint16 dirty = kFalse;
};

} // namespace ruko
