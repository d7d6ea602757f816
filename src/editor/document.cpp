/*
 * Loads, creates and saves the single edited document, keeping the text box, the shared
 * EditorState fields fname, fpath, fhave and dirty, the caption, the file's encoding and line-end
 * style, and a disk stamp in step. newdoc, opendoc, dropFiles and openFile first pass
 * askToSaveEdits and reload asks its own question; all except newdoc then go through loaddoc,
 * which reads the file with readDocumentFile. Saving runs savedoc, then overwriteAllowed, then
 * writeTo, or saveas when fhave is 0. writeTo encodes strictly before anything is written and
 * refreshes the disk stamp from the written bytes. onDiskStampChanged and onFileUsed are optional
 * hooks, called only when set.
 */
#include "document.h"

#include "core/checkedfile.h"
#include "core/editorstate.h"
#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/textbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ruko {

const QString kJavaFilter = QStringLiteral("Javaソースファイル(*.java)|*.java");
const QString kSaveQuestion = QStringLiteral("製作中のファイルは保存されていません。\n"
                                             "ファイルを保存しますか？");
const QString kSaveQuestionTitle = QStringLiteral("Ruko Java －　警告");
const QString kOverwriteChangedQuestion =
    QStringLiteral("このファイルは、開いたあとでほかのプログラムによって変更されています。\n"
                   "上書き保存すると、その変更は失われます。上書きしますか？");
const QString kReloadQuestion = QStringLiteral("保存していない変更があります。\n"
                                               "再読み込みすると、この変更は失われます。"
                                               "再読み込みしますか？");

namespace {

const QString kCaptionSuffix = QStringLiteral(" - Ruko Java");
const QString kTitle = QStringLiteral("Ruko Java");

QString captionFor(const QString &path)
{
    return path + kCaptionSuffix;
}

} // namespace

// Prefixes the asterisk only when edited is true, e.g. "a.java - Ruko Java" becomes "*a.java -
// Ruko Java".
QString captionWithMark(const QString &caption, bool edited)
{
    return edited ? QLatin1Char('*') + caption : caption;
}

QString newDocumentTemplate()
{
    // kTemplateCaret and kTemplateSelection are fixed offsets into this exact text, so changing
    // any line's length or the separator used by the join shifts where they land.
    const QString slashes(37, QLatin1Char('/'));
    const QStringList lines = {
        slashes,
        QStringLiteral("//\tタイトル："),
        QStringLiteral("//\t製作者\t："),
        QStringLiteral("//\t製作日\t："),
        QStringLiteral("//\t更新履歴："),
        slashes,
        QString(),
        QStringLiteral("public class new extends  implements  {"),
        QStringLiteral("\t"),
        QStringLiteral("}"),
    };
    // Joined with CR LF, the editor's own line end, and with no break after the closing brace.
    return lines.join(QStringLiteral("\r\n"));
}

QString commandLinePath(const QString &argument)
{
    // Strips quotes only when both ends hold one and there are at least two characters. A lone
    // quote stays as it is, and a pair of quotes becomes empty, which loaddoc then refuses.
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) &&
        argument.endsWith(QLatin1Char('"')))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

namespace {

// Opens only a regular file: a FIFO or a device would block or never end.
bool openRegularFile(QFile &file, QString *error)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps open itself from waiting on a FIFO. Testing the open descriptor rather than
    // the path means the file checked is the very file that is read.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("通常のファイルではありません。");
        return false;
    }
    // On success QFile takes the descriptor and closes it itself; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
#else
    // Here the check is made on the path and the open is a separate step.
    if (!QFileInfo(file.fileName()).isFile()) {
        *error = QStringLiteral("通常のファイルではありません。");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

// The text widget keeps these as its own separators and would give back line
// breaks for them, so a file holding one is not opened rather than changed.
bool isWidgetSeparator(char16_t u)
{
    return u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

bool findWidgetSeparator(QStringView text, qint64 *line, char16_t *character)
{
    qint64 lineNo = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\r') {
            ++lineNo;
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (u == u'\n') {
            ++lineNo;
        } else if (isWidgetSeparator(u)) {
            *line = lineNo;
            *character = u;
            return true;
        }
    }
    return false;
}

} // namespace

// error is set on every false return. The line-end style is taken from the decoded text before it
// is converted to the editor's form, which would otherwise hide it.
bool readDocumentFile(const QString &path, QString *text, TextEncoding *encoding, QString *error,
                      LineEndStyle *lineEnds)
{
    QFile file(path);
    if (!openRegularFile(file, error))
        return false;
    QString decoded;
    // The device's own error is reported when the read failed; otherwise the bytes could not be
    // decoded.
    if (!decodeDeviceGuessing(file, &decoded, encoding)) {
        *error = file.error() != QFileDevice::NoError
                     ? file.errorString()
                     : QStringLiteral("文字コードを判別できません。");
        return false;
    }
    qint64 line = 0;
    char16_t separator = 0;
    // The character is shown as at least four upper-case hex digits, e.g. 0x2028 as U+2028.
    if (findWidgetSeparator(decoded, &line, &separator)) {
        *error = QStringLiteral("%1 行目に、編集できない文字 U+%2 があります。")
                     .arg(line)
                     .arg(QString::number(uint(separator), 16)
                              .toUpper()
                              .rightJustified(4, QLatin1Char('0')));
        return false;
    }
    if (lineEnds)
        *lineEnds = lineEndStyleOf(decoded);
    *text = fileTextToEditorText(std::move(decoded));
    return true;
}

Document::Document(EditorState &state, TextBox &text1, CommonDialog &dialog, MsgBox &msg,
                   CaptionSetter setCaption)
    : m_state(state), m_text1(text1), m_dialog(dialog), m_msg(msg),
      m_setCaption(std::move(setCaption))
{
}

void Document::showError(const QString &text)
{
    m_msg.show(text, MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
}

void Document::cannotOpen(const QString &path, const QString &reason)
{
    showError(QStringLiteral("ファイルを開けませんでした。\n%1\n%2")
                  .arg(QDir::toNativeSeparators(path), reason));
}

void Document::used(const QString &path)
{
    if (onFileUsed)
        onFileUsed(path);
}

bool Document::askToSaveEdits()
{
    if (!m_text1.isModified())
        return true;
    // Yes returns whatever savedoc returns, so a failed or cancelled save still keeps the text.
    // Cancel, and any other answer, keep it as well.
    switch (m_msg.show(kSaveQuestion, MsgButtons::YesNoCancel, MsgIcon::Exclamation,
                       kSaveQuestionTitle)) {
    case MsgAnswer::Yes:
        return savedoc();
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

void Document::newdoc()
{
    if (!askToSaveEdits())
        return;
    m_text1.setText(newDocumentTemplate());
    // setModified(false) comes after setText so that the template itself counts as no edit.
    m_text1.setModified(false);
    m_state.fname.clear();
    m_text1.setSelStart(kTemplateCaret);
    m_text1.setSelLength(kTemplateSelection);
    m_state.fpath.clear();
    m_state.fhave = 0;
    // The defaults come back so a later saveas writes the template as a new text, not in the last
    // file's encoding or line ends.
    m_encoding = TextEncoding::System;
    m_lineEnds = LineEndStyle();
    // The text belongs to no file now: the caption names none.
    m_setCaption(kTitle);
    setDiskStamp(FileStamp{});
}

void Document::opendoc()
{
    if (!askToSaveEdits())
        return;
    m_dialog.Filter = kJavaFilter;
    m_dialog.CancelError = true;
    // A cancel leaves fname and the text untouched.
    if (!m_dialog.ShowOpen())
        return;
    m_state.fname = m_dialog.FileName;
    if (!loaddoc())
        return;
    // dirty is cleared only after a successful load. On failure fname already holds the chosen
    // path, while fpath, fhave and the text stay as they were.
    m_state.dirty = kFalse;
}

// Makes fname the document's file only on success: text, encoding, line ends, fpath, fhave,
// caption and stamp change together. A failed read leaves everything but fname as it was. No
// question about edits is asked here; callers ask first.
bool Document::loaddoc()
{
    if (m_state.fname.isEmpty())
        return false;
    QString text;
    TextEncoding encoding = TextEncoding::System;
    LineEndStyle lineEnds;
    QString error;
    // Taken before the read: a change in between shows later as a change on disk.
    const FileStamp stamp = fileStampOf(m_state.fname);
    if (!readDocumentFile(m_state.fname, &text, &encoding, &error, &lineEnds)) {
        cannotOpen(m_state.fname, error);
        return false;
    }
    // The text is moved out and the local is left empty.
    m_text1.setText(std::exchange(text, QString()));
    m_text1.setModified(false);
    m_encoding = encoding;
    m_lineEnds = lineEnds;
    m_state.fpath = m_state.fname;
    m_state.fhave = 1;
    m_setCaption(captionFor(m_state.fname));
    setDiskStamp(stamp);
    used(m_state.fname);
    return true;
}

// Line ends are converted first and the text is then encoded strictly, so nothing reaches the disk
// when any character cannot be encoded. The stamp is refreshed only after a successful write, from
// the bytes written.
bool Document::writeTo(const QString &path)
{
    const QString text = m_text1.text();
    const QString fileText = editorTextToFileText(text, m_lineEnds);
    QByteArray bytes;
    if (!encodeStrict(fileText, m_encoding, &bytes)) {
        // Counted in the editor's text: the file's may end its lines with LF alone.
        const qint64 line = firstUnencodableLine(text, m_encoding);
        showError(QStringLiteral("%1 行目に、この文字コードで保存できない文字があります。\n"
                                 "保存を中止しました。\n%2")
                      .arg(line)
                      .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QString reason;
    if (!writeFileChecked(path, bytes, &reason)) {
        showError(QStringLiteral("ファイルを保存できませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    m_diskStamp = fileStampAfterWrite(path, bytes);
    return true;
}

bool Document::overwriteAllowed()
{
    // A file that is gone (or was never known here) is written without a word; one
    // that someone else changed is not overwritten unasked.
    if (!m_diskStamp.exists || !QFileInfo::exists(m_state.fpath) ||
        !fileChangedSince(m_state.fpath, m_diskStamp))
        return true;
    // Only an explicit Yes overwrites; any other answer keeps the file on disk.
    return m_msg.show(kOverwriteChangedQuestion, MsgButtons::YesNo, MsgIcon::Exclamation,
                      kSaveQuestionTitle) == MsgAnswer::Yes;
}

// fname takes the dialog's path before the write, so after a failed write fname names the new path
// while fpath and fhave still describe the old file.
bool Document::saveas()
{
    m_dialog.Filter = kJavaFilter;
    m_dialog.CancelError = true;
    if (!m_dialog.ShowSave())
        return false;
    m_state.fname = m_dialog.FileName;
    if (m_state.fname.isEmpty() || !writeTo(m_state.fname))
        return false;
    m_state.fpath = m_state.fname;
    m_state.fhave = 1;
    m_setCaption(captionFor(m_state.fname));
    m_state.dirty = kFalse;
    m_text1.setModified(false);
    tellDiskStamp();
    used(m_state.fname);
    return true;
}

bool Document::savedoc()
{
    // A text with no file goes to the dialog. Otherwise the write goes to fpath, not fname,
    // because opendoc, saveas and the other calls may have moved fname.
    if (m_state.fhave == 0)
        return saveas();
    if (!overwriteAllowed() || !writeTo(m_state.fpath))
        return false;
    m_state.dirty = kFalse;
    m_text1.setModified(false);
    tellDiskStamp();
    used(m_state.fpath);
    return true;
}

QString Document::filePath() const
{
    // Empty unless fhave is exactly 1.
    return m_state.fhave == 1 ? m_state.fpath : QString();
}

void Document::setDiskStamp(const FileStamp &stamp)
{
    m_diskStamp = stamp;
    tellDiskStamp();
}

void Document::tellDiskStamp()
{
    if (onDiskStampChanged)
        onDiskStampChanged();
}

bool Document::reload()
{
    // loaddoc reads fname, so fname is pointed back at fpath before the reload.
    if (m_state.fhave == 0)
        return false;
    if (m_text1.isModified() && m_msg.show(kReloadQuestion, MsgButtons::YesNo, MsgIcon::Exclamation,
                                           kSaveQuestionTitle) != MsgAnswer::Yes)
        return false;
    m_state.fname = m_state.fpath;
    if (!loaddoc())
        return false;
    m_state.dirty = kFalse; // as after 開く
    return true;
}

void Document::dropFiles(const QStringList &paths)
{
    if (paths.isEmpty() || !askToSaveEdits())
        return;
    // Only the first dropped path is opened; the rest are ignored.
    m_state.fname = paths.first();
    // A file just read holds no edit: the question before closing waits for one.
    if (loaddoc())
        m_state.dirty = kFalse;
}

Document::Opened Document::openFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // The read is still tried on a missing file only to get a reason for the message; its
        // other results are thrown away.
        QString text, error;
        TextEncoding encoding;
        readDocumentFile(path, &text, &encoding, &error);
        cannotOpen(path, error);
        return Opened::Missing;
    }
    // Kept covers both a declined question and a failed load.
    if (!askToSaveEdits())
        return Opened::Kept;
    m_state.fname = path;
    if (!loaddoc())
        return Opened::Kept;
    m_state.dirty = kFalse; // as after 開く
    return Opened::Yes;
}

void Document::openCommandLine(const QString &argument)
{
    if (argument.isEmpty())
        return;
    m_state.fname = commandLinePath(argument);
    if (loaddoc())
        m_state.dirty = kFalse; // as after 開く
}

// Installs the kept text as modified and dirty, with fhave following whether path is empty. The
// caret is clamped into the new text, e.g. caret 500 in a 120-character text lands at 120. The
// stamp is taken from the file as it is now.
void Document::restoreEdits(const QString &text, const QString &path, TextEncoding encoding,
                            LineEndStyle lineEnds, qint64 caret)
{
    m_text1.setText(text);
    m_text1.setModified(true);
    m_encoding = encoding;
    m_lineEnds = lineEnds;
    m_state.fname = path;
    m_state.fpath = path;
    m_state.fhave = path.isEmpty() ? 0 : 1;
    // With no path the caption is left as it was.
    if (!path.isEmpty())
        m_setCaption(captionFor(path));
    m_text1.setSelStart(qBound<qint64>(0, caret, m_text1.length()));
    m_state.dirty = kTrue;
    setDiskStamp(path.isEmpty() ? FileStamp{} : fileStampOf(path));
}

} // namespace ruko
