/*
 * Builds the main window's menu bar and toolbar from a flat list of rows. mainMenuRoutes gives the
 * rows in display order, and createMenus walks them once, keeping each opened menu by object name,
 * so a row's parent menu must come earlier in the list. Every action, whether from an entry, a
 * room or a toolbar button, is kept in m_actions by object name. The toolbar is built after the
 * menus because each button looks up the menu action it stands for, both to copy its enabled state
 * and to trigger it when clicked.
 */
#include "mainmenus.h"

#include "compile/javabuild.h"
#include "editing.h"
#include "editor/appearance.h"
#include "editor/document.h"
#include "form1.h"
#include "platform/qttextbox.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

namespace ruko {

namespace {

// A row that opens a menu; with an empty parent name it goes in the menu bar.
MenuRoute menu(const char *parent, const char *name, const QString &caption)
{
    MenuRoute r;
    r.menu = QString::fromLatin1(parent);
    r.name = QString::fromLatin1(name);
    r.caption = caption;
    r.opensMenu = true;
    return r;
}

MenuRoute entry(const char *parent, const char *name, const QString &caption,
                const QKeySequence &key, std::function<void()> run)
{
    MenuRoute r;
    r.menu = QString::fromLatin1(parent);
    r.name = QString::fromLatin1(name);
    r.caption = caption;
    r.key = key;
    r.run = std::move(run);
    return r;
}

// Just the caption "-", with no key or run; createMenus recognises a separator by that caption
// alone.
MenuRoute separator(const char *parent, const char *name)
{
    return entry(parent, name, QStringLiteral("-"), {}, {});
}

// A room has no name or caption; its fill gets the parent menu and AddEntry, so the entries it
// adds are registered by name too.
MenuRoute room(const char *parent, std::function<void(QMenu *, const AddEntry &)> fill)
{
    MenuRoute r;
    r.menu = QString::fromLatin1(parent);
    r.fill = std::move(fill);
    return r;
}

// The toolbar's buttons by index from 1, each with the menu entry it runs.
struct ToolRoute
{
    // Also the icon's file name in the resources and the button's action name; `entry` is the
    // object name of the menu action the button runs.
    const char *key; // null: a separator
    QString tip;
    const char *entry;
};

const ToolRoute *toolRoutes()
{
    // The row at position index - 1 is button `index`, so the order here is the order on the
    // toolbar.
    static const ToolRoute routes[] = {
        {"bnew", QStringLiteral("新規作成"), "fnew"},
        {"open", QStringLiteral("ファイルを開く"), "IDLOAD"},
        {"sabu", QStringLiteral("上書き保存"), "ffsave"},
        {nullptr, QString(), nullptr},
        {"compa", QStringLiteral("コンパイル"), "comp"},
        {"jikko", QStringLiteral("実行"), "ext"},
        {nullptr, QString(), nullptr},
        {"rint", QStringLiteral("印刷"), "fprin"},
    };
    return routes;
}
// Must equal the number of rows in toolRoutes, since both loops below index the array up to it.
constexpr int kToolButtons = 8;

} // namespace

QList<MenuRoute> mainMenuRoutes(Form1 &f)
{
    // Turns a JavaBuild member into a runnable; f.javaBuild() is looked up at each click, not when
    // the rows are built.
    const auto build = [&f](void (JavaBuild::*handler)()) {
        return [&f, handler] { (f.javaBuild().*handler)(); };
    };
    return {
        menu("", "IDFILES", QStringLiteral("ファイル")),
        entry("IDFILES", "fnew", QStringLiteral("新規作成"), QKeySequence(Qt::CTRL | Qt::Key_N),
              [&f] { f.document().newdoc(); }),
        entry("IDFILES", "IDLOAD", QStringLiteral("開く"), QKeySequence(Qt::CTRL | Qt::Key_O),
              [&f] { f.document().opendoc(); }),
        room("IDFILES", [&f](QMenu *m, const AddEntry &) { f.editing().addRecentMenu(m); }),
        separator("IDFILES", "ber"),
        entry("IDFILES", "IDSAVE", QStringLiteral("名前をつけて保存"), {},
              [&f] { f.document().saveas(); }),
        entry("IDFILES", "ffsave", QStringLiteral("上書き保存"), QKeySequence(Qt::CTRL | Qt::Key_S),
              [&f] { f.document().savedoc(); }),
        entry("IDFILES", "fprin", QStringLiteral("印刷"), {}, [&f] { f.fprin_Click(); }),
        entry("IDFILES", "comp", QStringLiteral("コンパイル"), QKeySequence(Qt::CTRL | Qt::Key_C),
              [&f] { f.compile(); }),
        entry("IDFILES", "ext", QStringLiteral("実行"), {}, build(&JavaBuild::runapplet)),
        separator("IDFILES", "SEP"),
        entry("IDFILES", "exit", QStringLiteral("終了"), QKeySequence(Qt::CTRL | Qt::Key_E),
              [&f] { f.close(); }),

        menu("", "editMenu", QStringLiteral("編集")),
        room("editMenu", [&f](QMenu *m, const AddEntry &add) { f.editing().addEditMenu(m, add); }),

        menu("", "sett", QStringLiteral("設定")),
        menu("sett", "ff", QStringLiteral("テキスト")),
        entry("ff", "ffont", QStringLiteral("フォント"), {},
              [&f] { ffont_Click(f.commonDialog1(), f.text1Box()); }),
        entry("ff", "fcor", QStringLiteral("フォントカラー"), {},
              [&f] { fcor_Click(f.commonDialog1(), f.text1Box()); }),
        entry("ff", "fcolo", QStringLiteral("背景カラー"), {},
              [&f] { fcolo_Click(f.commonDialog1(), f.text1Box()); }),
        room("sett", [&f](QMenu *m, const AddEntry &add) { f.editing().addViewMenu(m, add); }),
        entry("sett", "fsize", QStringLiteral("アプレットサイズ"), {},
              build(&JavaBuild::fsize_Click)),
        menu("sett", "tform", QStringLiteral("ツールフォーム")),
        entry("tform", "thyo", QStringLiteral("表示"), {}, [&f] { f.thyo_Click(); }),
        entry("tform", "tcha", QStringLiteral("変更"), {}, [&f] { f.tcha_Click(); }),
        separator("sett", "brt"),
        menu("sett", "jfi", QStringLiteral("Java File")),
        entry("jfi", "javac", QStringLiteral("javac"), {}, build(&JavaBuild::javac_Click)),
        entry("jfi", "viewer", QStringLiteral("appletviewer"), {}, build(&JavaBuild::viewer_Click)),

        menu("", "hi", QStringLiteral("ヘルプ")),
        entry("hi", "ver", QStringLiteral("バージョン情報"), {}, [&f] { f.ver_Click(); }),
    };
}

MainMenus::MainMenus(QMenuBar *bar, QWidget *toolbarParent, const QList<MenuRoute> &routes)
{
    // The menus come first: createToolbar reads their actions' enabled state.
    createMenus(bar, routes);
    createToolbar(toolbarParent);
}

QAction *MainMenus::addAction(QMenu *menu, const QString &name, const QString &caption)
{
    auto *act = menu->addAction(caption);
    act->setObjectName(name);
    m_actions.insert(name, act);
    return act;
}

void MainMenus::createMenus(QMenuBar *bar, const QList<MenuRoute> &routes)
{
    QHash<QString, QMenu *> menus;
    // Rooms add through addAction, so their entries can be found with action() like any other.
    const AddEntry add = [this](QMenu *menu, const QString &name, const QString &caption) {
        return addAction(menu, name, caption);
    };
    for (const MenuRoute &r : routes) {
        // No menu is named "" in this map, so a row bound for the bar gets null and opensMenu adds
        // it to the bar.
        QMenu *parent = menus.value(r.menu);
        if (r.opensMenu) {
            QMenu *m = parent ? parent->addMenu(r.caption) : bar->addMenu(r.caption);
            m->setObjectName(r.name);
            menus.insert(r.name, m);
        } else if (r.fill) {
            r.fill(parent, add);
        } else if (r.caption == QLatin1String("-")) {
            parent->addSeparator()->setObjectName(r.name);
        } else {
            QAction *act = addAction(parent, r.name, r.caption);
            act->setShortcut(r.key);
            // The action is the context, so the connection goes with it.
            QObject::connect(act, &QAction::triggered, act, r.run);
        }
    }
}

void MainMenus::createToolbar(QWidget *parent)
{
    m_toolbar = new QToolBar(parent);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));
    // Counts from 1 to match the indices Toolbar1_ButtonClick takes.
    for (int index = 1; index <= kToolButtons; ++index) {
        const ToolRoute &b = toolRoutes()[index - 1];
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *act =
            m_toolbar->addAction(QIcon(QStringLiteral(":/icons/%1.png").arg(key)), b.tip);
        act->setObjectName(key);
        act->setToolTip(b.tip);
        m_actions.insert(key, act);
        // Each button is enabled as the menu entry it stands for.
        act->setEnabled(action(QString::fromLatin1(b.entry))->isEnabled());
        QObject::connect(act, &QAction::triggered, act,
                         [this, index] { Toolbar1_ButtonClick(index); });
    }
}

void MainMenus::Toolbar1_ButtonClick(int index)
{
    // An index outside 1 to 8, or a separator such as button 4 (no entry), does nothing.
    if (index < 1 || index > kToolButtons || !toolRoutes()[index - 1].entry)
        return;
    QAction *target = action(QString::fromLatin1(toolRoutes()[index - 1].entry));
    // A disabled menu entry keeps its button from running even if the button itself is enabled;
    // triggering the action runs the row's `run`.
    if (target && target->isEnabled())
        target->trigger();
}

} // namespace ruko
