// The character map on a CJK face of 42,000 characters (WenQuanYi Zen Hei):
// from the window's start to its first painted grid screen, and a scroll
// through every row, each against a minimal program that opens the same file
// with FreeType and paints the same glyphs into a plain window of that size.
#include "app/WinIni.h"
#include "helpers/CharacterGrid.h"
#include "helpers/CharacterMapWindow.h"
#include "platform/FontFace.h"
#include "platform/linux/SessionFontPublisher.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>

using namespace typoscope;

namespace {

using Clock = std::chrono::steady_clock;

const QString kZenHei = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");

struct Setting {
    Setting()
    {
        const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("charmap-bench"));
        ini = folder + QStringLiteral("/win.ini");
        published = folder + QStringLiteral("/published");
        writeCharacterMapFont(ini, QStringLiteral("WenQuanYi Zen Hei"));
        publisher = std::make_unique<SessionFontPublisher>(published);
        publisher->publish({kZenHei});
    }
    QString ini, published;
    std::unique_ptr<SessionFontPublisher> publisher;
};

Setting &setting()
{
    static Setting s;
    return s;
}

// What a minimal program showing the same cells does: open the face, walk
// its character map, and paint a plain window of the grid's size in which
// each cell's glyph is rendered by FreeType and drawn as its coverage.
class Baseline : public QWidget {
public:
    explicit Baseline(QSize size)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, QFile::encodeName(kZenHei).constData(), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, CharacterGrid::kGlyphPixels);
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph))
            glyphs.push_back(glyph);
        resize(size);
    }
    ~Baseline() override
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    std::size_t firstCell = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const int rows = (height() + CharacterGrid::kCellSize - 1) / CharacterGrid::kCellSize;
        for (int cell = 0; cell < rows * CharacterGrid::kColumns; ++cell) {
            const std::size_t i = firstCell + std::size_t(cell);
            if (i >= glyphs.size() || FT_Load_Glyph(face, glyphs[i], FT_LOAD_RENDER) != 0)
                break;
            const FT_Bitmap &bitmap = face->glyph->bitmap;
            const QImage coverage(bitmap.buffer, int(bitmap.width), int(bitmap.rows), bitmap.pitch,
                                  QImage::Format_Alpha8);
            painter.drawImage(QPoint(cell % CharacterGrid::kColumns * CharacterGrid::kCellSize + 7,
                                     cell / CharacterGrid::kColumns * CharacterGrid::kCellSize + 7),
                              coverage);
        }
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<FT_UInt> glyphs;
};

void paint(QWidget &widget, QImage &image)
{
    if (image.size() != widget.size())
        image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
}

void paint(CharacterGrid &grid, QImage &image)
{
    paint(*grid.viewport(), image);
}

void BM_CharacterMapStartToFirstGrid(benchmark::State &state)
{
    std::vector<double> window, baseline;
    std::size_t characters = 0;
    // One start of each, untimed, first: the toolkit's own first-window work
    // (style, font database) is paid by any program and would otherwise fall
    // on whichever side happened to run first.
    auto startBoth = [&](bool timed) {
        QImage image, baselineImage;
        auto start = Clock::now();
        CharacterMapWindow map(setting().ini, setting().published);
        map.resize(1100, 640);
        map.show();
        paint(*map.grid(), image);
        if (timed)
            window.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        characters = map.characters().all().size();
        start = Clock::now();
        Baseline minimal(map.grid()->viewport()->size());
        minimal.show();
        paint(minimal, baselineImage);
        if (timed)
            baseline.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    startBoth(false);
    QApplication::processEvents();
    for (auto _ : state) {
        startBoth(true);
        QApplication::processEvents();
    }
    // Medians: a start of a few milliseconds is easily stretched by other
    // work on the machine, and a mean would follow those outliers.
    auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    state.counters["characters"] = double(characters);
    state.counters["window_ms"] = 1e3 * median(window);
    state.counters["baseline_ms"] = 1e3 * median(baseline);
    state.counters["ratio"] = median(window) / median(baseline);
}
BENCHMARK(BM_CharacterMapStartToFirstGrid)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_CharacterMapScrollAllRows(benchmark::State &state)
{
    CharacterMapWindow map(setting().ini, setting().published);
    map.resize(1100, 640);
    map.show();
    CharacterGrid &grid = *map.grid();
    QImage image;
    paint(grid, image);
    Baseline minimal(grid.viewport()->size());
    minimal.show();
    QImage baselineImage;
    paint(minimal, baselineImage);
    QScrollBar *bar = grid.verticalScrollBar();
    double scrolling = 0, baseline = 0;
    long screens = 0;
    for (auto _ : state) {
        bar->setValue(0);
        while (true) {
            auto start = Clock::now();
            paint(grid, image);
            scrolling += std::chrono::duration<double>(Clock::now() - start).count();
            const std::size_t first = std::size_t(bar->value() / CharacterGrid::kCellSize) * CharacterGrid::kColumns;
            start = Clock::now();
            minimal.firstCell = first;
            paint(minimal, baselineImage);
            baseline += std::chrono::duration<double>(Clock::now() - start).count();
            ++screens;
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
    }
    state.counters["rows"] = grid.rowCount();
    state.counters["screens"] = double(screens) / double(state.iterations());
    state.counters["screen_ms"] = 1e3 * scrolling / double(screens);
    state.counters["baseline_ms"] = 1e3 * baseline / double(screens);
    state.counters["ratio"] = scrolling / baseline;
}
BENCHMARK(BM_CharacterMapScrollAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
