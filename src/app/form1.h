#pragma once

#include "core/editorstate.h"
#include "mainmenus.h"
#include "settings/settingsfile.h"
#include "settingsbinding.h"
#include "snippethost.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QToolBar;

namespace ruko {

class CommonDialog;
class ConsoleLink;
class DialogBackend;
class Document;
class Editing;
class FileWatch;
class JavaBuild;
class LiveErrors;
class MsgBox;
class PrinterSurface;
class ProgramStarter;
class QtDialogBackend;
class QtTextBox;
class RecoveryKeeper;
class Registry;
class SettingsSaver;
class SettingsStore;
class StatusBar1;
class TextBox;
class WindowMeasures;
class frmAbout;

// What the main window is given from outside: the dialogs and message boxes it
// shows (Qt's, or scripted ones in tests), the command line and the settings folder.
struct Form1Options
{
    DialogBackend *dialogs = nullptr;  // null: Qt's dialogs
    MsgBox *msgBox = nullptr;          // null: Qt's message boxes
    ProgramStarter *starter = nullptr; // null: start programs for real
    Registry *registry = nullptr;      // null: this system's registry
    PrinterSurface *printer = nullptr; // null: the printer chosen in Qt's printer dialog
    QString commandLine;               // the first program argument, or empty
    QString settingsDir;               // where st.dat and jav.bat live; empty: the default
    // Where recovery files live; empty: "recovery" in a given settingsDir, else the
    // user's state folder.
    QString recoveryDir;
};

class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form1(const Form1Options &options, QWidget *parent = nullptr);
    ~Form1() override;

    EditorState &state() { return m_state; }
    TextBox &text1();
    QtTextBox &text1Box() { return *m_text1; }
    CommonDialog &commonDialog1() { return *m_dialog; }
    ProgramStarter &starter() { return *m_starter; }
    Document &document() { return *m_document; }
    QAction *action(const QString &name) const { return m_menus->action(name); }
    QToolBar *toolbar1() const { return m_menus->toolbar(); }
    StatusBar1 *statusBar1() const { return m_statusBar; }
    QWidget *innerArea() const { return m_inner; }
    // The 編集 menu's find bar and 行へ移動, recent files and the view switches.
    Editing &editing() { return *m_editing; }
    // The bar over the text when another program changes the file.
    FileWatch &fileWatch() { return *m_fileWatch; }

    void Toolbar1_ButtonClick(int index) { m_menus->Toolbar1_ButtonClick(index); }
    void ver_Click();
    void fprin_Click();

    // Compile and Run, tool locations and the applet size.
    JavaBuild &javaBuild() { return *m_build; }
    // Where the consoles that Compile and Run start send their diagnostics.
    ConsoleLink &consoleLink() { return *m_link; }
    // javac's errors under the text as it is typed.
    LiveErrors &liveErrors() { return *m_liveErrors; }
    void compile();
    void dandan();

    QString settingsFolder() const { return m_settingsDir; }
    // This editor's recovery file, and the end of a session (a logout): the file is
    // written at once and kept for the next start, and the consoles close.
    RecoveryKeeper &recoveryKeeper() { return *m_keeper; }
    void endSession();
    // The values st.dat would receive now.
    SettingsValues currentSettings() const { return m_binding->currentSettings(); }

    // Snippet palette (Form2) and snippet editor (Form3).
    void thyo_Click() { m_snippets->thyo_Click(); }
    void tcha_Click() { m_snippets->tcha_Click(); }
    void inser(qint16 oin) { m_snippets->inser(oin); }
    void chaq(qint16 oin) { m_snippets->chaq(oin); }
    void btin(const QString &btx, const QString &btb, qint16 btp, qint16 oin)
    {
        m_snippets->btin(btx, btb, btp, oin);
    }
    Form2 *palette() const { return m_snippets->palette(); }
    Form3 *snippetEditor() const { return m_snippets->snippetEditor(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createJavaBuild();
    // The warm compiler follows the chosen javac and the document's folder.
    void keepCompileService();
    void Form_Load(const QString &commandLine);
    void Form_Resize();
    void Text1_KeyPress(qint16 keyAscii);
    void Text1_Change();

    EditorState m_state;
    std::unique_ptr<QtDialogBackend> m_ownDialogs;
    std::unique_ptr<MsgBox> m_ownMsgBox;
    MsgBox *m_msgBox = nullptr;
    std::unique_ptr<ProgramStarter> m_ownStarter;
    ProgramStarter *m_starter = nullptr;
    std::unique_ptr<CommonDialog> m_dialog;
    std::unique_ptr<PrinterSurface> m_ownPrinter;
    PrinterSurface *m_printer = nullptr;
    std::unique_ptr<QtTextBox> m_text1;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<JavaBuild> m_build;
    std::unique_ptr<ConsoleLink> m_link;
    std::unique_ptr<Editing> m_editing;
    QString m_caption; // the caption without the mark of unsaved edits
    std::unique_ptr<RecoveryKeeper> m_keeper;
    std::unique_ptr<MainMenus> m_menus;
    QWidget *m_inner = nullptr;
    StatusBar1 *m_statusBar = nullptr;
    QString m_settingsDir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<WindowMeasures> m_measures;
    std::unique_ptr<SettingsBinding> m_binding;
    std::unique_ptr<SnippetHost> m_snippets;
    int m_text1Height = -1; // pixels the layout gives the text box, find bar included

    // The About window may outlive this one: it gets only what was given from
    // outside, never what this window owns.
    QPointer<frmAbout> m_about;
    MsgBox *m_givenMsgBox = nullptr;
    ProgramStarter *m_givenStarter = nullptr;
    Registry *m_givenRegistry = nullptr;
    // Both follow the pieces above and end before them.
    std::unique_ptr<FileWatch> m_fileWatch;
    std::unique_ptr<SettingsSaver> m_settingsSaver;
    // Asks the service and shows in the text box and the status bar: ends first.
    std::unique_ptr<LiveErrors> m_liveErrors;
};

} // namespace ruko
