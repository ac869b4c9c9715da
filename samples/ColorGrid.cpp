/*
 * A one-column grid of sixteen palette swatches that holds a foreground and a background index.
 * Painting and clicking share the same division of the height into sixteen cells: cellRect() gives
 * each cell's area and cellAt() maps a point back to a cell. A click goes through the setters,
 * which repaint and emit changed() only when the index really changes.
 */
#include "samples/ColorGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace typoscope {

const std::array<QColor, 16> &ColorGrid::paletteColors()
{
    // The default palette's static colours, in palette order.
    static const std::array<QColor, 16> colors = {
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
    return colors;
}

ColorGrid::ColorGrid(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(16);
}

void ColorGrid::setForegroundIndex(int index)
{
    // Setting the index already held emits nothing, so listeners hear only real changes.
    if (index < 0 || index > 15 || index == m_foregroundIndex)
        return;
    m_foregroundIndex = index;
    update();
    emit changed();
}

void ColorGrid::setBackgroundIndex(int index)
{
    if (index < 0 || index > 15 || index == m_backgroundIndex)
        return;
    m_backgroundIndex = index;
    update();
    emit changed();
}

QRect ColorGrid::cellRect(int index) const
{
    // Integer division spreads the leftover pixels: with a height of 40, cell 0 spans 0–1 and cell
    // 1 spans 2–4. The cells leave no gaps, and the last one ends exactly at the height.
    const int top = index * height() / 16;
    const int bottom = (index + 1) * height() / 16;
    return QRect(0, top, width(), bottom - top);
}

int ColorGrid::cellAt(const QPoint &point) const
{
    // The zero-height check guards the division below.
    if (!rect().contains(point) || height() <= 0)
        return -1;
    // This is the inverse of cellRect(): with a height of 40, y = 5 gives 80 / 40 = 2, and cell 2
    // spans 5–6.
    return qBound(0, point.y() * 16 / height(), 15);
}

void ColorGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto &colors = paletteColors();
    for (int i = 0; i < 16; ++i) {
        const QRect cell = cellRect(i);
        // The border as fills, not a pen: a pen's line straddles device pixels
        // at a device pixel ratio of 2, thin on one side and shifted on the other.
        painter.fillRect(cell, QColor(128, 128, 128));
        // The one-pixel inset leaves the grey fill showing as each cell's border.
        painter.fillRect(cell.adjusted(1, 1, -1, -1), colors[static_cast<std::size_t>(i)]);
    }
    // Marks: a small square on the foreground's cell, a ring on the background's.
    auto markColor = [&](int index) {
        // Light swatches get a black mark and dark ones a white mark, so the mark stays visible.
        return colors[static_cast<std::size_t>(index)].lightness() > 128 ? Qt::black : Qt::white;
    };
    const QRect fg = cellRect(m_foregroundIndex);
    painter.fillRect(QRect(fg.center() - QPoint(2, 2), QSize(4, 4)), markColor(m_foregroundIndex));
    const QRect bg = cellRect(m_backgroundIndex);
    painter.setPen(markColor(m_backgroundIndex));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(bg.center() - QPoint(3, 3), QSize(6, 6)));
}

void ColorGrid::mousePressEvent(QMouseEvent *event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell < 0)
        return;
    // Buttons other than left and right are ignored.
    if (event->button() == Qt::LeftButton)
        setForegroundIndex(cell);
    else if (event->button() == Qt::RightButton)
        setBackgroundIndex(cell);
}

} // namespace typoscope
