#pragma once

#include "editor/search.h"
#include "settings/viewsettings.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace ruko {

class Document;
class FindBar;
class MsgBox;
class QtTextBox;

// The editing aids beside the original menus: the 編集 menu with the find bar and
// 行へ移動 and the moves between errors, 最近使ったファイル, the view switches of 設定 › 表示 and
// the file that keeps them, and the hint that Ctrl+C compiles.
class Editing : public QObject
{
    Q_OBJECT
public:
    using AddAction = std::function<QAction *(QMenu *, const QString &, const QString &)>;

    Editing(QtTextBox &box, Document &document, MsgBox &msg, QString settingsFolder,
            QWidget *barParent);
    ~Editing() override;

    void addEditMenu(QMenu *menu, const AddAction &add);
    void addRecentMenu(QMenu *files);
    void addViewMenu(QMenu *sett, const AddAction &add);

    FindBar *findBar() const { return m_bar; }
    QMenu *recentMenu() const { return m_recent; }
    const ViewSettings &viewSettings() const { return m_view; }

    // A file was opened or saved: it goes to the front of 最近使ったファイル.
    void fileUsed(const QString &path);
    void openRecent(const QString &path);
    void goToLine();
    // Moves the caret to the start of the next (or previous) error marked in the text,
    // from the last to the first and back, and shows its message there.
    void goToError(bool forward);

signals:
    // 入力中にエラーを表示 was switched.
    void liveErrorsSwitched(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRecentMenu();
    void storeView();
    void showCopyHint();

    QtTextBox &m_box;
    Document &m_document;
    MsgBox &m_msg;
    QString m_folder;
    TextSearchRules m_rules;
    FindBar *m_bar = nullptr;
    QMenu *m_recent = nullptr;
    ViewSettings m_view;
    bool m_hinted = false;
    QPointer<QLabel> m_hint;
};

} // namespace ruko
