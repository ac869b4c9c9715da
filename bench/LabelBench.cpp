// The samples list's label line ("Arial" at 11 px, an installed interface
// face) drawn with the installed faces' glyphs kept between paints, against
// the same labels rendered afresh in the same run. "repaint" draws the same
// screen of labels again; "scroll" draws labels never drawn before.
#include "platform/linux/LinuxFontServices.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace typoscope;

namespace {

QString label(int n)
{
    return QStringLiteral("Sample%1-Regular.ttf   (TrueType)   Sample %1 Regular   Sample %1   Not installed").arg(n);
}

void BM_FontLayerLabelKeptAgainstFresh(benchmark::State &state)
{
    const bool scroll = state.range(0) != 0;
    const QString folder = test::TestEnvironment::instance().fontsFolder;
    LinuxFontServices kept(folder);
    LinuxFontServices fresh(folder, 0);
    QImage canvas(700, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    TextFont font;
    font.face = QStringLiteral("Arial");
    font.pixelHeight = 11;
    constexpr int kLabels = 20;
    int first = 0;
    auto drawScreen = [&](LinuxFontServices &fonts) {
        for (int i = 0; i < kLabels; ++i)
            fonts.textOut(painter, QPoint(22, 0), font, label(first + i));
    };
    drawScreen(kept); // warm: the face, the page cache, a first set of glyphs
    drawScreen(fresh);
    using Clock = std::chrono::steady_clock;
    Clock::duration keptTime{}, freshTime{};
    for (auto _ : state) {
        if (scroll)
            first += kLabels;
        const auto t0 = Clock::now();
        drawScreen(fresh);
        const auto t1 = Clock::now();
        drawScreen(kept);
        const auto t2 = Clock::now();
        freshTime += t1 - t0;
        keptTime += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double perLabel = 1e6 / (static_cast<double>(state.iterations()) * kLabels);
    state.counters["fresh_us"] = std::chrono::duration<double>(freshTime).count() * perLabel;
    state.counters["kept_us"] = std::chrono::duration<double>(keptTime).count() * perLabel;
    state.counters["ratio"] =
        std::chrono::duration<double>(keptTime).count() / std::chrono::duration<double>(freshTime).count();
}
// 0: repaint; 1: scroll.
BENCHMARK(BM_FontLayerLabelKeptAgainstFresh)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

} // namespace
