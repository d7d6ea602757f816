/*
 * Ties a RecoveryKeeper to the text box and the document, and runs the start-up recovery question
 * with callbacks into the document. The keeper's lambdas hold references to text1, state and
 * document. A text is restored through the document, and its recovery file counts as handled only
 * once this editor's own file holds it.
 */
#include "recoverywiring.h"

#include "core/editorstate.h"
#include "editor/document.h"
#include "platform/qttextbox.h"
#include "platform/textsnapshot.h"
#include "recoverykeeper.h"
#include "recoveryoffer.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

namespace ruko {

std::unique_ptr<RecoveryKeeper> keepRecovery(const QString &folder, QtTextBox &text1,
                                             const EditorState &state, Document &document)
{
    auto keeper = std::make_unique<RecoveryKeeper>(
        folder,
        [&text1, &state, &document] {
            RecoveryRecord r;
            // The path is kept only when state.fhave is 1; otherwise the empty path makes the
            // offer treat the text as untitled.
            r.path = state.fhave == 1 ? state.fpath : QString();
            r.encoding = document.encoding();
            r.lineEnds = document.lineEnds();
            r.caret = text1.selStart();
            return r;
        },
        [&text1] { return text1.isModified(); });
    RecoveryKeeper *k = keeper.get();
    // Every change of the text is kept, whatever made it.
    k->follow(TextSnapshot::of(text1.widget()->document()));
    // Only a change to unmodified counts: a save, an open, or an undo back to the file.
    QObject::connect(text1.widget()->document(), &QTextDocument::modificationChanged, k,
                     [k](bool modified) {
                         if (!modified)
                             k->editsSettled();
                     });
    return keeper;
}

bool offerRecoveryAtStart(RecoveryKeeper &keeper, Document &document, MsgBox &msg,
                          const QString &commandLineFile)
{
    RecoveryTargets targets;
    // After the document takes the text, flushNow writes the keeper's own file. Restore reports
    // success only if that file exists, so the old recovery file is removed only when the text is
    // held again.
    targets.restore = [&keeper, &document](const RecoveryRecord &r) {
        document.restoreEdits(r.text, r.path, r.encoding, r.lineEnds, r.caret);
        keeper.flushNow();
        return QFileInfo::exists(keeper.filePath());
    };
    targets.open = [&document](const QString &path) {
        return document.openFile(path) == Document::Opened::Yes;
    };
    targets.commandLineFile = commandLineFile;
    // The folder searched is the one holding this keeper's file.
    return offerRecoveries(QFileInfo(keeper.filePath()).path(), QDir::homePath(), msg, targets);
}

} // namespace ruko
