// The samples list's scroll bar draws only the stretch its handle moved over,
// and the screen still shows exactly what a full repaint draws.
#include "samples/PartialRepaintScrollBar.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Keeps the regions of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    // Returns the region gathered so far and starts again from empty.
    QRegion takeRegion() { return std::exchange(m_region, {}); }
    bool painted() const { return !m_region.isEmpty(); }

protected:
    // Returns false so that every paint event still reaches the widget; the filter only adds up
    // the regions.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QRegion m_region;
};

// What the window's backing store holds: the partial paints as they were
// put together on screen (QWidget::grab would paint everything afresh).
QImage onScreen(QWidget &window)
{
    // Reads the pixels on the screen for the window's id, so what it returns is whatever the
    // partial paints left there.
    return window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
}

// Runs the event loop until the bar has painted what the last change asked for.
QRegion settle(PaintRecorder &recorder)
{
    // Waits up to 2000 ms for any paint to arrive, then processes events once more so that paints
    // still queued are counted before the region is taken.
    EXPECT_TRUE(QTest::qWaitFor([&recorder] { return recorder.painted(); }, 2000)) << "the bar was not painted";
    QApplication::processEvents();
    return recorder.takeRegion();
}

// The first and last rows where two pictures differ, or an empty text.
std::string differences(const QImage &shown, const QImage &full)
{
    // A size mismatch is reported without comparing any pixels.
    if (shown.size() != full.size())
        return "sizes differ";
    // Both images are converted to the same format so that equal colours compare equal.
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = full.convertToFormat(QImage::Format_ARGB32);
    int first = -1, last = -1;
    // Each row stops at its first differing pixel. first is set once, and last moves to every row
    // that differs.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    // The empty string means the pictures match, which is what callers compare against.
    return first < 0 ? std::string() : "rows " + std::to_string(first) + " to " + std::to_string(last) + " differ";
}

struct BarLayout {
    const char *name;
    Qt::Orientation orientation;
    Qt::LayoutDirection direction;
};

struct Step {
    const char *name;
    std::function<void(QScrollBar &)> change;
};

// Draws an arrow red while the bar is at its end, as styles that grey out a
// spent arrow do.
class MarksItsEndsStyle : public QProxyStyle {
public:
    // Wraps Fusion and draws an extra red mark after Fusion has drawn the bar.
    MarksItsEndsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Only scroll bars with a slider option are marked: the back arrow at the minimum, the
        // forward arrow at the maximum. The arrows therefore change as the value reaches or leaves
        // an end, so a partial paint has to cover them as well.
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return;
        if (bar->sliderValue == bar->minimum)
            painter->fillRect(subControlRect(control, option, SC_ScrollBarSubLine, widget), Qt::red);
        if (bar->sliderValue == bar->maximum)
            painter->fillRect(subControlRect(control, option, SC_ScrollBarAddLine, widget), Qt::red);
    }
};

// Lists every installed style plus the marking one. Factories are stored so that each layout gets
// a new style object.
std::vector<std::pair<QString, std::function<QStyle *()>>> styles()
{
    std::vector<std::pair<QString, std::function<QStyle *()>>> all;
    for (const QString &name : QStyleFactory::keys())
        all.emplace_back(name, [name] { return QStyleFactory::create(name); });
    all.emplace_back(QStringLiteral("arrows marked at the ends"), [] { return new MarksItsEndsStyle; });
    return all;
}

void hoverHandle(QScrollBar &bar)
{
    // Rebuilds the bar's style option from its state to find where the style puts the handle. A
    // hover move is then sent to the handle's centre, with (-1, -1) as the old position.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    const QPointF at =
        bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
    QHoverEvent hover(QEvent::HoverMove, at, bar.mapToGlobal(at), QPointF(-1, -1));
    QApplication::sendEvent(&bar, &hover);
}

// After each of a series of moves, in every style and layout, the screen
// holds what a full repaint of the bar draws, and the bar looks as the
// toolkit's own does.
void expectEachMoveLeavesAFullRepaint()
{
    const std::vector<BarLayout> layouts = {
        {"vertical", Qt::Vertical, Qt::LeftToRight},
        {"vertical right to left", Qt::Vertical, Qt::RightToLeft},
        {"horizontal right to left", Qt::Horizontal, Qt::RightToLeft},
    };
    // The steps run in order on the same bar, each starting where the previous one left off. With
    // a range of 0 to 1000, a single step of 7 and a page of 100, the value goes 500, 507, 607,
    // then 407 after two pages up.
    const std::vector<Step> steps = {
        {"away from the top", [](QScrollBar &bar) { bar.setValue(500); }},
        {"a line down", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a page down", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"two pages up",
         [](QScrollBar &bar) {
             bar.triggerAction(QAbstractSlider::SliderPageStepSub);
             bar.triggerAction(QAbstractSlider::SliderPageStepSub);
         }},
        {"two moves before one paint",
         [](QScrollBar &bar) {
             bar.setValue(300);
             bar.setValue(700);
         }},
        {"to the end", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"a line back from the end", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"to the start", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderToMinimum); }},
        {"a line from the start", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a longer range", [](QScrollBar &bar) { bar.setRange(0, 5000); }},
        {"far down the longer range", [](QScrollBar &bar) { bar.setValue(4000); }},
        {"under the pointer",
         [](QScrollBar &bar) {
             hoverHandle(bar);
             bar.setValue(3900);
         }},
        {"dragged without tracking",
         [](QScrollBar &bar) {
             // With tracking off, the handle moves to 1000 while the value stays at 3900. The next
             // step commits the dragged position as the value.
             bar.setTracking(false);
             bar.setSliderPosition(1000);
         }},
        {"released where it was dragged",
         [](QScrollBar &bar) {
             bar.setValue(bar.sliderPosition());
             bar.setTracking(true);
         }},
        {"a line up again", [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderSingleStepSub); }},
    };
    for (const auto &[styleName, makeStyle] : styles()) {
        for (const BarLayout &layout : layouts) {
            SCOPED_TRACE(styleName.toStdString() + ", " + layout.name);
            // The style is declared before window and plain, so it is destroyed after both widgets
            // that use it.
            std::unique_ptr<QStyle> style(makeStyle());
            ASSERT_TRUE(style);
            QWidget window;
            window.setLayoutDirection(layout.direction);
            auto *bar = new PartialRepaintScrollBar(layout.orientation, &window);
            bar->setStyle(style.get());
            bar->setRange(0, 1000);
            bar->setPageStep(100);
            bar->setSingleStep(7);
            // The bar's thickness comes from the style and its length is 400; horizontal layouts
            // swap the two.
            const QSize across(style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), 400);
            const QSize size = layout.orientation == Qt::Vertical ? across : across.transposed();
            // The window leaves a 10-pixel margin on every side of the bar.
            window.resize(size + QSize(20, 20));
            bar->setGeometry(QRect(QPoint(10, 10), size));
            // The toolkit's own bar in the same state, drawn as it draws it.
            QScrollBar plain(layout.orientation);
            plain.setLayoutDirection(layout.direction);
            plain.setStyle(style.get());
            plain.setRange(0, 1000);
            plain.setPageStep(100);
            plain.setSingleStep(7);
            plain.resize(size);
            // The recorder is installed before the window is shown, and the first settle takes
            // away the initial full paint, so each step's region holds only its own paints.
            PaintRecorder recorder(bar);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            settle(recorder);
            for (const Step &step : steps) {
                SCOPED_TRACE(step.name);
                // The same change is applied to both bars, so they stay in the same state.
                step.change(*bar);
                step.change(plain);
                settle(recorder);
                // grab repaints the whole bar, so this compares what the bar draws with what the
                // toolkit's bar draws, not what is on screen.
                EXPECT_EQ(differences(bar->grab().toImage(), plain.grab().toImage()), "") << "unlike the toolkit's bar";
                // The screen is captured before repaint forces a full paint. That paint's region
                // is then thrown away so that the next settle waits for the next change.
                const QImage shown = onScreen(window);
                ASSERT_FALSE(shown.isNull());
                bar->repaint();
                recorder.takeRegion();
                EXPECT_EQ(differences(shown, onScreen(window)), "");
            }
        }
    }
}

} // namespace

TEST(SamplesScrollBar, WhatTheScreenShowsAfterEachMoveIsAFullRepaint)
{
    expectEachMoveLeavesAFullRepaint();
}

// Scaled, a handle's edges fall between device pixels.
TEST(HiDpi, AScrollBarsHandleLeavesNoTraceWhereItWas)
{
    // At a ratio of 1 this would only repeat the test above, so it is skipped.
    if (qApp->devicePixelRatio() == 1.0)
        GTEST_SKIP() << "needs a QT_SCALE_FACTOR (the HiDpi and HiDpiFractional CTest entries)";
    expectEachMoveLeavesAFullRepaint();
}

TEST(SamplesScrollBar, APageStepInTheListRepaintsOnlyThePartOfTheBarThatMoved)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bar"));
    // Writes 300 empty files, giving the list enough rows for several pages.
    for (int i = 0; i < 300; ++i)
        writeFile(folder + QStringLiteral("/f%1.ttf").arg(i, 3, 10, QLatin1Char('0')), QByteArray());
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    auto *bar = qobject_cast<PartialRepaintScrollBar *>(list->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    // The range must exceed four pages so that two page steps stay clear of the end.
    ASSERT_GT(bar->maximum(), 4 * bar->pageStep());
    PaintRecorder recorder(bar);
    // The first page step is settled and its region dropped, so the measured step starts from a
    // middle position rather than from the top.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    settle(recorder);

    const int top = list->topIndex();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const QRegion moved = settle(recorder);
    EXPECT_GT(list->topIndex(), top);
    // The region spans the bar's width but less than half its height, so only the stretch the
    // handle moved over was painted.
    EXPECT_EQ(moved.boundingRect().width(), bar->width());
    EXPECT_LT(moved.boundingRect().height(), bar->height() / 2);
}
