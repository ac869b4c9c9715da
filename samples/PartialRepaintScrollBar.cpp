#include "samples/PartialRepaintScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace typoscope {

PartialRepaintScrollBar::PartialRepaintScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

void PartialRepaintScrollBar::paintEvent(QPaintEvent *event)
{
    // Every paint leaves the screen as a full paint of this state would: a
    // partial one only covers what changed since the one before.
    m_painted = true;
    m_paintedPosition = sliderPosition();
    m_paintedValue = value();
    QScrollBar::paintEvent(event);
}

void PartialRepaintScrollBar::sliderChange(SliderChange change)
{
    const QRect stretch = change == SliderValueChange ? movedStretch() : QRect();
    if (stretch.isEmpty())
        QScrollBar::sliderChange(change);
    else
        update(stretch);
}

QRect PartialRepaintScrollBar::handleAt(int position, int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = position;
    option.sliderValue = value;
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QRect PartialRepaintScrollBar::movedStretch() const
{
    // Never painted: there is nothing on screen to keep. Overlay bars fade
    // and style sheets may stretch a picture over a page area, so all of it
    // may change.
    if (!m_painted || testAttribute(Qt::WA_StyleSheet) ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        return {};
    // At either end a style may draw that arrow disabled.
    const auto atEnd = [this](int at) { return at <= minimum() || at >= maximum(); };
    if (atEnd(m_paintedPosition) || atEnd(m_paintedValue) || atEnd(sliderPosition()) || atEnd(value()))
        return {};
    const QRect before = handleAt(m_paintedPosition, m_paintedValue);
    const QRect after = handleAt(sliderPosition(), value());
    if (!before.isValid() || !after.isValid())
        return {};
    // The handles and the page areas between them, across the whole width
    // (whatever side a style puts its handle on), and two pixels beyond
    // along the bar: Fusion outlines its handle a pixel outside its
    // rectangle, and scaled up that line's smoothed edge reaches further.
    const QRect span = before.united(after);
    if (orientation() == Qt::Vertical)
        return QRect(0, span.top() - 2, width(), span.height() + 4).intersected(rect());
    return QRect(span.left() - 2, 0, span.width() + 4, height()).intersected(rect());
}

} // namespace typoscope
