/*
 * Hides the main window into a tray icon when it is minimised and brings it back from that icon.
 * An event filter on the window notices the minimise, and the icon's activation signal drives
 * restore and the context menu. A single-shot timer separates single from double clicks, and
 * m_hidden records whether the window is in the tray.
 */
#include "app/Tray.h"

#include "app/Artwork.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace typoscope {

Tray::Tray(QWidget *mainWindow, QMenu *poptray, std::function<bool()> menuMayOpen, QObject *parent)
    : QObject(parent), m_window(mainWindow), m_poptray(poptray), m_menuMayOpen(std::move(menuMayOpen)),
      m_trayAvailable(&QSystemTrayIcon::isSystemTrayAvailable)
{
    setObjectName(QStringLiteral("Tray"));
    m_icon = new QSystemTrayIcon(this);
    const QIcon appIcon = QApplication::windowIcon();
    // Falls back to the built-in program icon when the application has no window icon set.
    m_icon->setIcon(appIcon.isNull() ? programIcon() : appIcon);
    m_icon->setToolTip(QStringLiteral("Typoscope"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &Tray::iconActivated);

    // A single click waits out the double-click time, so a double click is
    // acted on once.
    m_pendingClick = new QTimer(this);
    m_pendingClick->setSingleShot(true);
    connect(m_pendingClick, &QTimer::timeout, this, &Tray::Restore1Click);

    if (m_window)
        m_window->installEventFilter(this);
}

Tray::~Tray()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void Tray::setTrayAvailable(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized() && !m_hidden) {
        // Hiding inside the state change confuses some window managers.
        QTimer::singleShot(0, this, [this] {
            // The minimised state is checked again on the deferred run, because the window may
            // have been restored in the meantime.
            if (m_window && m_window->isMinimized())
                hideToTray();
        });
    }
    // The event is never consumed, so the window still handles its own state change.
    return QObject::eventFilter(watched, event);
}

void Tray::hideToTray()
{
    if (!m_window || m_hidden)
        return;
    // Without a tray the window would be out of reach: it stays minimised.
    if (!m_trayAvailable || !m_trayAvailable())
        return;
    m_hidden = true;
    // The icon is shown before the window hides, so there is no moment without either.
    m_icon->show();
    m_window->hide();
}

void Tray::Restore1Click()
{
    // Stopping the pending click means a single-click timer still running after a double click
    // cannot restore a second time.
    m_pendingClick->stop();
    if (!m_window)
        return;
    m_hidden = false;
    // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_icon->hide();
}

void Tray::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // The first press of a double click also lands here; the DoubleClick that follows restores
        // at once and stops this timer. With a 400 ms interval, a lone click restores after 400
        // ms.
        m_pendingClick->start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        Restore1Click();
        break;
    case QSystemTrayIcon::Context:
        // With no check given the menu always opens; otherwise it opens only when the check
        // returns true.
        if (m_poptray && (!m_menuMayOpen || m_menuMayOpen())) {
            m_poptray->popup(QCursor::pos());
            m_poptray->activateWindow();
        }
        break;
    default:
        break;
    }
}

} // namespace typoscope
