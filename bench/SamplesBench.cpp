// The samples list as the user sees it: the first screen of a freshly opened
// folder (its layout, the measuring of the rows and their paint, as the window
// does it), scrolling page by page through 2,000 entries, and one page step in
// a folder of 50,000 entries next to one in a folder of 100. Each reports its
// cost next to the font layer's baseline (a minimal FreeType + HarfBuzz line
// from the same files for each row that came into view, drawn where the row
// lies on a cleared screen of the viewport's size) in the same run,
// and the scroll reports the process's memory after scrolling next to before.
#include "BenchFonts.h"

#include "app/MainForm.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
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
QString linkFolder(int count, const QString &name = QStringLiteral("samples-bench"))
{
    const auto files = distinctFiles();
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("%1-%2").arg(name).arg(count));
    for (int i = 0; i < count; ++i) {
        const BenchFile &file = *files[static_cast<std::size_t>(i) % files.size()];
        QFile::link(file.path, QStringLiteral("%1/%2-%3")
                                   .arg(folder)
                                   .arg(i, 5, 10, QLatin1Char('0'))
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

// The bench file a list entry (a link) shows.
const BenchFile *shownFile(const QString &entry)
{
    static QHash<QString, const BenchFile *> byPath = [] {
        QHash<QString, const BenchFile *> files;
        for (const BenchFile *file : distinctFiles())
            files.insert(file->path, file);
        return files;
    }();
    return byPath.value(QFileInfo(entry).symLinkTarget());
}

// The minimal program showing the same lines: a screen of the viewport's
// size cleared, and the line of each file shown drawn where its row lies.
double baselineFor(const std::vector<std::pair<QRect, const BenchFile *>> &rows, QSize screen)
{
    static QImage image;
    const auto start = Clock::now();
    if (image.size() != screen)
        image = QImage(screen, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (const auto &[rect, file] : rows)
        benchmark::DoNotOptimize(baselineLine(fixture().library, *file, painter, rect.topLeft() + QPoint(4, 20)));
    painter.end();
    return std::chrono::duration<double>(Clock::now() - start).count();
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
    int visibleRows() const { return static_cast<int>(visibleRects().size()); }
    std::vector<QRect> visibleRects() const
    {
        const QWidget *viewport = form.fontbox->viewport();
        std::vector<QRect> visible;
        for (int row = form.fontbox->topIndex(); row < form.fontbox->count(); ++row) {
            const QRect rect = form.fontbox->visualRect(form.fontbox->model()->index(row, 0));
            if (!rect.intersects(viewport->rect()))
                break;
            visible.push_back(rect);
        }
        return visible;
    }
    double baseline() const
    {
        std::vector<std::pair<QRect, const BenchFile *>> rows;
        const int top = form.fontbox->topIndex();
        for (const QRect &rect : visibleRects()) {
            const BenchFile *file = shownFile(form.fontbox->entries().entry(top + int(rows.size())));
            if (!file)
                throw std::runtime_error("a row shows no bench file");
            rows.emplace_back(rect, file);
        }
        return baselineFor(rows, form.fontbox->viewport()->size());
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

void BM_SamplesPaintOneScreen(benchmark::State &state)
{
    // Two folders taken in turn, so that each open is a change of folder.
    const QString folders[2] = {linkFolder(20, QStringLiteral("screen-a")), linkFolder(20, QStringLiteral("screen-b"))};
    ListWindow window(folders[1]);
    long opened = 1;
    Clock::duration painting{};
    double baseline = 0;
    long entries = 0;
    for (auto _ : state) {
        // A fresh open (its scan of 20 names is noise): the rows start at their
        // measured height, nothing drawn; the view lays them out and paints.
        const auto start = Clock::now();
        window.form.selectFolder(folders[++opened % 2]);
        window.form.fontbox->viewport()->repaint();
        painting += Clock::now() - start;
        QApplication::processEvents();
        entries += window.visibleRows();
        baseline += window.baseline();
    }
    const double paintSeconds = std::chrono::duration<double>(painting).count();
    state.counters["entries_per_screen"] = static_cast<double>(entries) / static_cast<double>(state.iterations());
    state.counters["entry_us"] = 1e6 * paintSeconds / static_cast<double>(entries);
    state.counters["baseline_us"] = 1e6 * baseline / static_cast<double>(entries);
    state.counters["ratio"] = paintSeconds / baseline;
}
BENCHMARK(BM_SamplesPaintOneScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One Page Down as the key delivers it, up to the painted screen: the caret
// moves, the rows coming into view are measured and drawn, the view paints.
struct PageStepper {
    explicit PageStepper(int entries) : window(linkFolder(entries))
    {
        window.form.fontbox->clearSampleCache();
        fromTheTop();
    }
    // The caret at the top, then one Page Down untimed: from the top row it
    // only moves the caret to the page's last row, and the list does not
    // scroll. Every timed step then scrolls a whole page.
    void fromTheTop()
    {
        SamplesList &list = *window.form.fontbox;
        list.setCaretIndex(0);
        list.scrollToTop();
        QApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
        QApplication::processEvents();
    }
    double step(double &baseline)
    {
        SamplesList &list = *window.form.fontbox;
        // Every row that comes into view is new to the list, as in a long
        // folder: paging on, it never was on screen; back at the top, the
        // rows kept from the last round are forgotten. The row half shown at
        // the bottom of a page stays kept, as it does for the user.
        if (list.topIndex() + 2 * window.visibleRows() >= list.count()) {
            list.clearSampleCache();
            fromTheTop();
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(&list, &press);
        QApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        baseline += window.baseline();
        return seconds;
    }
    ListWindow window;
};

void BM_SamplesPageStep50000Vs100(benchmark::State &state)
{
    PageStepper small(100);
    PageStepper large(50000);
    double smallSeconds = 0, largeSeconds = 0, smallBaseline = 0, largeBaseline = 0;
    for (auto _ : state) {
        smallSeconds += small.step(smallBaseline);
        largeSeconds += large.step(largeBaseline);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["page_100_ms"] = 1e3 * smallSeconds / iterations;
    state.counters["page_50000_ms"] = 1e3 * largeSeconds / iterations;
    state.counters["page_100_vs_baseline"] = smallSeconds / smallBaseline;
    state.counters["page_50000_vs_baseline"] = largeSeconds / largeBaseline;
    state.counters["ratio"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_SamplesPageStep50000Vs100)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
            baseline += window.baseline();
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
