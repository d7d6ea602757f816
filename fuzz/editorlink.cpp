// The editor's and the console's reading of each other's line messages.
//
// Properties:
// - cutting a stream into lines gives the same lines however the bytes arrive,
//   and no line is longer than the limit;
// - a message that is read is well formed: an absolute file, a place from 1 up;
// - what the writers make is read back as written.

#include "core/editorlink.h"
#include "fuzzcheck.h"

#include <QDir>

namespace el = ruko::editorlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    el::LineSplitter whole, piecewise;
    const QList<QByteArray> lines = whole.feed(bytes);
    QList<QByteArray> again;
    // Pieces cut where the input's first byte says.
    const qsizetype step = bytes.isEmpty() ? 1 : 1 + quint8(bytes.at(0)) % 7;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        again += piecewise.feed(QByteArrayView(bytes).sliced(at, qMin(step, bytes.size() - at)));
    FUZZ_CHECK(lines == again);

    for (const QByteArray &line : lines) {
        FUZZ_CHECK(line.size() <= el::kMaxLineBytes && !line.contains('\n'));
        if (const auto message = el::readConsoleMessage(line)) {
            if (const auto *goTo = std::get_if<el::GoTo>(&*message)) {
                FUZZ_CHECK(QDir::isAbsolutePath(goTo->file));
                FUZZ_CHECK(goTo->line >= 1 && goTo->column >= 1);
                const auto back = el::readConsoleMessage(
                    el::goToLine(goTo->file, goTo->line, goTo->column).chopped(1));
                FUZZ_CHECK(back && std::get<el::GoTo>(*back) == *goTo);
            } else if (const auto *compile = std::get_if<el::Compile>(&*message)) {
                FUZZ_CHECK(QDir::isAbsolutePath(compile->javac) &&
                           QDir::isAbsolutePath(compile->folder));
                const auto back = el::readConsoleMessage(el::compileLine(*compile).chopped(1));
                FUZZ_CHECK(back && std::get<el::Compile>(*back) == *compile);
            } else if (const auto *spare = std::get_if<el::Spare>(&*message)) {
                FUZZ_CHECK(spare->spareId > 0);
            } else {
                FUZZ_CHECK(std::get<el::Hello>(*message).consoleId >= 0);
            }
        }
        if (const auto message = el::readEditorMessage(line)) {
            if (const auto *start = std::get_if<el::Start>(&*message)) {
                FUZZ_CHECK(QDir::isAbsolutePath(start->folder));
                const auto back = el::readEditorMessage(el::startLine(*start).chopped(1));
                FUZZ_CHECK(back && std::get<el::Start>(*back) == *start);
            }
        }
    }
    return 0;
}
