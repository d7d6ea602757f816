#pragma once

#include "core/editorstate.h"
#include "settings/settingsfile.h"

#include <QHash>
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
class Form2;
class Form3;
class JavaBuild;
class MsgBox;
class PrinterSurface;
class ProgramStarter;
class QtDialogBackend;
class QtTextBox;
class RecoveryKeeper;
class Registry;
class SettingsStore;
class StatusBar1;
class TextBox;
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

class Form1 : public QMainWindow, private SettingsTarget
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
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QToolBar *toolbar1() const { return m_toolbar; }
    StatusBar1 *statusBar1() const { return m_statusBar; }
    QWidget *innerArea() const { return m_inner; }
    // The 編集 menu's find bar and 行へ移動, recent files and the view switches.
    Editing &editing() { return *m_editing; }

    void Toolbar1_ButtonClick(int index);
    void ver_Click();

    // Compile and Run, tool locations and the applet size.
    JavaBuild &javaBuild() { return *m_build; }
    // Where the consoles that Compile and Run start send their diagnostics.
    ConsoleLink &consoleLink() { return *m_link; }
    void compile();
    void dandan();

    QString settingsFolder() const { return m_settingsDir; }
    // This editor's recovery file, and the end of a session (a logout): the file is
    // written at once and kept for the next start.
    RecoveryKeeper &recoveryKeeper() { return *m_keeper; }
    void endSession();
    // The values st.dat would receive now.
    SettingsValues currentSettings() const;

    // Outer measures of the window, frame included, in twips.
    void setOuterWidthTwips(double twips);
    void setOuterHeightTwips(double twips);
    void setTopTwips(double twips);
    void setLeftTwips(double twips);

    // Snippet palette (Form2) and snippet editor (Form3).
    void thyo_Click();
    void tcha_Click();
    void inser(qint16 oin);
    void chaq(qint16 oin);
    void btin(const QString &btx, const QString &btb, qint16 btp, qint16 oin);
    Form2 *palette() const;
    Form3 *snippetEditor() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAction *addAction(QMenu *menu, const QString &name, const QString &caption);
    void createMenus();
    void createToolbar();
    void createStatusBar();
    void createJavaBuild();
    // The warm compiler follows the chosen javac and the document's folder.
    void keepCompileService();
    void createRecoveryKeeper(const QString &folder);
    void Form_Load(const QString &commandLine);
    void Form_Resize();
    void Text1_KeyPress(qint16 keyAscii);
    void Text1_Change();
    void fprin_Click();
    void readsettings();
    void writesettings();
    bool applyRecord(SettingsRecord record, int slot, const SettingsValues &values) override;
    bool placeOnAScreen();
    QSize frameExtra() const;
    void honourRequestedSize();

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
    QHash<QString, QAction *> m_actions;
    QWidget *m_inner = nullptr;
    QToolBar *m_toolbar = nullptr;
    StatusBar1 *m_statusBar = nullptr;
    QString m_settingsDir;
    std::unique_ptr<SettingsStore> m_settings;
    // Outer size asked for before the window manager's frame was known.
    QSize m_requestedOuter;
    int m_text1Height = -1; // pixels the layout gives the text box, find bar included
    // A measure in twips and the pixels it gave: while the window keeps those pixels,
    // the twips are written back as they were read, so nothing drifts by rounding.
    struct Measure
    {
        double twips = 0;
        int pixels = 0;
        bool known = false;
        double twipsFor(int current) const;
    };
    Measure m_width, m_height, m_top, m_left;

    // Snippet windows: ownerless, deleted when closed, and by this window's end.
    Form2 &form2();
    void closeSnippetWindows();
    QPointer<Form2> m_form2;
    QPointer<Form3> m_form3;
    // The About window may outlive this one: it gets only what was given from
    // outside, never what this window owns.
    QPointer<frmAbout> m_about;
    MsgBox *m_givenMsgBox = nullptr;
    ProgramStarter *m_givenStarter = nullptr;
    Registry *m_givenRegistry = nullptr;
};

} // namespace ruko
