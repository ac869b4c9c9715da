#pragma once
// A scroll bar whose value changes repaint only the stretch the handle moved
// over, and its arrows when it reaches or leaves either end, not the whole
// control: a tall bar's groove costs as much to draw as a page of the list's
// rows. What the user sees stays what a full repaint draws; anything the move
// could change elsewhere (overlay bars, style sheets) still repaints the
// whole bar. A tall stretch is drawn band by band (see paintInBands).
// Threading: user-interface thread.

#include <QRegion>
#include <QScrollBar>
#include <QStyle>

class QStyleOptionSlider;

namespace typoscope {

class PartialRepaintScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit PartialRepaintScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The region a move from the painted position to the current one changes;
    // empty when the whole bar must be drawn again.
    QRegion movedRegion() const;
    QRect partAt(QStyle::SubControl part, int position, int value) const;
    // A part's rectangle and two pixels beyond it along the bar: Fusion
    // outlines its handle a pixel outside its rectangle, and scaled up that
    // line's smoothed edge reaches further.
    QRect acrossTheBar(const QRect &part) const;

    // False when the bar must be drawn as the toolkit draws it.
    bool paintInBands(const QPaintEvent &event);

    // A part under the pointer or pressed is drawn lit or sunk, which only
    // the toolkit's own paint knows.
    bool m_pointerOn = false;
    bool m_pressed = false;
    bool m_painted = false;
    int m_paintedPosition = 0;
    int m_paintedValue = 0;
};

} // namespace typoscope
