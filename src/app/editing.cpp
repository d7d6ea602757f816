/*
 * Builds the editing aids around the text box: edit-menu actions that call the editor widget's own
 * undo, clipboard and selection functions, the find bar, a go-to-line dialog and jumps between
 * marked errors, the recent-files submenu, and the view switches. The view settings are read from
 * the settings folder once, in the constructor, and are written back whenever a switch or the
 * recent list changes. Each write is followed by a rebuild of the recent submenu from the same
 * list. An event filter on the editor widget catches the first Ctrl+C made with a selection and
 * shows a floating hint near the caret.
 */
#include "editing.h"

#include "editor/document.h"
#include "platform/codemarks.h"
#include "platform/findbar.h"
#include "platform/gotoline.h"
#include "platform/msgbox.h"
#include "platform/qttextbox.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <numeric>

namespace ruko {

namespace {

const QString kCopyHint = QStringLiteral("Ctrl+C はコンパイルです。コピーは Ctrl+Insert です。");
// The hint label deletes itself after 8000 ms unless a key press has hidden it first.
constexpr int kHintMs = 8000;

} // namespace

Editing::Editing(QtTextBox &box, Document &document, MsgBox &msg, QString settingsFolder,
                 QWidget *barParent)
    : m_box(box), m_document(document), m_msg(msg), m_folder(std::move(settingsFolder)),
      m_view(readViewSettings(m_folder))
{
    m_bar = new FindBar(box, m_rules, barParent);
    // The filter sees ShortcutOverride and KeyPress events before the editor widget does;
    // eventFilter returns false, so it never swallows them.
    box.widget()->installEventFilter(this);
}

Editing::~Editing()
{
    // The bar refers to the rules this object holds.
    delete m_bar;
}

void Editing::addEditMenu(QMenu *menu, const AddAction &add)
{
    QPlainTextEdit *edit = m_box.widget();
    // An entry with a null name stands for a separator; any other entry becomes an action made by
    // add() under that object name, with its lambda run on triggered.
    struct Entry
    {
        const char *name;
        QString caption;
        QKeySequence keys;
        std::function<void()> run;
    };
    // Copy sits on Ctrl+Insert, the key the copy hint names, so Ctrl+C is not taken by this menu.
    const Entry entries[] = {
        {"editUndo", QStringLiteral("元に戻す"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         [edit] { edit->undo(); }},
        {"editRedo", QStringLiteral("やり直し"), QKeySequence(Qt::CTRL | Qt::Key_Y),
         [edit] { edit->redo(); }},
        {"editCut", QStringLiteral("切り取り"), QKeySequence(Qt::CTRL | Qt::Key_X),
         [edit] { edit->cut(); }},
        {"editCopy", QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
         [edit] { edit->copy(); }},
        {"editPaste", QStringLiteral("貼り付け"), QKeySequence(Qt::CTRL | Qt::Key_V),
         [edit] { edit->paste(); }},
        {"editSelectAll", QStringLiteral("すべて選択"), QKeySequence(Qt::CTRL | Qt::Key_A),
         [edit] { edit->selectAll(); }},
        {nullptr, {}, {}, {}},
        {"editFind", QStringLiteral("検索"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { m_bar->openFind(); }},
        {"editFindNext", QStringLiteral("次を検索"), QKeySequence(Qt::Key_F3),
         [this] { m_bar->findNext(); }},
        {"editFindPrevious", QStringLiteral("前を検索"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
         [this] { m_bar->findPrevious(); }},
        {"editReplace", QStringLiteral("置換"), QKeySequence(Qt::CTRL | Qt::Key_H),
         [this] { m_bar->openReplace(); }},
        {"editGoToLine", QStringLiteral("行へ移動"), QKeySequence(Qt::CTRL | Qt::Key_G),
         [this] { goToLine(); }},
        {nullptr, {}, {}, {}},
        {"editNextError", QStringLiteral("次のエラー"), QKeySequence(Qt::Key_F8),
         [this] { goToError(true); }},
        {"editPreviousError", QStringLiteral("前のエラー"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
         [this] { goToError(false); }},
    };
    for (const Entry &e : entries) {
        if (!e.name) {
            menu->addSeparator();
            continue;
        }
        QAction *act = add(menu, QString::fromLatin1(e.name), e.caption);
        act->setShortcut(e.keys);
        // Giving this as the context ends each connection when this object is destroyed.
        connect(act, &QAction::triggered, this, e.run);
    }
}

void Editing::addRecentMenu(QMenu *files)
{
    // The submenu is kept so that fileUsed and openRecent can refill it later.
    m_recent = files->addMenu(QStringLiteral("最近使ったファイル"));
    m_recent->setObjectName(QStringLiteral("recentFiles"));
    fillRecentMenu();
}

void Editing::fillRecentMenu()
{
    // Before addRecentMenu there is no submenu, but the list still changes and is stored.
    if (!m_recent)
        return;
    m_recent->clear();
    for (const QString &path : std::as_const(m_view.recentFiles)) {
        QString caption = QDir::toNativeSeparators(path);
        // Doubling '&' makes a path such as C:\A&B\x.java show literally instead of turning B into
        // a mnemonic; replace edits only the caption copy.
        QAction *act = m_recent->addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        // The stored path is captured, not the caption, so native separators and doubled
        // ampersands never reach openRecent.
        connect(act, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    // An empty list greys the submenu out.
    m_recent->setEnabled(!m_view.recentFiles.isEmpty());
}

void Editing::addViewMenu(QMenu *sett, const AddAction &add)
{
    QMenu *view = sett->addMenu(QStringLiteral("表示"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // Each switch is stored and shown by the text box, at start and on every toggle.
    struct Switch
    {
        const char *name;
        QString caption;
        // A pointer to member lets one loop read and write each switch's bool in m_view.
        bool ViewSettings::*field;
        std::function<void(bool)> apply;
    };
    const Switch switches[] = {
        {"viewColours", QStringLiteral("色分け"), &ViewSettings::colours,
         [this](bool on) { m_box.setSyntaxColours(on); }},
        {"viewLineNumbers", QStringLiteral("行番号"), &ViewSettings::lineNumbers,
         [this](bool on) { m_box.setLineNumbersVisible(on); }},
        {"viewFullWidthSpace", QStringLiteral("全角スペースを表示"), &ViewSettings::fullWidthSpace,
         [this](bool on) { m_box.setFullWidthSpaceMarks(on); }},
        {"viewLiveErrors", QStringLiteral("入力中にエラーを表示"), &ViewSettings::liveErrors,
         [this](bool on) { emit liveErrorsSwitched(on); }},
    };
    for (const Switch &s : switches) {
        QAction *act = add(view, QString::fromLatin1(s.name), s.caption);
        act->setCheckable(true);
        act->setChecked(m_view.*s.field);
        // setChecked runs before the connect below, so its toggled signal reaches no handler; this
        // direct call is what applies the stored value at start.
        s.apply(m_view.*s.field);
        // field and apply are copied into the lambda because the switches array is local and is
        // gone once this returns.
        connect(act, &QAction::toggled, this, [this, field = s.field, apply = s.apply](bool on) {
            m_view.*field = on;
            apply(on);
            storeView();
        });
    }
}

void Editing::storeView()
{
    // Written at once: the switches and the list then survive any end of the program.
    writeViewSettings(m_folder, m_view);
}

void Editing::fileUsed(const QString &path)
{
    // List, file, then menu, in that order, so the menu shows what was written.
    m_view.recentFiles = withRecentFile(m_view.recentFiles, path);
    storeView();
    fillRecentMenu();
}

void Editing::openRecent(const QString &path)
{
    // Only a Missing result drops the entry; every other result of openFile leaves the list as it
    // is.
    if (m_document.openFile(path) != Document::Opened::Missing)
        return;
    // removeAll drops every copy of the path, not just the first.
    m_view.recentFiles.removeAll(path);
    storeView();
    fillRecentMenu();
}

void Editing::goToLine()
{
    QPlainTextEdit *edit = m_box.widget();
    auto *dialog = new GoToLineDialog(edit->textCursor().blockNumber() + 1,
                                      edit->document()->blockCount(), edit->window());
    // With WA_DeleteOnClose each call makes a fresh dialog that frees itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &GoToLineDialog::lineChosen, this, [this](int line) {
        showLine(*m_box.widget(), line);
        m_box.widget()->setFocus();
    });
    dialog->open();
}

void Editing::goToError(bool forward)
{
    const QList<CodeMarks::Span> marks = m_box.codeMarks()->outsideMarks();
    // With no marks, the caret stays where it is and no tooltip appears.
    if (marks.isEmpty())
        return;
    // Indices are sorted instead of the marks, and stably, so marks with equal starts keep their
    // list order: starts 40, 10, 40 give the order 1, 0, 2.
    QList<int> order(marks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&marks](int a, int b) { return marks[a].start < marks[b].start; });
    QPlainTextEdit *edit = m_box.widget();
    const int caret = edit->textCursor().position();
    // From the caret on, wrapping at either end; a caret inside an error goes back
    // to its start.
    int target = forward ? order.first() : order.last();
    // With starts 10, 40, 90 and the caret at 40, forward picks 90 and backward picks 10; from 95
    // forward wraps to 10, and from 10 backward wraps to 90.
    if (forward) {
        const auto it = std::find_if(order.cbegin(), order.cend(),
                                     [&](int i) { return marks[i].start > caret; });
        if (it != order.cend())
            target = *it;
    } else {
        const auto it = std::find_if(order.crbegin(), order.crend(),
                                     [&](int i) { return marks[i].start < caret; });
        if (it != order.crend())
            target = *it;
    }
    // Nothing selected: the learner reads the message, and a key typed then
    // replaces nothing.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(marks[target].start);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    edit->setFocus();
    QWidget *viewport = edit->viewport();
    // cursorRect is in viewport coordinates, so it is mapped through the viewport to place the tip
    // just under the caret.
    QToolTip::showText(viewport->mapToGlobal(edit->cursorRect().bottomLeft()), marks[target].tip,
                       viewport);
}

bool Editing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box.widget()) {
        // ShortcutOverride comes before any shortcut handles the key, so the hint appears even
        // though Ctrl+C also triggers its action.
        if (event->type() == QEvent::ShortcutOverride && !m_hinted) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_C) &&
                m_box.widget()->textCursor().hasSelection())
                showCopyHint();
        } else if (event->type() == QEvent::KeyPress && m_hint) {
            m_hint->hide();
        }
    }
    return false;
}

void Editing::showCopyHint()
{
    // Once a run: a learner who selects and presses Ctrl+C expects a copy.
    m_hinted = true;
    QPlainTextEdit *edit = m_box.widget();
    // The label is a child of the editor widget, so it floats over the text and goes when the
    // editor goes.
    auto *hint = new QLabel(kCopyHint, edit);
    hint->setObjectName(QStringLiteral("copyHint"));
    hint->setForegroundRole(QPalette::ToolTipText);
    hint->setBackgroundRole(QPalette::ToolTipBase);
    hint->setAutoFillBackground(true);
    hint->setFrameShape(QFrame::Box);
    hint->setMargin(3);
    hint->adjustSize();
    const QRect caret = edit->cursorRect();
    // The caret rect is mapped from the viewport into the editor's coordinates, 2 px below the
    // caret.
    QPoint at = edit->viewport()->mapTo(edit, caret.bottomLeft() + QPoint(0, 2));
    // Clamping keeps the label inside the editor: width 300, hint 120 and caret x 250 give x 180;
    // a hint wider than the editor starts at 0.
    at.setX(qBound(0, at.x(), qMax(0, edit->width() - hint->width())));
    // If the label would run past the bottom, it goes 2 px above the caret's top, but never above
    // 0.
    if (at.y() + hint->height() > edit->height())
        at.setY(qMax(0, edit->viewport()->mapTo(edit, caret.topLeft()).y() - hint->height() - 2));
    hint->move(at);
    hint->show();
    hint->raise();
    m_hint = hint;
    // With the label as context, the timer is dropped if the label has already been deleted with
    // the editor.
    QTimer::singleShot(kHintMs, hint, &QObject::deleteLater);
}

} // namespace ruko
