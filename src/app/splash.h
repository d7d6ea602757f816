#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace ruko {

// The start-up window: closes after three seconds, on a character key or on a
// click on its frame, and says so once through closed().
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    static QString versionText(int major, int minor, int revision);

    QLabel *lblVersion() const { return m_version; }
    QLabel *lblPlatform() const { return m_platform; }
    QTimer *timer1() const { return m_timer; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_version = nullptr;
    QLabel *m_platform = nullptr;
    QTimer *m_timer = nullptr;
    bool m_closed = false;
};

} // namespace ruko
