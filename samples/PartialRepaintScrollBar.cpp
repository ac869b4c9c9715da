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
    const QRegion moved = change == SliderValueChange ? movedRegion() : QRegion();
    if (moved.isEmpty())
        QScrollBar::sliderChange(change);
    else
        update(moved);
}

QRect PartialRepaintScrollBar::partAt(QStyle::SubControl part, int position, int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = position;
    option.sliderValue = value;
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

QRect PartialRepaintScrollBar::acrossTheBar(const QRect &part) const
{
    // Across the whole width, whatever side a style puts its handle on.
    if (orientation() == Qt::Vertical)
        return QRect(0, part.top() - 2, width(), part.height() + 4).intersected(rect());
    return QRect(part.left() - 2, 0, part.width() + 4, height()).intersected(rect());
}

QRegion PartialRepaintScrollBar::movedRegion() const
{
    // Never painted: there is nothing on screen to keep. Overlay bars fade
    // and style sheets may stretch a picture over a page area, so all of it
    // may change.
    if (!m_painted || testAttribute(Qt::WA_StyleSheet) ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        return {};
    const QRect before = partAt(QStyle::SC_ScrollBarSlider, m_paintedPosition, m_paintedValue);
    const QRect after = partAt(QStyle::SC_ScrollBarSlider, sliderPosition(), value());
    if (!before.isValid() || !after.isValid())
        return {};
    // The handles and the page areas between them.
    QRegion moved(acrossTheBar(before.united(after)));
    // At either end a style may draw that end's arrow disabled.
    const auto atEnd = [this](int at) { return at <= minimum() || at >= maximum(); };
    if (atEnd(m_paintedPosition) || atEnd(m_paintedValue) || atEnd(sliderPosition()) || atEnd(value())) {
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect at = partAt(arrow, sliderPosition(), value());
            if (at.isValid())
                moved += acrossTheBar(at);
        }
    }
    return moved;
}

} // namespace typoscope
