#pragma once

#include <QString>
#include <memory>

namespace ruko {

struct EditorState;
class Document;
class MsgBox;
class QtTextBox;
class RecoveryKeeper;

// This editor's recovery file in `folder`: it keeps the text box's text with the
// document's file, encoding and line ends while edits are unsaved.
std::unique_ptr<RecoveryKeeper> keepRecovery(const QString &folder, QtTextBox &text1,
                                             const EditorState &state, Document &document);

// The question at start about texts that editors which died left in the keeper's
// folder. True when one was put into the editor, kept safe by this editor's file;
// a text of another file than `commandLineFile` is saved beside its file instead.
bool offerRecoveryAtStart(RecoveryKeeper &keeper, Document &document, MsgBox &msg,
                          const QString &commandLineFile);

} // namespace ruko
