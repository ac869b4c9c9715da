/*
 * Lays the shown characters out in kColumns fixed columns of square kCellSize-pixel cells and
 * scrolls only vertically. setCharacters resets the selection and scroll position. updateScrollBar
 * derives the range from rowCount and the viewport height, and runs again on each resize. Mouse
 * and key input becomes an index that setCurrent checks, scrolls into view and reports through
 * currentChanged; a double click, Enter, Return or Space emits activated. paintEvent draws only
 * the rows the exposed rectangle touches and counts paints.
 */
#include "helpers/CharacterGrid.h"

#include "helpers/CharacterData.h"
#include "platform/FontFace.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace typoscope {

CharacterGrid::CharacterGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("grid"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kCellSize);
    viewport()->setAutoFillBackground(false);
}

QSize CharacterGrid::sizeHint() const
{
    // Width fits all 20 columns (800 pixels) plus the scroll bar and both frames; height shows ten
    // rows, 400 pixels.
    return {kColumns * kCellSize + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 10 * kCellSize};
}

void CharacterGrid::setCharacters(FontFace *face, const CharacterData *data)
{
    m_face = face;
    m_data = data;
    // An old index means nothing in new data, and the paint count restarts with it.
    m_current = -1;
    m_paints = 0;
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    viewport()->update();
}

int CharacterGrid::rowCount() const
{
    const int count = m_data ? int(m_data->shown().size()) : 0;
    // Rounds up: 41 characters at 20 columns need 3 rows; no data gives 0.
    return (count + kColumns - 1) / kColumns;
}

void CharacterGrid::updateScrollBar()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is the content height beyond one screen, never below 0: 3 rows (120 px) in a 100
    // px viewport scroll by 20.
    verticalScrollBar()->setRange(0, std::max(0, rowCount() * kCellSize - viewport()->height()));
}

void CharacterGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void CharacterGrid::setCurrent(int index)
{
    if (!m_data || index < 0 || index >= int(m_data->shown().size()))
        return;
    m_current = index;
    // Scrolled so the current cell's row is in view.
    const int top = index / kColumns * kCellSize;
    QScrollBar *bar = verticalScrollBar();
    // Index 45 is row 2, top 80; the bar moves up to that top, or down just enough to show the
    // row's bottom, and stays put if the row is already visible.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + kCellSize > bar->value() + viewport()->height())
        bar->setValue(top + kCellSize - viewport()->height());
    viewport()->update();
    emit currentChanged(index);
}

int CharacterGrid::indexAt(const QPoint &point) const
{
    if (!m_data || point.x() < 0 || point.x() >= kColumns * kCellSize)
        return -1;
    // Adds the scroll offset: y 15 with the bar at 90 is content y 105, row 2; x 130 is column 3,
    // so index 43, or -1 past the last character.
    const int row = (point.y() + verticalScrollBar()->value()) / kCellSize;
    const int index = row * kColumns + point.x() / kCellSize;
    return index < int(m_data->shown().size()) ? index : -1;
}

void CharacterGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    if (!m_face || !m_data)
        return;
    ++m_paints;
    const auto &shown = m_data->shown();
    const int offset = verticalScrollBar()->value();
    // Rows are taken from the exposed rectangle in content pixels, so a small update redraws few
    // rows.
    const int firstRow = (event->rect().top() + offset) / kCellSize;
    const int lastRow = (event->rect().bottom() + offset) / kCellSize;
    const QColor lines(0xD0, 0xD0, 0xD0);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int first = row * kColumns;
        // The last row may be partial; a row past the end gives no cells and ends the loop.
        const int cells = std::min(kColumns, int(shown.size()) - first);
        if (cells <= 0)
            break;
        const int top = row * kCellSize - offset;
        if (m_current >= first && m_current < first + cells)
            painter.fillRect(QRect((m_current - first) * kCellSize, top, kCellSize, kCellSize),
                             QColor(0x33, 0x66, 0xCC));
        // Each cell's one-pixel frame, drawn as the row's strips: far cheaper
        // than a pen outline per cell.
        painter.fillRect(QRect(0, top, cells * kCellSize, 1), lines);
        painter.fillRect(QRect(0, top + kCellSize - 1, cells * kCellSize, 1), lines);
        for (int column = 0; column < cells; ++column) {
            painter.fillRect(QRect(column * kCellSize, top, 1, kCellSize), lines);
            painter.fillRect(QRect(column * kCellSize + kCellSize - 1, top, 1, kCellSize), lines);
        }
        for (int column = 0; column < cells; ++column) {
            const int index = first + column;
            const QRect cell(column * kCellSize, top, kCellSize, kCellSize);
            m_face->drawGlyph(painter, cell, shown[std::size_t(index)].glyphIndex, kGlyphPixels,
                              index == m_current ? Qt::white : Qt::black);
        }
    }
}

void CharacterGrid::mousePressEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        setCurrent(index);
}

void CharacterGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        emit activated(index);
}

void CharacterGrid::keyPressEvent(QKeyEvent *event)
{
    const int count = m_data ? int(m_data->shown().size()) : 0;
    // Moves start from m_current and are clamped at the end: with 45 characters, Down from 30
    // lands on 44, and Right with no selection (-1) lands on 0.
    int next = m_current;
    switch (event->key()) {
    case Qt::Key_Left:
        next -= 1;
        break;
    case Qt::Key_Right:
        next += 1;
        break;
    case Qt::Key_Up:
        next -= kColumns;
        break;
    case Qt::Key_Down:
        next += kColumns;
        break;
    case Qt::Key_PageUp:
        // A page is as many whole rows as the viewport shows, at least one: 130 px gives 3 rows,
        // 60 cells.
        next -= kColumns * std::max(1, viewport()->height() / kCellSize);
        break;
    case Qt::Key_PageDown:
        next += kColumns * std::max(1, viewport()->height() / kCellSize);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0)
            emit activated(m_current);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With nothing shown there is no valid index, so the selection stays unchanged.
    if (count > 0)
        setCurrent(std::clamp(next, 0, count - 1));
}

} // namespace typoscope
