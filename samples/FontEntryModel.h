#pragma once
// The items of the samples list: one font entry (a full path) per row and the
// row's height. Heights are the only per-row value that outlives a paint.
// Threading: user-interface thread.

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

namespace typoscope {

class FontEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces every entry in one reset; each new row starts at initialHeight.
    void setEntries(const QStringList &entries, int initialHeight);
    const QStringList &entries() const { return m_entries; }
    QString entry(int row) const;

    int rowHeight(int row) const;
    // Returns true when the height changed.
    bool setRowHeight(int row, int height);
    // Every row measured afresh (the sample size changed).
    void setAllRowHeights(int height);

private:
    QStringList m_entries;
    std::vector<int> m_heights;
};

} // namespace typoscope
