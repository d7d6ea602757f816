#pragma once

#include "liveerrors.h"

#include <memory>

namespace ruko {

struct EditorState;
class CompileService;
class Document;
class JavaBuild;
class QtTextBox;
class StatusBar1;

// Feeds the text box's changes to `errors` and shows what it finds: a wave under each
// error, javac's message as its tooltip, and the count in the status bar's panel 4
// (when there is a bar).
void showLiveErrors(LiveErrors &errors, QtTextBox &box, StatusBar1 *bar);

// The editor's errors as it is typed, checked by the warm compiler with the options
// Compile gives javac, and shown in the box and the bar.
std::unique_ptr<LiveErrors> wireLiveErrors(QtTextBox &box, const EditorState &state,
                                           const Document &document, const JavaBuild &build,
                                           CompileService &service, StatusBar1 *bar);

} // namespace ruko
