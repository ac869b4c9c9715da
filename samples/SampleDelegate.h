#pragma once
// Draws one entry of the samples list: loads its file for the length of the
// paint, resolves its names, classifies it, draws the label line, the icon and
// the sample line in the file's own face, records the row's new height, and
// unloads the file. Nothing of an entry survives its paint but that height and
// the last sample face. Threading: user-interface thread.

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

namespace typoscope {

class InstalledFontTable;
class Platform;
class SamplesList;

// The live settings read on every paint.
struct SampleSettings {
    std::function<int()> sampleSize;
    std::function<QString()> sampleText;
    std::function<bool()> fontNames; // the "Font Names.." toggle
    std::function<QColor()> foreground;
    std::function<QColor()> background;
};

class SampleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SampleDelegate(Platform &platform, const InstalledFontTable &installedFonts, SampleSettings settings,
                   QString &lastSampleFace, SamplesList &list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void drawEntry(QPainter &painter, const QStyleOptionViewItem &option, int row) const;
    void setRowHeight(int row, int height) const;

    Platform &m_platform;
    const InstalledFontTable &m_installedFonts;
    SampleSettings m_settings;
    QString &m_lastSampleFace;
    SamplesList &m_list;
};

} // namespace typoscope
