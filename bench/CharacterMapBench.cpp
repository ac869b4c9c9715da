// The character map on a CJK face of 42,000 characters (WenQuanYi Zen Hei):
// from the window's start to its first painted grid screen, and a scroll
// through every row, each against the minimal FreeType baseline that opens
// the same file and renders the same glyphs into a bitmap.
#include "app/WinIni.h"
#include "helpers/CharacterGrid.h"
#include "helpers/CharacterMapWindow.h"
#include "platform/FontFace.h"
#include "platform/linux/SessionFontPublisher.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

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

// What a minimal program does for the same cells: open the face, walk its
// character map, render each glyph of the cells shown at the cell size.
struct Baseline {
    Baseline()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, QFile::encodeName(kZenHei).constData(), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, CharacterGrid::kGlyphPixels);
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph))
            glyphs.push_back(glyph);
    }
    ~Baseline()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    void render(std::size_t first, std::size_t count)
    {
        for (std::size_t i = first; i < std::min(glyphs.size(), first + count); ++i) {
            FT_Load_Glyph(face, glyphs[i], FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<FT_UInt> glyphs;
};

int cellsPerScreen(const CharacterGrid &grid)
{
    return CharacterGrid::kColumns *
           ((grid.viewport()->height() + CharacterGrid::kCellSize - 1) / CharacterGrid::kCellSize + 1);
}

void paint(CharacterGrid &grid, QImage &image)
{
    if (image.size() != grid.viewport()->size())
        image = QImage(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid.viewport()->render(&image);
}

void BM_CharacterMapStartToFirstGrid(benchmark::State &state)
{
    double window = 0, baseline = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        QImage image;
        auto start = Clock::now();
        {
            CharacterMapWindow map(setting().ini, setting().published);
            map.resize(1100, 640);
            map.show();
            paint(*map.grid(), image);
            window += std::chrono::duration<double>(Clock::now() - start).count();
            characters = map.characters().all().size();
            const int cells = cellsPerScreen(*map.grid());
            start = Clock::now();
            Baseline minimal;
            minimal.render(0, std::size_t(cells));
            baseline += std::chrono::duration<double>(Clock::now() - start).count();
        }
        QApplication::processEvents();
    }
    state.counters["characters"] = double(characters);
    state.counters["window_ms"] = 1e3 * window / double(state.iterations());
    state.counters["baseline_ms"] = 1e3 * baseline / double(state.iterations());
    state.counters["ratio"] = window / baseline;
}
BENCHMARK(BM_CharacterMapStartToFirstGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CharacterMapScrollAllRows(benchmark::State &state)
{
    CharacterMapWindow map(setting().ini, setting().published);
    map.resize(1100, 640);
    map.show();
    CharacterGrid &grid = *map.grid();
    QImage image;
    paint(grid, image);
    Baseline minimal;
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
            minimal.render(first, std::size_t(cellsPerScreen(grid)));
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
