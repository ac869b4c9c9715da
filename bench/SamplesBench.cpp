// The samples list as the user sees it: painting one screen of 20 distinct
// entries, and scrolling page by page through 2,000 entries. Each reports its
// cost per painted entry next to the font layer's baseline (a minimal
// FreeType + HarfBuzz line from the same files) in the same run, and the
// scroll reports the process's memory after scrolling next to before.
#include "BenchFonts.h"

#include "app/MainForm.h"
#include "samples/SamplesList.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace typoscope;
using namespace typoscope::bench;

namespace {

using Clock = std::chrono::steady_clock;

// Twenty distinct .ttf/.otf/.ttc files of the benchmark set.
std::vector<const BenchFile *> distinctFiles()
{
    std::vector<const BenchFile *> chosen;
    for (const BenchFile &file : fixture().files) {
        if (file.kind != kType1Pairs && chosen.size() < 20)
            chosen.push_back(&file);
    }
    return chosen;
}

// A folder of links to the distinct files, count entries in all.
QString linkFolder(int count)
{
    const auto files = distinctFiles();
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("samples-bench"));
    for (int i = 0; i < count; ++i) {
        const BenchFile &file = *files[static_cast<std::size_t>(i) % files.size()];
        QFile::link(file.path, QStringLiteral("%1/%2-%3")
                                   .arg(folder)
                                   .arg(i, 4, 10, QLatin1Char('0'))
                                   .arg(QFileInfo(file.path).fileName()));
    }
    return folder;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

struct ListWindow {
    explicit ListWindow(const QString &folder) : form(fixture().platform)
    {
        form.resize(1400, 1400);
        form.show();
        form.selectFolder(folder);
        settle();
    }
    // Paints the visible rows; returns how many there were.
    int paint()
    {
        QWidget *viewport = form.fontbox->viewport();
        if (image.size() != viewport->size())
            image = QImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
        return visibleRows();
    }
    int visibleRows() const
    {
        const QWidget *viewport = form.fontbox->viewport();
        int visible = 0;
        for (int row = form.fontbox->topIndex(); row < form.fontbox->count(); ++row) {
            const QRect rect = form.fontbox->visualRect(form.fontbox->model()->index(row, 0));
            if (!rect.intersects(viewport->rect()))
                break;
            ++visible;
        }
        return visible;
    }
    // Rows take their drawn heights at the next layout.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            paint();
            QApplication::processEvents();
        }
    }
    TMainForm form;
    QImage image;
};

double baselineFor(int entries)
{
    const auto files = distinctFiles();
    const auto start = Clock::now();
    for (int i = 0; i < entries; ++i)
        benchmark::DoNotOptimize(baselineLine(fixture().library, *files[static_cast<std::size_t>(i) % files.size()]));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SamplesPaintOneScreen(benchmark::State &state)
{
    ListWindow window(linkFolder(20));
    Clock::duration painting{};
    double baseline = 0;
    long entries = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int visible = window.paint();
        painting += Clock::now() - start;
        entries += visible;
        baseline += baselineFor(visible);
    }
    const double paintSeconds = std::chrono::duration<double>(painting).count();
    state.counters["entries_per_screen"] = static_cast<double>(entries) / static_cast<double>(state.iterations());
    state.counters["entry_us"] = 1e6 * paintSeconds / static_cast<double>(entries);
    state.counters["baseline_us"] = 1e6 * baseline / static_cast<double>(entries);
    state.counters["ratio"] = paintSeconds / baseline;
}
BENCHMARK(BM_SamplesPaintOneScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SamplesScrollThrough2000(benchmark::State &state)
{
    ListWindow window(linkFolder(2000));
    QScrollBar *bar = window.form.fontbox->verticalScrollBar();
    const long before = residentKilobytes();
    Clock::duration painting{};
    double baseline = 0;
    long entries = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QApplication::processEvents();
        while (true) {
            // What the window does after a scroll step: paint, lay the new
            // heights out, paint what moved.
            const auto start = Clock::now();
            QApplication::processEvents();
            painting += Clock::now() - start;
            const int visible = window.visibleRows();
            entries += visible;
            baseline += baselineFor(visible);
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + std::max(1, visible));
        }
    }
    const long after = residentKilobytes();
    const double paintSeconds = std::chrono::duration<double>(painting).count();
    state.counters["entries_painted"] = static_cast<double>(entries);
    state.counters["entry_us"] = 1e6 * paintSeconds / static_cast<double>(entries);
    state.counters["baseline_us"] = 1e6 * baseline / static_cast<double>(entries);
    state.counters["ratio"] = paintSeconds / baseline;
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024.0;
    state.counters["rss_after_MB"] = static_cast<double>(after) / 1024.0;
}
BENCHMARK(BM_SamplesScrollThrough2000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
