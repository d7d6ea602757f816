#include "document.h"

#include "core/editorstate.h"
#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/textbox.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace ruko {

const QString kJavaFilter = QStringLiteral("Javaソースファイル(*.java)|*.java");

namespace {

const QString kCaptionSuffix = QStringLiteral(" - Ruko Java");
const QString kTitle = QStringLiteral("Ruko Java");

QString captionFor(const QString &path)
{
    return path + kCaptionSuffix;
}

} // namespace

QString newDocumentTemplate()
{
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
    return lines.join(QStringLiteral("\r\n"));
}

QString commandLinePath(const QString &argument)
{
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) &&
        argument.endsWith(QLatin1Char('"')))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

bool readDocumentFile(const QString &path, QString *text, TextEncoding *encoding, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QString decoded;
    {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            return false;
        }
        if (!decodeGuessing(bytes, &decoded, encoding)) {
            *error = QStringLiteral("文字コードを判別できません。");
            return false;
        }
    }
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

void Document::newdoc()
{
    m_text1.setText(newDocumentTemplate());
    m_state.fname.clear();
    m_text1.setSelStart(kTemplateCaret);
    m_text1.setSelLength(kTemplateSelection);
    m_state.fpath.clear();
    m_state.fhave = 0;
    m_encoding = TextEncoding::System;
}

void Document::opendoc()
{
    m_dialog.Filter = kJavaFilter;
    m_dialog.CancelError = true;
    if (!m_dialog.ShowOpen())
        return;
    m_state.fname = m_dialog.FileName;
    if (!loaddoc())
        return;
    m_state.dirty = kFalse;
}

bool Document::loaddoc()
{
    if (m_state.fname.isEmpty())
        return false;
    QString text;
    TextEncoding encoding = TextEncoding::System;
    QString error;
    if (!readDocumentFile(m_state.fname, &text, &encoding, &error)) {
        showError(QStringLiteral("ファイルを開けませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(m_state.fname), error));
        return false;
    }
    m_text1.setText(std::exchange(text, QString()));
    m_encoding = encoding;
    m_state.fpath = m_state.fname;
    m_state.fhave = 1;
    m_setCaption(captionFor(m_state.fname));
    return true;
}

bool Document::writeTo(const QString &path)
{
    const QString fileText = editorTextToFileText(m_text1.text());
    QByteArray bytes;
    if (!encodeStrict(fileText, m_encoding, &bytes)) {
        const qint64 line = firstUnencodableLine(fileText, m_encoding);
        showError(QStringLiteral("%1 行目に、この文字コードで保存できない文字があります。\n"
                                 "保存を中止しました。\n%2")
                      .arg(line)
                      .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        showError(QStringLiteral("ファイルを保存できませんでした。\n%1\n%2")
                      .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    return true;
}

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
    return true;
}

bool Document::savedoc()
{
    if (m_state.fhave == 0)
        return saveas();
    if (!writeTo(m_state.fpath))
        return false;
    m_state.dirty = kFalse;
    return true;
}

void Document::dropFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_state.fname = paths.first();
    loaddoc();
}

void Document::openCommandLine(const QString &argument)
{
    if (argument.isEmpty())
        return;
    m_state.fname = commandLinePath(argument);
    loaddoc();
}

} // namespace ruko
