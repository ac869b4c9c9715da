#pragma once
// `Tray`: minimising the main window hides it into a tray icon with the
// tooltip "Typoscope"; a click, a double click or "Restore" brings it back; a
// right click opens `poptray` when the opening check allows it. Where the
// desktop has no tray, minimising leaves a normal minimised window, so the
// program is never out of reach. Threading: user-interface thread.

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;
class QWidget;

namespace typoscope {

class Tray : public QObject {
    Q_OBJECT
public:
    // menuMayOpen: the opening check shared with the samples-list menu (false
    // while the samples list is empty).
    Tray(QWidget *mainWindow, QMenu *poptray, std::function<bool()> menuMayOpen, QObject *parent = nullptr);
    ~Tray() override;

    // Whether the desktop shows tray icons; asked at each minimise.
    void setTrayAvailable(std::function<bool()> available);

    QSystemTrayIcon *icon() const { return m_icon; }
    bool isHiddenInTray() const { return m_hidden; }

    void hideToTray();
    // "Restore" in `poptray`, a click or a double click on the icon.
    void Restore1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<QWidget> m_window;
    QPointer<QMenu> m_poptray;
    std::function<bool()> m_menuMayOpen;
    std::function<bool()> m_trayAvailable;
    QSystemTrayIcon *m_icon = nullptr;
    QTimer *m_pendingClick = nullptr;
    bool m_hidden = false;
};

} // namespace typoscope
