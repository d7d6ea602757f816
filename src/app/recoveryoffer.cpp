#include "recoveryoffer.h"

#include "core/checkedfile.h"
#include "editor/document.h"
#include "platform/msgbox.h"
#include "platform/processinfo.h"
#include "recoverykeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace ruko {

const QString kRecoveryTitle = QStringLiteral("復元の確認");

namespace {

const QString kUntitled = QStringLiteral("無題");
const QString kSuffix = QStringLiteral(".recovery");
const QString kAsideSuffix = QStringLiteral(".unreadable");

// "<pid>-<token>.recovery": the editor that wrote it.
qint64 writerOf(const QString &fileName)
{
    bool ok = false;
    const qint64 pid = fileName.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? pid : 0;
}

bool writerRuns(const QString &path)
{
    const qint64 pid = writerOf(QFileInfo(path).fileName());
    if (pid == currentProcessId())
        return RecoveryKeeper::keptHere(path);
    return sameProgramRuns(pid);
}

QString shownPath(const RecoveryRecord &r)
{
    return r.path.isEmpty() ? kUntitled : QFileInfo(r.path).fileName();
}

QStringList linesOf(const QString &editorText)
{
    QStringList lines = editorText.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString clipped(const QString &line)
{
    const int most = 60;
    QString shown = line;
    shown.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return shown.size() > most ? shown.left(most) + QStringLiteral("…") : shown;
}

QString question(const RecoveryRecord &r, int index, int count)
{
    QString text = QStringLiteral("保存されないまま終わった編集が残っています。");
    if (count > 1)
        text += QStringLiteral("（%1 件中 %2 件目）").arg(count).arg(index + 1);
    text += QStringLiteral("\n\nファイル：%1").arg(shownPath(r));
    if (!r.path.isEmpty())
        text += QStringLiteral("\n場所：%1")
                    .arg(QDir::toNativeSeparators(QFileInfo(r.path).absolutePath()));
    text += QStringLiteral("\n最後の変更：%1")
                .arg(r.changed.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    text += QLatin1Char('\n') + differenceFromDisk(r);
    text += QStringLiteral("\n\n復元すると、この内容を編集中のテキストとして開きます。");
    return text;
}

QString baseNameOf(const RecoveryRecord &r)
{
    if (r.path.isEmpty())
        return kUntitled;
    const QFileInfo info(r.path);
    return info.suffix().compare(QLatin1String("java"), Qt::CaseInsensitive) == 0
               ? info.completeBaseName()
               : info.fileName();
}

QString uniqueRecoveredName(const QString &folder, const QString &name, const QDateTime &changed)
{
    const QString stamp = changed.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = folder + QLatin1Char('/') + name + QStringLiteral(".recovered-") + stamp;
    QString candidate = base + QStringLiteral(".java");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("-%1.java").arg(n);
    return candidate;
}

// Saves a restored text that cannot go into the editor; the file's name, or empty.
QString saveBeside(const RecoveryRecord &r, const QString &home, QString *error)
{
    const QString fileText = editorTextToFileText(r.text, r.lineEnds);
    QByteArray bytes;
    // A character the file's encoding cannot hold was typed: keep it rather than the encoding.
    if (!encodeStrict(fileText, r.encoding, &bytes))
        encodeStrict(fileText, TextEncoding::System, &bytes);
    QStringList tries = {recoveredFileName(r, home)};
    // A folder that cannot be written (a CD, a school share) still leaves the home folder.
    if (!r.path.isEmpty())
        tries.append(uniqueRecoveredName(home, baseNameOf(r), r.changed));
    for (const QString &name : tries) {
        if (writeFileChecked(name, bytes, error))
            return name;
    }
    return QString();
}

bool confirmedDiscard(MsgBox &msg)
{
    return msg.show(QStringLiteral("この編集を破棄しますか？\n破棄した内容は元に戻せません。"),
                    MsgButtons::YesNo, MsgIcon::Exclamation, kRecoveryTitle) == MsgAnswer::Yes;
}

void moveAside(const QString &path, RecoveryFault fault, const QString &error, MsgBox &msg)
{
    QString aside = path + kAsideSuffix;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".%1").arg(n) + kAsideSuffix;
    QString reason = recoveryFaultText(fault);
    if (!error.isEmpty())
        reason += QLatin1Char('\n') + error;
    QString text = QStringLiteral("復元用のファイルを読めませんでした。\n%1\n%2\n\n")
                       .arg(QDir::toNativeSeparators(path), reason);
    if (QFile::rename(path, aside))
        text += QStringLiteral("このファイルは使わずに、次の名前で残しました。\n%1")
                    .arg(QDir::toNativeSeparators(aside));
    else
        text += QStringLiteral("このファイルは使わずに、そのまま残してあります。");
    msg.show(text, MsgButtons::Ok, MsgIcon::Exclamation, kRecoveryTitle);
}

} // namespace

QStringList abandonedRecoveryFiles(const QString &folder)
{
    const QDir dir(folder);
    QList<std::pair<QDateTime, QString>> found;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (name.endsWith(kSuffix)) {
            if (!writerRuns(path))
                found.append({QFileInfo(path).lastModified(), path});
        } else if (name.contains(kSuffix + QLatin1Char('.')) && !name.endsWith(kAsideSuffix)) {
            // A write that never reached its rename: the whole file before it is kept.
            const QString target = path.left(path.indexOf(kSuffix) + kSuffix.size());
            if (!writerRuns(target))
                QFile::remove(path);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList paths;
    for (const auto &f : found)
        paths.append(f.second);
    return paths;
}

QString differenceFromDisk(const RecoveryRecord &r)
{
    if (r.path.isEmpty())
        return QStringLiteral("まだ一度も保存されていないテキストです。");
    if (!QFileInfo::exists(r.path))
        return QStringLiteral("ディスク上にファイルがありません。");
    QString onDisk;
    TextEncoding encoding = TextEncoding::System;
    QString error;
    if (!readDocumentFile(r.path, &onDisk, &encoding, &error))
        return QStringLiteral("ディスク上のファイルを読めません。%1").arg(error);
    const QStringList kept = linesOf(r.text);
    const QStringList disk = linesOf(onDisk);
    const qsizetype common = std::min(kept.size(), disk.size());
    qsizetype i = 0;
    while (i < common && kept.at(i) == disk.at(i))
        ++i;
    if (i == common && kept.size() == disk.size())
        return QStringLiteral("ディスク上のファイルと同じ内容です。");
    const QString line = i < kept.size() ? clipped(kept.at(i)) : QStringLiteral("（行なし）");
    return QStringLiteral("ディスク上のファイルと違う最初の行：%1 行目「%2」").arg(i + 1).arg(line);
}

QString recoveredFileName(const RecoveryRecord &r, const QString &home)
{
    const QString folder = r.path.isEmpty() ? home : QFileInfo(r.path).absolutePath();
    return uniqueRecoveredName(folder, baseNameOf(r), r.changed);
}

bool offerRecoveries(const QString &folder, const QString &home, MsgBox &msg,
                     const std::function<bool(const RecoveryRecord &)> &restore)
{
    const QStringList files = abandonedRecoveryFiles(folder);
    QList<std::pair<QString, RecoveryRecord>> readable;
    for (const QString &path : files) {
        RecoveryRecord record;
        QString error;
        const RecoveryFault fault = readRecoveryFile(path, &record, &error);
        if (fault == RecoveryFault::None)
            readable.append({path, std::move(record)});
        else
            moveAside(path, fault, error, msg);
    }
    std::stable_sort(readable.begin(), readable.end(), [](const auto &a, const auto &b) {
        return a.second.changed < b.second.changed;
    });

    bool inEditor = false;
    const QStringList buttons = {QStringLiteral("復元"), QStringLiteral("破棄")};
    for (qsizetype i = 0; i < readable.size(); ++i) {
        const auto &[path, record] = readable.at(i);
        const QString text = question(record, int(i), int(readable.size()));
        int answer = 1;
        while (answer == 1) {
            answer = msg.choose(text, buttons, 0, MsgIcon::Question, kRecoveryTitle);
            if (answer == 1 && confirmedDiscard(msg))
                break;
        }
        // Closed without an answer (the program is ending): the rest waits for the next start.
        if (answer < 0)
            break;
        if (answer == 1) {
            QFile::remove(path);
            continue;
        }
        if (!inEditor) {
            inEditor = true;
            if (restore(record))
                QFile::remove(path);
            continue;
        }
        QString error;
        const QString saved = saveBeside(record, home, &error);
        if (saved.isEmpty()) {
            msg.show(QStringLiteral("復元した内容を保存できませんでした。\n%1\n"
                                    "復元用のファイルは残してあります。\n%2")
                         .arg(error, QDir::toNativeSeparators(path)),
                     MsgButtons::Ok, MsgIcon::Exclamation, kRecoveryTitle);
            continue;
        }
        QFile::remove(path);
        msg.show(QStringLiteral("%1 の編集を、次のファイルに保存しました。\n%2")
                     .arg(shownPath(record), QDir::toNativeSeparators(saved)),
                 MsgButtons::Ok, MsgIcon::Information, kRecoveryTitle);
    }
    return inEditor;
}

} // namespace ruko
