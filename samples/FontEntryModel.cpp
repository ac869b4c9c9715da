/*
 * A flat list model of entry paths, with two vectors kept the same length as the entries. One
 * holds each row's height, reported as its size hint, and the other whether that height came from
 * a drawing. setEntries resets all three together. setRowHeight marks a row drawn, and telling
 * views about it is left to heightChanged.
 */
#include "samples/FontEntryModel.h"

#include <QSize>

namespace typoscope {

int FontEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant FontEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_entries.at(index.row());
    case Qt::SizeHintRole:
        // m_heights is indexed by row without a check of its own, relying on setEntries keeping it
        // as long as m_entries.
        return QSize(-1, m_heights[static_cast<std::size_t>(index.row())]);
    default:
        return {};
    }
}

void FontEntryModel::setEntries(const QStringList &entries, int initialHeight)
{
    beginResetModel();
    m_entries = entries;
    m_heights.assign(static_cast<std::size_t>(entries.size()), initialHeight);
    m_drawn.assign(static_cast<std::size_t>(entries.size()), false);
    endResetModel();
}

QString FontEntryModel::entry(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row) : QString();
}

int FontEntryModel::rowHeight(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_heights[static_cast<std::size_t>(row)] : 0;
}

bool FontEntryModel::setRowHeight(int row, int height)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    const auto at = static_cast<std::size_t>(row);
    // The row counts as drawn even when the height is unchanged and false is returned.
    m_drawn[at] = true;
    if (m_heights[at] == height)
        return false;
    m_heights[at] = height;
    return true;
}

bool FontEntryModel::rowDrawn(int row) const
{
    return row >= 0 && row < m_entries.size() && m_drawn[static_cast<std::size_t>(row)];
}

void FontEntryModel::heightChanged(int row)
{
    if (row >= 0 && row < m_entries.size())
        emit dataChanged(index(row), index(row), {Qt::SizeHintRole});
}

void FontEntryModel::setAllRowHeights(int height)
{
    // No signal is sent here; every row is marked undrawn so its next drawing records a height
    // again.
    std::fill(m_heights.begin(), m_heights.end(), height);
    std::fill(m_drawn.begin(), m_drawn.end(), false);
}

} // namespace typoscope
