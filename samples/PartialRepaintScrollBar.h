#pragma once
// A scroll bar whose value changes repaint only the stretch the handle moved
// over, not the whole control: a tall bar's groove costs as much to draw as a
// page of the list's rows. What the user sees stays what a full repaint
// draws; anything the move could change elsewhere (the arrows at either end,
// overlay bars, style sheets) still repaints the whole bar.
// Threading: user-interface thread.

#include <QScrollBar>

class QStyleOptionSlider;

namespace typoscope {

class PartialRepaintScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit PartialRepaintScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The region a move from the painted position to the current one changes;
    // empty when the whole bar must be drawn again.
    QRect movedStretch() const;
    QRect handleAt(int position, int value) const;

    bool m_painted = false;
    int m_paintedPosition = 0;
    int m_paintedValue = 0;
};

} // namespace typoscope
