#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace ruko {

class Form1;

// Adds a named entry to a menu; rooms that bring menus of their own add through it.
using AddEntry = std::function<QAction *(QMenu *, const QString &, const QString &)>;

// One row of the main window's menus, in the order shown. A row opens a menu (in the
// bar when `menu` is empty), adds an entry with its key and what it runs, draws a
// separator (caption "-"), or lets another room fill its menu at that place.
struct MenuRoute
{
    QString menu; // object name of the menu the row goes in; empty: the menu bar
    QString name; // object name of the entry, separator or menu
    QString caption;
    QKeySequence key;
    std::function<void()> run;
    std::function<void(QMenu *, const AddEntry &)> fill;
    bool opensMenu = false;
};

// Every menu entry of the main window and the operation it runs.
QList<MenuRoute> mainMenuRoutes(Form1 &form);

// The menu bar and the toolbar built from the routes: each toolbar button runs the
// menu entry it stands for.
class MainMenus
{
public:
    MainMenus(QMenuBar *bar, QWidget *toolbarParent, const QList<MenuRoute> &routes);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    QToolBar *toolbar() const { return m_toolbar; }
    // Runs button `index` (1 to 8) as its menu entry; a separator does nothing.
    void Toolbar1_ButtonClick(int index);

private:
    QAction *addAction(QMenu *menu, const QString &name, const QString &caption);
    void createMenus(QMenuBar *bar, const QList<MenuRoute> &routes);
    void createToolbar(QWidget *parent);

    QHash<QString, QAction *> m_actions;
    QToolBar *m_toolbar = nullptr;
};

} // namespace ruko
