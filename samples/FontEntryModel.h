#pragma once
// The items of the samples list: one font entry (a full path) per row and the
// row's height, with whether that height was taken from a drawing (rows start
// at the height measured from the sample size).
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
    // Records a drawn height; returns true when the height changed. Views learn
    // of it through heightChanged(), which only repaints that row's geometry.
    bool setRowHeight(int row, int height);
    bool rowDrawn(int row) const;
    // Tells views that the row's height changed (its size hint).
    void heightChanged(int row);
    // Every row measured afresh (the sample size changed).
    void setAllRowHeights(int height);

private:
    QStringList m_entries;
    std::vector<int> m_heights;
    std::vector<bool> m_drawn;
};

} // namespace typoscope
