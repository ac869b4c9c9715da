#pragma once
// The program's own pictures, drawn in code: the splash picture, the web and
// mail icons of the about box, and the program icon (window and tray).
// Threading: user-interface thread.

#include <QIcon>

class QPainter;
class QRect;

namespace typoscope {

void paintSplashPicture(QPainter &painter, const QRect &area);
void paintWebIcon(QPainter &painter, const QRect &area);
void paintMailIcon(QPainter &painter, const QRect &area);
QIcon programIcon();

} // namespace typoscope
