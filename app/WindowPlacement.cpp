#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace typoscope {

FormPlacement capturePlacement(const QWidget &window, int backgroundIndex, int foregroundIndex)
{
    FormPlacement p;
    const Qt::WindowStates state = window.windowState();
    const bool minimized = (state & Qt::WindowMinimized) || !window.isVisible();
    const bool maximized = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    p.showCmd = minimized ? FormPlacement::Minimized : maximized ? FormPlacement::Maximized : FormPlacement::Normal;
    p.flags = minimized && maximized ? FormPlacement::RestoreToMaximized : 0;
    p.pixelsPerInch = window.logicalDpiY();
    QRect normal = window.normalGeometry();
    if (!normal.isValid())
        normal = window.geometry();
    p.setNormalRect(normal);
    p.backgroundIndex = backgroundIndex;
    p.foregroundIndex = foregroundIndex;
    return p;
}

namespace {

QRect onScreen(QRect rect)
{
    const QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::screenAt(rect.topLeft());
    if (!screen) {
        // The screen it was on is gone: centre it on the primary one.
        screen = QGuiApplication::primaryScreen();
        if (!screen)
            return rect;
        const QRect available = screen->availableGeometry();
        rect.setSize(rect.size().boundedTo(available.size()));
        rect.moveCenter(available.center());
        return rect;
    }
    // Keep the top edge reachable, where the title bar is.
    const QRect available = screen->availableGeometry();
    if (rect.top() < available.top())
        rect.moveTop(available.top());
    return rect;
}

} // namespace

void applyPlacement(QWidget &window, const FormPlacement &placement)
{
    window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (placement.hasNormalRect)
        window.setGeometry(onScreen(placement.normalRect()));
    if (placement.opensMaximized())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace typoscope
