#pragma once

#include <QDialog>
#include <QSize>
#include <memory>

class QLabel;
class QPushButton;

namespace ruko {

class MsgBox;
class ProgramStarter;
class Registry;

// What the About window is given from outside; null: the real thing, owned by the window.
struct AboutOptions
{
    MsgBox *msgBox = nullptr;
    ProgramStarter *starter = nullptr;
    Registry *registry = nullptr;
};

// The version window: modeless, without an owner, deleted when it closes. Its
// pictures come from the program's resources, which the application registers.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(const AboutOptions &options = {});
    ~frmAbout() override;

    QLabel *image1() const { return m_image1; }
    QLabel *lblVersion() const { return m_lblVersion; }
    QLabel *lblDescription(int index) const { return m_lblDescription[index]; }
    QLabel *label1() const { return m_label1; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdSysInfo() const { return m_cmdSysInfo; }

    void StartSysInfo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void setOuterSizeTwips(double width, double height);
    void fitOuterSize();

    std::unique_ptr<MsgBox> m_ownMsgBox;
    std::unique_ptr<ProgramStarter> m_ownStarter;
    std::unique_ptr<Registry> m_ownRegistry;
    MsgBox *m_msgBox = nullptr;
    ProgramStarter *m_starter = nullptr;
    Registry *m_registry = nullptr;

    QLabel *m_image1 = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription[2] = {};
    QLabel *m_label1 = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdSysInfo = nullptr;

    // Outer size asked for before the window manager's frame was known.
    QSize m_requestedOuter;
};

} // namespace ruko
