// The recovery file's reader, on anything a disk may give back.
//
// Properties:
// - no input crashes the reader, and one it accepts is written back as a file
//   that reads as the same record;
// - a record made from the input (its text, path, fields and stamp) reads back the same,
//   and no cut of its file is ever accepted, nor the file with one byte changed.

#include "core/recoveryfile.h"
#include "fuzzcheck.h"

#include <QCryptographicHash>

using namespace ruko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    RecoveryRecord read;
    if (parseRecoveryBytes(bytes, &read) == RecoveryFault::None) {
        RecoveryRecord again;
        FUZZ_CHECK(parseRecoveryBytes(recoveryBytes(read), &again) == RecoveryFault::None);
        FUZZ_CHECK(again == read);
        FUZZ_CHECK(read.caret <= read.text.size());
    }

    if (size < 8)
        return 0;
    RecoveryRecord made;
    made.pid = data[0] | (data[1] << 8);
    made.changed =
        QDateTime::fromMSecsSinceEpoch(qint64(data[2]) << 32 | data[3] << 16 | data[4], Qt::UTC);
    made.encoding = (data[5] & 1) ? TextEncoding::ShiftJis : TextEncoding::System;
    made.lineEnds = {LineEnd((data[5] >> 1) % 3), bool(data[5] & 8)};
    const qsizetype split = qsizetype(data[6]) % (size - 7);
    made.path = QString::fromUtf8(bytes.mid(7, split));
    const QByteArray rest = bytes.mid(7 + split);
    made.text = QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2);
    made.caret = made.text.isEmpty() ? 0 : data[7] % (made.text.size() + 1);
    // The file on disk when the edits began: not known, none, or a stamp.
    if (data[5] & 16)
        made.disk = FileStamp{};
    if (data[5] & 32)
        made.disk = FileStamp{true, data[6], qint64(data[4]) - 128,
                              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
    const QByteArray file = recoveryBytes(made);
    RecoveryRecord back;
    FUZZ_CHECK(parseRecoveryBytes(file, &back) == RecoveryFault::None);
    FUZZ_CHECK(back == made);
    for (qsizetype cut : {qsizetype(0), file.size() / 3, file.size() / 2, file.size() - 1}) {
        RecoveryRecord torn;
        FUZZ_CHECK(parseRecoveryBytes(file.left(cut), &torn) != RecoveryFault::None);
    }
    QByteArray changed = file;
    changed[qsizetype(data[7]) * 7919 % file.size()] ^= char(1 + data[6] % 255);
    RecoveryRecord damaged;
    FUZZ_CHECK(parseRecoveryBytes(changed, &damaged) != RecoveryFault::None);
    return 0;
}
