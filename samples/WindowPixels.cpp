/*
 * Finds the 32-bit raster image a painter draws into and maps an area to device pixels there,
 * returning the image only when every check passes and null at the first one that fails.
 */
#include "samples/WindowPixels.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace typoscope {

const QImage *windowPixels(QPainter &painter, const QRect &area, QRect &place)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto *window = static_cast<const QImage *>(engine->paintDevice());
    const QImage::Format format = window->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    // With a ratio of 2 and a shift of (3, 5), area (0,0,10,10) maps to (3,5,20,20); a ratio of
    // 1.5 or a half-pixel shift is refused.
    if (toDevice.type() > QTransform::TxScale || ratio < 1 || ratio != toDevice.m22() || ratio != std::floor(ratio) ||
        toDevice.dx() != std::floor(toDevice.dx()) || toDevice.dy() != std::floor(toDevice.dy()))
        return nullptr;
    place = toDevice.mapRect(area);
    if (!window->rect().contains(place) || (painter.hasClipping() && !(QRegion(area) - painter.clipRegion()).isEmpty()))
        return nullptr;
    // An empty system clip sets no bound here; otherwise place must lie wholly inside it.
    const QRegion mayChange = engine->systemClip();
    if (!mayChange.isEmpty() && !(QRegion(place) - mayChange).isEmpty())
        return nullptr;
    return window;
}

} // namespace typoscope
