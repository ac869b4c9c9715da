#pragma once
// `fontboxcolors`: the sixteen static colours of the default palette in one
// column. A left click picks the foreground (sample) colour, a right click
// the background (list) colour. Threading: user-interface thread.

#include <QColor>
#include <QWidget>

#include <array>

namespace typoscope {

class ColorGrid : public QWidget {
    Q_OBJECT
public:
    static const std::array<QColor, 16> &paletteColors();

    explicit ColorGrid(QWidget *parent = nullptr);

    int foregroundIndex() const { return m_foregroundIndex; }
    int backgroundIndex() const { return m_backgroundIndex; }
    QColor foregroundColor() const { return paletteColors()[static_cast<std::size_t>(m_foregroundIndex)]; }
    QColor backgroundColor() const { return paletteColors()[static_cast<std::size_t>(m_backgroundIndex)]; }
    // Out-of-range indices are ignored, so a damaged settings file cannot break the grid.
    void setForegroundIndex(int index);
    void setBackgroundIndex(int index);
    // The cell under a point of the widget, or -1.
    int cellAt(const QPoint &point) const;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect cellRect(int index) const;
    int m_foregroundIndex = 0;
    int m_backgroundIndex = 15;
};

} // namespace typoscope
