/*
 * Builds the version window: a black, fixed-size dialog with a picture, version and description
 * labels, and OK and system-information buttons, each placed from measures in twips. The message
 * box, program starter and registry come from the options, or are made and owned by the window
 * when not given, and the system-information button passes all three to StartSysInfo. The
 * constructor ends with Form_Load, which sets the final title and version text and asks for an
 * outer size. fitOuterSize then tries that size again on every move and resize until the window
 * manager's frame is known. Esc clicks OK, which closes the window, and the window is then
 * deleted.
 */
#include "frmabout.h"

#include "about/sysinfo.h"
#include "platform/programstarter.h"
#include "platform/qtmsgbox.h"
#include "platform/registry.h"
#include "platform/twips.h"
#include "version.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace ruko {

namespace {

const QString kTitle = QStringLiteral("Ruko Java");

// Design measures, in twips.
constexpr double kLeft = 2340;
constexpr double kTop = 1932;
constexpr double kInnerWidth = 6600;
constexpr double kInnerHeight = 3900;
constexpr double kOuterWidth = 6672;
constexpr double kOuterHeight = 4200;
constexpr double kImageWidth = 6144;
constexpr double kImageHeight = 3072;

// Each of the four measures is converted on its own, so the width and height are rounded
// separately rather than taken from rounded edges.
QRect twipsRect(double left, double top, double width, double height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

// The label's parent owns it, and the colour goes into its own palette's WindowText, so the label
// does not take the dialog's colour.
QLabel *makeLabel(QWidget *parent, const char *name, const QRect &place, const QColor &color,
                  bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QRect &place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

} // namespace

// The dialog has no parent. It is a tool window with only a title, a system menu and a close
// button, and Windows keeps its size fixed.
frmAbout::frmAbout(const AboutOptions &options)
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/rukojava.png")));
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window would not keep the program running; this one does.
    setAttribute(Qt::WA_QuitOnClose);
    setModal(false);

    // Each service is taken from the options when given. Otherwise it is made here and held in its
    // m_own pointer for the dialog's lifetime, so the raw pointer is never null afterwards.
    m_msgBox = options.msgBox;
    if (!m_msgBox) {
        m_ownMsgBox = std::make_unique<QtMsgBox>(this);
        m_msgBox = m_ownMsgBox.get();
    }
    m_starter = options.starter;
    if (!m_starter) {
        m_ownStarter = std::make_unique<QtProgramStarter>();
        m_starter = m_ownStarter.get();
    }
    m_registry = options.registry;
    if (!m_registry) {
        m_ownRegistry = makeSystemRegistry();
        m_registry = m_ownRegistry.get();
    }

    // The black Window colour and the auto-filled background paint the whole client area black,
    // which the white Label1 text needs.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(10.2);
    setFont(font);
    // The design inner size is only the starting size: fitOuterSize may make it larger later.
    setFixedSize(twipsToPixels(kInnerWidth), twipsToPixels(kInnerHeight));

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setScaledContents(true);
    m_image1->setPixmap(QPixmap(QStringLiteral(":/images/about.png")));
    m_image1->setGeometry(twipsRect(240, 240, kImageWidth, kImageHeight));

    // The labels over the picture are transparent: it shows through around their text.
    m_lblVersion = makeLabel(this, "lblVersion", twipsRect(2160, 1080, 3012, 228), Qt::black, true);
    m_lblVersion->setText(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"));
    m_lblDescription[0] =
        makeLabel(this, "lblDescription0", twipsRect(2160, 1440, 3888, 216), Qt::black);
    m_lblDescription[0]->setText(QStringLiteral("© Ruko Java 開発チーム"));
    m_lblDescription[1] =
        makeLabel(this, "lblDescription1", twipsRect(2160, 1800, 3888, 216), Qt::black);
    m_lblDescription[1]->setText(QStringLiteral("Qt 6 を使って作られています"));
    m_label1 = makeLabel(this, "Label1", twipsRect(240, 3360, 2652, 492), Qt::white);
    m_label1->setText(QStringLiteral("同梱の README.md を\nお読みください。"));

    m_cmdOK = makeButton(this, "cmdOK", QStringLiteral("OK"), twipsRect(3120, 3360, 1548, 345));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    m_cmdSysInfo = makeButton(this, "cmdSysInfo", QStringLiteral("ｼｽﾃﾑ情報."),
                              twipsRect(4800, 3360, 1548, 345));
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    move(twipsToPixels(kLeft), twipsToPixels(kTop));
    // Form_Load must come after the labels and the image exist, because it writes to m_lblVersion
    // and m_image1.
    Form_Load();
    m_cmdOK->setFocus();
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load()
{
    // This title replaces the one set in the constructor.
    setWindowTitle(kTitle + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    m_lblVersion->setText(QStringLiteral("Ver. %1.%2.%3")
                              .arg(RUKO_VERSION_MAJOR)
                              .arg(RUKO_VERSION_MINOR)
                              .arg(RUKO_VERSION_PATCH));
    m_image1->resize(twipsToPixels(kImageWidth), twipsToPixels(kImageHeight));
    // The 6672 by 4200 twips requested here include the window frame.
    setOuterSizeTwips(kOuterWidth, kOuterHeight);
}

void frmAbout::cmdOK_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    // The three pointers are dereferenced without checks; the constructor makes sure none is null.
    ruko::StartSysInfo(SysInfoServices(*m_registry, *m_starter, *m_msgBox));
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // OK is the cancel button too: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::setOuterSizeTwips(double width, double height)
{
    m_requestedOuter = QSize(twipsToPixels(width), twipsToPixels(height));
    fitOuterSize();
}

void frmAbout::fitOuterSize()
{
    // An invalid size means no request is waiting, or the last one was already met once the frame
    // was known.
    if (!m_requestedOuter.isValid())
        return;
    // Frame size is the outer size minus the client size, and it stays 0 by 0 until the window is
    // framed. For example, with a frame of 16 by 40 pixels the inner size is the request less 16
    // by 40, but never less than the design size.
    const QSize frame = frameGeometry().size() - geometry().size();
    // A frame thicker than the one the layout was made for must not cut the controls off.
    const QSize design(twipsToPixels(kInnerWidth), twipsToPixels(kInnerHeight));
    const QSize inner = (m_requestedOuter - frame).expandedTo(design);
    // The frame is known only once the window manager has framed the window.
    if (!frame.isNull())
        m_requestedOuter = QSize();
    // The size is set only when it differs, so the resize that setFixedSize causes, which calls
    // back here, stops once the sizes match.
    if (inner != size())
        setFixedSize(inner);
}

void frmAbout::moveEvent(QMoveEvent *event)
{
    // Moves and resizes are where the frame can first become known, so the base handler runs first
    // and the size is fitted again after it.
    QDialog::moveEvent(event);
    fitOuterSize();
}

void frmAbout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitOuterSize();
}

} // namespace ruko
