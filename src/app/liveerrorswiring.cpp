#include "liveerrorswiring.h"

#include "compile/javabuild.h"
#include "compile/jdkfolder.h"
#include "core/editorstate.h"
#include "editor/document.h"
#include "platform/codemarks.h"
#include "platform/qttextbox.h"
#include "platform/textsnapshot.h"
#include "statusbar1.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ruko {

namespace {

// The finding's span in the box. One that reaches over several lines (a whole class,
// a whole method) is marked on the line of javac's place alone, from there on: a
// learner sees where to look, not every line waved.
CodeMarks::Span spanOf(const QtTextBox &box, const LiveErrors::Finding &f)
{
    int start = box.toWidget(f.start);
    int end = box.toWidget(qMax(f.start, f.end));
    const QTextDocument *document = box.widget()->document();
    const QTextBlock first = document->findBlock(start);
    if (end > first.position() + first.length() - 1) {
        const QTextBlock line = document->findBlockByNumber(f.line - 1);
        if (line.isValid()) {
            const int place = line.position() + qBound(0, f.column - 1, line.length() - 1);
            if (place >= start && place <= end) {
                start = place;
                end = qMin(end, line.position() + line.length() - 1);
            }
        }
    }
    return CodeMarks::Span{start, end, f.message};
}

} // namespace

void showLiveErrors(LiveErrors &errors, QtTextBox &box, StatusBar1 *bar)
{
    QTextDocument *document = box.widget()->document();
    // Only a change of the text: a composition being typed, or a block laid out or
    // coloured again, is none.
    QObject::connect(TextSnapshot::of(document), &TextSnapshot::changed, &errors,
                     &LiveErrors::textChanged);
    QObject::connect(&errors, &LiveErrors::errorsChanged, box.widget(),
                     [&box, bar](const QList<LiveErrors::Finding> &found) {
                         // The findings are placed in the text that was checked, which
                         // is the text in the box now (CR LF counting two).
                         QList<CodeMarks::Span> spans;
                         for (const LiveErrors::Finding &f : found) {
                             if (f.start >= 0)
                                 spans.append(spanOf(box, f));
                         }
                         box.codeMarks()->setOutsideMarks(spans);
                         if (bar)
                             bar->setPanelText(4, errorCountText(found.size()));
                     });
}

std::unique_ptr<LiveErrors> wireLiveErrors(QtTextBox &box, const EditorState &state,
                                           const Document &document, const JavaBuild &build,
                                           CompileService &service, StatusBar1 *bar)
{
    QTextDocument *text = box.widget()->document();
    LiveErrors::Source source;
    source.length = [text] {
        // As the box's text: CR LF between lines.
        return qsizetype(text->characterCount()) - 1 + text->blockCount() - 1;
    };
    source.text = [&box] { return box.text(); };
    source.untouchedTemplate = [&state, &box] { return state.fhave == 0 && !box.isModified(); };
    source.filePath = [&document] { return document.filePath(); };
    source.jdkHome = [&state] { return state.jset != 0 ? jdkHome(state.jdir) : QString(); };
    source.options = [&build](const QString &folder) { return build.checkOptions(folder); };
    auto errors = std::make_unique<LiveErrors>(
        std::move(source), [&service](const CompileService::CheckRequest &request,
                                      CompileService::CheckAnswer answer) {
            service.check(request, std::move(answer));
        });
    showLiveErrors(*errors, box, bar);
    QObject::connect(&service, &CompileService::readyChanged, errors.get(),
                     &LiveErrors::serviceReadyChanged);
    return errors;
}

} // namespace ruko
