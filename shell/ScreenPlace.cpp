/*
 * Sets a window's geometry to a wanted place, shifted into the screen's available area without
 * changing its size.
 */
#include "ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void PlaceOnScreen(QWidget &window, QPoint place)
{
    QRect wanted(place, window.size());
    QScreen *screen = QGuiApplication::screenAt(place);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The window system's frame, where it is known already, must fit as well.
        const QMargins frame =
            window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
        const QRect area = screen->availableGeometry().marginsRemoved(frame);
        if (wanted.right() > area.right())
            wanted.moveRight(area.right());
        if (wanted.bottom() > area.bottom())
            wanted.moveBottom(area.bottom());
        // Left and top come last so that they win: a window 900 wide in an area 800 wide first
        // goes 100 past the left edge, then back to it.
        if (wanted.left() < area.left())
            wanted.moveLeft(area.left());
        if (wanted.top() < area.top())
            wanted.moveTop(area.top());
    }
    window.setGeometry(wanted);
}
