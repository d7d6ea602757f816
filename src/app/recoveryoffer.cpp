/*
 * Finds recovery files left by editors that no longer run and asks the user about each one in
 * turn. abandonedRecoveryFiles keeps only the user's own files whose writing process is gone,
 * deleting leftovers of unfinished writes on the way. offerRecoveries reads every file, moves
 * unreadable ones aside, sorts the rest by their recorded change time, and picks a Fate for each
 * before building its question, so the message can say where the text will go. Once inEditor is
 * set, every later record gets Fate::Copy. saveCopy writes a copy into a fresh folder, falling
 * back to the home folder.
 */
#include "recoveryoffer.h"

#include "core/checkedfile.h"
#include "core/javalexer.h"
#include "editor/document.h"
#include "platform/msgbox.h"
#include "platform/processinfo.h"
#include "recoverykeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
    // The pid is the text before the first '-', so "1234-ab.recovery" gives 1234; a name without
    // leading digits fails toLongLong and gives 0.
    bool ok = false;
    const qint64 pid = fileName.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? pid : 0;
}

// A file named with this process's own pid counts as live only while a keeper here holds it, so a
// file left by an earlier run that got the same pid is still offered. Any other pid is asked
// whether the same program runs under it.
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

// Drops the one empty piece a final line end leaves, so "a\r\nb\r\n" gives [a, b] rather than [a,
// b, ""]. An empty text stays one empty line.
QStringList linesOf(const QString &editorText)
{
    QStringList lines = editorText.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Tabs become four spaces before measuring, so the cut falls at 60 shown characters: a
// 70-character line shows its first 60 plus "…".
QString clipped(const QString &line)
{
    const int most = 60;
    QString shown = line;
    shown.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return shown.size() > most ? shown.left(most) + QStringLiteral("…") : shown;
}

// What 復元 does with a text, decided before the question so that it can say so.
enum class Fate { Editor, CopyAndOpen, Copy };

// The "n of m" part appears only when there are several files, with a 1-based index. The change
// time is shown in local time. The note about the file changing on disk comes before what 復元 will
// do.
QString question(const RecoveryRecord &r, int index, int count, Fate fate, bool changed,
                 const QString &copy, bool homeInstead)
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
    if (changed)
        text += QStringLiteral("\n\nこのファイルは、編集のあとで変更されています。");
    const QString shownCopy = QDir::toNativeSeparators(copy);
    switch (fate) {
    case Fate::Editor:
        text += QStringLiteral("\n\n復元すると、この内容を編集中のテキストとして開きます。");
        break;
    case Fate::CopyAndOpen:
        text += QStringLiteral("\n\n復元すると、ディスク上のファイルはそのままにして、"
                               "この内容を次のファイルに保存して開きます。\n%1")
                    .arg(shownCopy);
        break;
    case Fate::Copy:
        text += QStringLiteral("\n\n復元すると、この内容を次のファイルに保存します。\n%1")
                    .arg(shownCopy);
        break;
    }
    // The editor fate writes nothing into the file's folder, so the note about using the home
    // folder applies to copies only.
    if (fate != Fate::Editor && homeInstead)
        text += QStringLiteral(
            "\n（ファイルのフォルダーには書けないため、ホームフォルダーに保存します。）");
    return text;
}

// The name the text is saved under.
QString copyFileName(const RecoveryRecord &r)
{
    return sourceFileName(r.path, r.text);
}

// "Foo.java" or "Foo.JAVA" gives "Foo", "a.b.java" gives "a.b", and "notes.txt" stays whole, so
// the folder becomes Foo.recovered-… or notes.txt.recovered-….
QString copyFolderBase(const RecoveryRecord &r)
{
    const QFileInfo info(copyFileName(r));
    return info.suffix().compare(QLatin1String("java"), Qt::CaseInsensitive) == 0
               ? info.completeBaseName()
               : info.fileName();
}

// A dangling symbolic link reports exists() as false, so isSymLink is checked too; otherwise mkdir
// would try to take the link's name.
bool takenName(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A folder name not yet used in `parent`.
QString newCopyFolder(const QString &parent, const RecoveryRecord &r)
{
    // Candidates are tried as base, then base-2, base-3 and so on, until a name is free.
    const QString stamp = r.changed.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base =
        parent + QLatin1Char('/') + copyFolderBase(r) + QStringLiteral(".recovered-") + stamp;
    QString candidate = base;
    for (int n = 2; takenName(candidate); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

// Two missing files are not the same file because neither has a canonical path.
bool sameFile(const QString &a, const QString &b)
{
    // When both exist, QFileInfo equality compares them as real files. When either is missing, the
    // cleaned absolute paths are compared as text instead.
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first == second;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

bool writableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// Saves a restored text that cannot go into the editor where the question said (a
// new folder of the same kind, if that one was taken meanwhile), else in `home`.
// The file's name, or empty.
QString saveCopy(const RecoveryRecord &r, const QString &planned, const QString &home,
                 QString *error)
{
    // The text gets the file's own line ends back before it is encoded.
    const QString fileText = editorTextToFileText(r.text, r.lineEnds);
    QByteArray bytes;
    // A character the file's encoding cannot hold was typed: keep it rather than the encoding.
    if (!encodeStrict(fileText, r.encoding, &bytes))
        encodeStrict(fileText, TextEncoding::System, &bytes);
    // `planned` is the file inside the new folder, so two absolutePath steps reach the folder that
    // holds it: /src/Foo.recovered-x/Foo.java gives /src.
    const QString plannedParent = QFileInfo(QFileInfo(planned).absolutePath()).absolutePath();
    QStringList parents = {plannedParent};
    // A folder that cannot be written after all (a CD, a school share) still leaves home.
    if (!sameFile(plannedParent, home))
        parents.append(home);
    // Each parent gets a freshly chosen folder name, because the planned one may have been taken
    // since the question. After a failed write the empty folder is removed and the next parent is
    // tried, so `error` ends up holding the last failure.
    for (const QString &parent : parents) {
        const QString folder = newCopyFolder(parent, r);
        if (!QDir().mkdir(folder)) {
            *error =
                QStringLiteral("フォルダーを作れません：%1").arg(QDir::toNativeSeparators(folder));
            continue;
        }
        const QString file = folder + QLatin1Char('/') + copyFileName(r);
        if (writeFileChecked(file, bytes, error))
            return file;
        QDir().rmdir(folder);
    }
    return QString();
}

// Only an explicit Yes discards; No or closing the box returns false.
bool confirmedDiscard(MsgBox &msg)
{
    return msg.show(QStringLiteral("この編集を破棄しますか？\n破棄した内容は元に戻せません。"),
                    MsgButtons::YesNo, MsgIcon::Exclamation, kRecoveryTitle) == MsgAnswer::Yes;
}

// The aside name is path.unreadable, then path.2.unreadable, path.3.unreadable and so on. Such
// names match neither branch of abandonedRecoveryFiles, so they are never offered or deleted
// later.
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
    if (renameRecoveryFile(path, aside))
        text += QStringLiteral("このファイルは使わずに、次の名前で残しました。\n%1")
                    .arg(QDir::toNativeSeparators(aside));
    else
        text += QStringLiteral("このファイルは使わずに、そのまま残してあります。");
    msg.show(text, MsgButtons::Ok, MsgIcon::Exclamation, kRecoveryTitle);
}

} // namespace

// Entries come in name order. The stable sort by modification time keeps name order among files
// with equal times.
QStringList abandonedRecoveryFiles(const QString &folder)
{
    // Only a folder of the user's own is read, and only the user's own files in it.
    if (!isPrivateFolder(folder))
        return {};
    const QDir dir(folder);
    QList<std::pair<QDateTime, QString>> found;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (!isOwnRegularFile(path))
            continue;
        if (name.endsWith(kSuffix)) {
            if (!writerRuns(path))
                found.append({QFileInfo(path).lastModified(), path});
        } else if (name.contains(kSuffix + QLatin1Char('.')) && !name.endsWith(kAsideSuffix)) {
            // A write that never reached its rename: the whole file before it is kept.
            const QString target = path.left(path.indexOf(kSuffix) + kSuffix.size());
            if (!writerRuns(target))
                removeRecoveryFile(path);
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

// Comment and literal characters are blanked to spaces, which keeps every position aligned with
// the source. Braces are then counted only in real code, from the start up to each match, and
// `scanned` carries forward so each character is counted once. In "class A { public class B {} }
// public class C {}", B sits at depth 1 and is skipped, and C at depth 0 is returned. The
// lookbehind keeps "xpublic" from matching.
QString publicClassName(const QString &source)
{
    // Code alone: a class named in a comment or a string is no declaration.
    QString code = source;
    const QList<javalex::Kind> kinds = javalex::classesOf(source);
    for (qsizetype i = 0; i < kinds.size() && i < code.size(); ++i) {
        if (kinds.at(i) == javalex::Kind::Comment || kinds.at(i) == javalex::Kind::Literal)
            code[i] = QLatin1Char(' ');
    }
    static const QRegularExpression declaration(
        QStringLiteral("(?<![\\w$])public\\s+(?:(?:abstract|final|static|strictfp|sealed|"
                       "non-sealed)\\s+)*(?:class|interface|enum|record|@\\s*interface)\\s+"
                       "([\\p{L}_$][\\p{L}\\p{N}_$]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Top level only: a public class nested in another is not the file's.
    qsizetype depth = 0;
    qsizetype scanned = 0;
    for (auto it = declaration.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (; scanned < m.capturedStart(); ++scanned) {
            if (code.at(scanned) == QLatin1Char('{'))
                ++depth;
            else if (code.at(scanned) == QLatin1Char('}') && depth > 0)
                --depth;
        }
        if (depth == 0)
            return m.captured(1);
    }
    return QString();
}

// Without a path, "public class Hello {}" gives Hello.java.
QString sourceFileName(const QString &filePath, const QString &text)
{
    if (!filePath.isEmpty())
        return QFileInfo(filePath).fileName();
    const QString name = publicClassName(text);
    return (name.isEmpty() ? kUntitled : name) + QStringLiteral(".java");
}

bool changedOnDisk(const RecoveryRecord &r)
{
    return !r.path.isEmpty() && r.disk && QFileInfo::exists(r.path) &&
           fileChangedSince(r.path, *r.disk);
}

// Only a name is made here; nothing is created. saveCopy picks the folder name again when it
// writes. The writability test matches homeInstead in offerRecoveries, so the question names the
// same place.
QString recoveredCopyPath(const RecoveryRecord &r, const QString &home)
{
    const QString folder = r.path.isEmpty() || !writableFolder(QFileInfo(r.path).absolutePath())
                               ? home
                               : QFileInfo(r.path).absolutePath();
    return newCopyFolder(folder, r) + QLatin1Char('/') + copyFileName(r);
}

// All files are read before any question, so unreadable ones are reported first. The readable ones
// are then ordered by the change time in their records rather than by file time.
bool offerRecoveries(const QString &folder, const QString &home, MsgBox &msg,
                     const RecoveryTargets &targets)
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

    const QString &commandLine = targets.commandLineFile;
    bool inEditor = false;
    const QStringList buttons = {QStringLiteral("復元"), QStringLiteral("破棄")};
    for (qsizetype i = 0; i < readable.size(); ++i) {
        const auto &[path, record] = readable.at(i);
        const bool changed = changedOnDisk(record);
        // The command line's own file: its restored text is the newer one of it.
        const bool commandLineOwn =
            !commandLine.isEmpty() && !record.path.isEmpty() && sameFile(record.path, commandLine);
        // For example: nothing in the editor, no command-line file and an unchanged file give
        // Editor. The same with a changed file and an open callback give CopyAndOpen. A command
        // line naming another file gives Copy.
        Fate fate = Fate::Copy;
        if (!inEditor && !changed && (commandLine.isEmpty() || commandLineOwn))
            fate = Fate::Editor;
        else if (!inEditor && changed && commandLine.isEmpty() && targets.open)
            fate = Fate::CopyAndOpen;
        const QString copy = fate == Fate::Editor ? QString() : recoveredCopyPath(record, home);
        const bool homeInstead =
            !record.path.isEmpty() && !writableFolder(QFileInfo(record.path).absolutePath());
        const QString text =
            question(record, int(i), int(readable.size()), fate, changed, copy, homeInstead);
        // Answer 1 is 破棄, so the loop runs at least once. A No to the confirmation asks the main
        // question again, and a negative answer means the box was closed.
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
            removeRecoveryFile(path);
            continue;
        }
        // inEditor is set even when restore fails. In that case the recovery file stays for the
        // next start.
        if (fate == Fate::Editor) {
            inEditor = true;
            if (targets.restore(record))
                removeRecoveryFile(path);
            continue;
        }
        QString error;
        const QString saved = saveCopy(record, copy, home, &error);
        // On failure the recovery file stays, and its path is named so the text is not lost.
        if (saved.isEmpty()) {
            msg.show(QStringLiteral("復元した内容を保存できませんでした。\n%1\n"
                                    "復元用のファイルは残してあります。\n%2")
                         .arg(error, QDir::toNativeSeparators(path)),
                     MsgButtons::Ok, MsgIcon::Exclamation, kRecoveryTitle);
            continue;
        }
        removeRecoveryFile(path);
        // A copy saved where the question said is opened without a further message. One saved
        // elsewhere, such as the home folder, is announced first.
        if (fate == Fate::CopyAndOpen && saved == copy && targets.open(saved)) {
            inEditor = true;
            continue;
        }
        msg.show(QStringLiteral("%1 の編集を、次のファイルに保存しました。\n%2")
                     .arg(shownPath(record), QDir::toNativeSeparators(saved)),
                 MsgButtons::Ok, MsgIcon::Information, kRecoveryTitle);
        if (fate == Fate::CopyAndOpen && targets.open(saved))
            inEditor = true;
    }
    return inEditor;
}

} // namespace ruko
