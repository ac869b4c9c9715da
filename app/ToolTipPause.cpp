/*
 * Installs itself as an application-wide event filter. While a pause is set, it answers each
 * widget's tooltip request itself through a replaceable show function, passing the pause as the
 * display time.
 */
#include "app/ToolTipPause.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace typoscope {

ToolTipPause::ToolTipPause(QObject *parent)
    : QObject(parent), m_showText([](const QPoint &at, const QString &text, QWidget *owner, int milliseconds) {
          QToolTip::showText(at, text, owner, {}, milliseconds);
      })
{
    // An application object must exist before construction, since the filter is installed on it
    // directly.
    QCoreApplication::instance()->installEventFilter(this);
}

ToolTipPause::~ToolTipPause()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ToolTipPause::eventFilter(QObject *watched, QEvent *event)
{
    // A negative pause, any other event or a non-widget passes through untouched.
    if (m_pause < 0 || event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->toolTip().isEmpty())
        return false; // the widget's own handling, or its parent's tooltip
    m_showText(static_cast<QHelpEvent *>(event)->globalPos(), widget->toolTip(), widget, m_pause);
    // Returning true consumes the request, so the widget's default tooltip does not show as well.
    return true;
}

} // namespace typoscope
