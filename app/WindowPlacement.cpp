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
    if (!screen)
        screen = QGuiApplication::primaryScreen(); // the screen it was on is gone
    if (!screen)
        return rect;
    // What fits stays as it was; a larger or stray rectangle is cut to the
    // screen's free area and moved onto it, so a hostile placement cannot
    // make a window of gigabytes nor hide it.
    const QRect available = screen->availableGeometry();
    rect.setSize(rect.size().boundedTo(available.size()));
    if (rect.right() > available.right())
        rect.moveRight(available.right());
    if (rect.bottom() > available.bottom())
        rect.moveBottom(available.bottom());
    if (rect.left() < available.left())
        rect.moveLeft(available.left());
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
