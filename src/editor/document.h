#pragma once

#include "core/codec.h"
#include "core/filestamp.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ruko {

struct EditorState;
class TextBox;
class CommonDialog;
class MsgBox;

extern const QString kJavaFilter;

// The question put before a changed text would be lost: on closing, and before
// another text replaces an edited one.
extern const QString kSaveQuestion;
extern const QString kSaveQuestionTitle;

// The questions before a text or a file on disk is given up for the other one.
extern const QString kOverwriteChangedQuestion;
extern const QString kReloadQuestion;

// The window caption for a document caption: a leading '*' while there are unsaved edits.
QString captionWithMark(const QString &caption, bool edited);

// The new-document template and where its selection ("new") lies.
QString newDocumentTemplate();
constexpr qint64 kTemplateCaret = 133;
constexpr qint64 kTemplateSelection = 3;

// The path inside a command-line argument: one pair of surrounding quotes goes.
QString commandLinePath(const QString &argument);

// Reads a document file into the editor's CR LF text, and where asked, the
// file's line-end style. False with a reason when the file cannot be read or its
// bytes are no text the editor knows.
bool readDocumentFile(const QString &path, QString *text, TextEncoding *encoding, QString *error,
                      LineEndStyle *lineEnds = nullptr);

// New, open, load and save of the one document, over the text box and the shared dialog.
class Document
{
public:
    using CaptionSetter = std::function<void(const QString &)>;

    Document(EditorState &state, TextBox &text1, CommonDialog &dialog, MsgBox &msg,
             CaptionSetter setCaption);

    void newdoc();
    void opendoc();
    bool loaddoc();
    // Both return true only when the text was written.
    bool saveas();
    bool savedoc();
    void dropFiles(const QStringList &paths);
    // Opens a file as the Open dialog would, after the usual question about unsaved
    // edits (a recent file, a console's link). Missing when the file is gone (a
    // message says so), Kept when the text stays as it was.
    enum class Opened { Yes, Missing, Kept };
    Opened openFile(const QString &path);
    void openCommandLine(const QString &argument);
    // A text kept from an editor that ended without saving it: in the editor as an
    // edited text of `path` (none when empty), so that 上書き保存 writes it there.
    void restoreEdits(const QString &text, const QString &path, TextEncoding encoding,
                      LineEndStyle lineEnds, qint64 caret);

    // When the text was edited since it was opened, saved or set to the template,
    // asks whether to save it first. True when the caller may replace the text:
    // the answer was No, or Yes and the text reached its file.
    bool askToSaveEdits();

    // The document's file, empty when the text has none.
    QString filePath() const;
    // What the file was on disk when it was last opened or saved here: a save over a
    // file that differs now asks first. The editor's own saves update it.
    const FileStamp &diskStamp() const { return m_diskStamp; }
    void setDiskStamp(const FileStamp &stamp);
    // Reads the document's file again as 開く does, after a question when the text
    // has unsaved edits. True when the file's text is in the editor.
    bool reload();
    // Told whenever the file or what it was on disk changes: opened, saved, new.
    std::function<void()> onDiskStampChanged;

    TextEncoding encoding() const { return m_encoding; }
    // How the text's lines end in its file: read by loaddoc, CR LF with a final
    // line end for a new text; saving writes the text that way.
    LineEndStyle lineEnds() const { return m_lineEnds; }
    void setLineEnds(LineEndStyle lineEnds) { m_lineEnds = lineEnds; }

    // Told the path of every file opened or saved.
    std::function<void(const QString &)> onFileUsed;

private:
    bool writeTo(const QString &path);
    bool overwriteAllowed();
    void tellDiskStamp();
    void showError(const QString &text);
    void cannotOpen(const QString &path, const QString &reason);
    void used(const QString &path);

    EditorState &m_state;
    TextBox &m_text1;
    CommonDialog &m_dialog;
    MsgBox &m_msg;
    CaptionSetter m_setCaption;
    TextEncoding m_encoding = TextEncoding::System;
    LineEndStyle m_lineEnds;
    FileStamp m_diskStamp;
};

} // namespace ruko
