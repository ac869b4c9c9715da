#include "samples/PartialRepaintScrollBar.h"

#include "samples/WindowPixels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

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
    if (!paintInBands(*event))
        QScrollBar::paintEvent(event);
}

bool PartialRepaintScrollBar::paintInBands(const QPaintEvent &event)
{
    // The raster engine hands a fill taller than kSerialFillLines device
    // lines to the toolkit's thread pool and waits for it: on a page step of
    // a short list, whose handle is tall, the waiting costs more than the
    // drawing. So a vertical bar is drawn here band by band, each band on a
    // small image that starts as the window's pixels under it: the same
    // drawing, cut by the image's edge rather than a clip (styles replace
    // clips of their own). Only in Fusion, the toolkit's own look and the
    // usual one on this desktop: styles that fill with patterns anchor them
    // to the window, so a band would shift them. Pressed or under the
    // pointer, the bar is left to the toolkit, and so is any window that is
    // not plain 32-bit pixels at a whole pixel ratio.
    constexpr int kSerialFillLines = 95;
    if (orientation() != Qt::Vertical || m_pointerOn || m_pressed || isSliderDown() ||
        style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return false;
    QPainter painter(this);
    const QImage *window = nullptr;
    QRect place;
    for (const QRect &part : event.region()) {
        window = windowPixels(painter, part, place);
        if (!window)
            return false;
    }
    if (!window)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const int bandHeight = std::max(1, kSerialFillLines / static_cast<int>(ratio));
    // A band replaces the pixels it was copied from, translucent or not.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    for (const QRect &part : event.region()) {
        for (int top = part.top(); top <= part.bottom(); top += bandHeight) {
            const QRect band(part.left(), top, part.width(), std::min(bandHeight, part.bottom() + 1 - top));
            QImage pixels = window->copy(toDevice.mapRect(band));
            pixels.setDevicePixelRatio(ratio);
            {
                QPainter onBand(&pixels);
                onBand.translate(-band.topLeft());
                style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onBand, this);
            }
            painter.drawImage(band.topLeft(), pixels);
        }
    }
    return true;
}

bool PartialRepaintScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_pointerOn = true;
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_pointerOn = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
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
