/*
 * Provides the start-up splash and the about box, both built from one frameless, always-on-top
 * dialog. PictureBox is a widget drawn by a supplied paint function that reports clicks and double
 * clicks. TSplash starts a single-shot timer at creation that closes it. showSplash displays it
 * during start-up, while About1Click stops the timer, reveals the hidden panel controls and runs
 * it modally. Every way of closing ends in FormClose, which emits closing and then ends the
 * dialog.
 */
#include "app/unSplash.h"

#include "app/Artwork.h"
#include "platform/InterfaceFonts.h"
#include "platform/Platform.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace typoscope {

PictureBox::PictureBox(Painter painter, QWidget *parent) : QWidget(parent), m_painter(painter) {}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // All drawing is handed to the supplied function, together with the widget's full rectangle.
    m_painter(painter, rect());
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts as a click only inside the widget, so pressing and dragging off cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

namespace {

QPushButton *panelButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    // Panel buttons start hidden; only About1Click shows them.
    button->hide();
    return button;
}

PictureBox *panelIcon(QWidget *parent, const char *name, PictureBox::Painter painter, const QPoint &at)
{
    auto *icon = new PictureBox(painter, parent);
    icon->setObjectName(QLatin1String(name));
    icon->setGeometry(QRect(at, QSize(24, 24)));
    icon->setCursor(Qt::PointingHandCursor);
    // Panel icons start hidden as well and appear only in the about box.
    icon->hide();
    return icon;
}

} // namespace

TSplash::TSplash(Platform &platform, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_platform(platform)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("Typoscope"));
    setFixedSize(428, 229);

    Image1 = new PictureBox(&paintSplashPicture, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture covers the whole dialog and is created first, so the panel created after it is
    // stacked above.
    Image1->setGeometry(rect());
    connect(Image1, &PictureBox::doubleClicked, this, &TSplash::Image1DblClick);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(208, 136, 220, 93);
    Panel1->setAutoFillBackground(true);
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(87, 124, 181));
    Panel1->setPalette(panelPalette);

    lVersion = new QLabel(Panel1);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lVersion->setGeometry(8, 4, 204, 22);
    QFont versionFont = interfaceFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(19);
    versionFont.setBold(true);
    lVersion->setFont(versionFont);
    QPalette versionPalette = lVersion->palette();
    versionPalette.setColor(QPalette::WindowText, Qt::white);
    lVersion->setPalette(versionPalette);

    Image2 = panelIcon(Panel1, "Image2", &paintWebIcon, QPoint(16, 30));
    // The tooltip shows the same address that a click opens.
    Image2->setToolTip(kMakerWebAddress);
    connect(Image2, &PictureBox::clicked, this, &TSplash::Image2Click);
    Image3 = panelIcon(Panel1, "Image3", &paintMailIcon, QPoint(46, 30));
    Image3->setToolTip(kSupportMailAddress);
    connect(Image3, &PictureBox::clicked, this, &TSplash::Image3Click);

    Button1 = panelButton(Panel1, "Button1", QStringLiteral("Read Me.."), QRect(16, 60, 73, 25));
    connect(Button1, &QPushButton::clicked, this, &TSplash::Button1Click);
    Button2 = panelButton(Panel1, "Button2", QStringLiteral("Close"), QRect(95, 60, 66, 25));
    QFont closeFont = interfaceFont(QStringLiteral("Arial"));
    closeFont.setPixelSize(19);
    closeFont.setBold(true);
    Button2->setFont(closeFont);
    Button2->setCursor(Qt::PointingHandCursor);
    connect(Button2, &QPushButton::clicked, this, &TSplash::Button2Click);

    // Runs from creation, shown or not; the message loop delivers its tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TSplash::Timer1Timer);
    Timer1->start();
}

void TSplash::setVersionText(const QString &versionText)
{
    // E.g. "1.2.3" is shown as "v1.2.3".
    lVersion->setText(QStringLiteral("v") + versionText);
}

void TSplash::showSplash(const QString &versionText)
{
    setVersionText(versionText);
    show();
    raise();
    // Start-up goes on without the message loop; paint now so the box is seen.
    repaint();
    // The countdown restarts only if it is idle and has never fired, so a splash shown after the
    // timeout gets no second countdown.
    if (!Timer1->isActive() && !m_timerFired)
        Timer1->start();
}

void TSplash::About1Click(const QString &versionText)
{
    // Stopping the timer keeps a splash timeout still pending from closing the about box.
    Timer1->stop();
    for (QWidget *control : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button2),
                             static_cast<QWidget *>(Image2), static_cast<QWidget *>(Image3)})
        control->show();
    setVersionText(versionText);
    // If the splash is still on screen, the controls simply appear in it; otherwise the box runs
    // modally until it is closed.
    if (!isVisible())
        exec();
}

void TSplash::showEvent(QShowEvent *event)
{
    // The dialog is centred on the free area of its own screen, or of the primary screen when it
    // has none, before the base class shows it.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void TSplash::Timer1Timer()
{
    // The flag keeps a later showSplash from starting the countdown again.
    m_timerFired = true;
    FormClose();
    Timer1->stop();
}

void TSplash::Image1DblClick()
{
    FormClose();
}

void TSplash::Image2Click()
{
    m_platform.shellExecute(ShellVerb::Open, kMakerWebAddress);
}

void TSplash::Image3Click()
{
    // Spaces in the subject become %20, e.g. "a b" becomes "a%20b"; the body is left empty.
    m_platform.shellExecute(ShellVerb::Open, QStringLiteral("mailto:") + kSupportMailAddress +
                                                 QStringLiteral("?subject=") +
                                                 QString(kSupportMailSubject).replace(u' ', QStringLiteral("%20")) +
                                                 QStringLiteral("&body="));
    FormClose();
}

void TSplash::Button1Click()
{
    m_platform.shellExecute(ShellVerb::Open,
                            m_platform.specialFolder(SpecialFolder::System) + QStringLiteral("/License.txt"));
}

void TSplash::Button2Click()
{
    FormClose();
}

void TSplash::reject()
{
    // Escape and other rejections also go through FormClose, so closing is emitted and the dialog
    // ends as Accepted.
    FormClose();
}

void TSplash::FormClose()
{
    emit closing();
    // closing is emitted first, while the dialog is still shown; done then hides it and ends a
    // running exec().
    QDialog::done(QDialog::Accepted);
}

} // namespace typoscope
