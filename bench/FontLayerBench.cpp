// One samples-list entry's font work (load, describe, enumerate twice, draw
// one line at 20 points, unload) over the fixture fonts and the fonts of
// /usr/share/fonts, against a minimal program doing only FreeType open +
// HarfBuzz shape + rasterise of the same line from the same files. Both run
// interleaved in every iteration; the result carries the cost per file of
// each and their ratio.
//
// Then the cost of rescanning the installed fonts (after an install).

#include "BenchFonts.h"
#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FaceResolution.h"
#include "sources/FolderScan.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <chrono>

using namespace typoscope;
using namespace typoscope::test;
using namespace typoscope::bench;

namespace {

// What the samples list does with the font of one entry.
int entryLine(Platform &platform, QPainter &painter, const BenchFile &file)
{
    FontEntryLoad entry{file.path, upperExtension(file.path), file.loadName, false};
    ScopedFontResource resource(platform.fonts(), entry.loadName);
    entry.loaded = resource.loaded();
    EntryNames names = ResolveEntryNames(platform, entry);
    QString last;
    const SampleFace sample = ResolveSampleFace(platform, names, entry, QStringLiteral("Arial"), last);
    TextFont font;
    font.face = sample.face;
    font.pixelHeight = pointsToPixels(20);
    return platform.fonts().drawText(painter, QRect(0, 19, 800, 60), font, kSampleText);
}

void BM_FontLayerEntryAgainstBaseline(benchmark::State &state)
{
    Fixture &all = fixture();
    const auto kind = static_cast<Kind>(state.range(0));
    struct {
        LinuxPlatform &platform;
        FT_Library library;
        std::vector<BenchFile> files;
    } f{all.platform, all.library, {}};
    for (const BenchFile &file : all.files)
        if (kind == kAllKinds || file.kind == kind)
            f.files.push_back(file);
    QImage canvas(800, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    for (const BenchFile &file : f.files) // warm: the installed index, the label faces, the page cache
        entryLine(f.platform, painter, file), baselineLine(f.library, file);
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, entry{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const BenchFile &file : f.files)
            benchmark::DoNotOptimize(baselineLine(f.library, file));
        const auto t1 = Clock::now();
        for (const BenchFile &file : f.files)
            benchmark::DoNotOptimize(entryLine(f.platform, painter, file));
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        entry += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double perFile = 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(f.files.size()));
    state.counters["files"] = static_cast<double>(f.files.size());
    state.counters["baseline_us"] = std::chrono::duration<double>(baseline).count() * perFile;
    state.counters["entry_us"] = std::chrono::duration<double>(entry).count() * perFile;
    state.counters["ratio"] =
        std::chrono::duration<double>(entry).count() / std::chrono::duration<double>(baseline).count();
}
// 0: every file; 1: .ttf and .ttc; 2: .otf; 3: Type 1 pairs.
BENCHMARK(BM_FontLayerEntryAgainstBaseline)
    ->Arg(kAllKinds)
    ->Arg(kTrueTypeFiles)
    ->Arg(kOpenTypeFiles)
    ->Arg(kType1Pairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Rescanning the installed fonts after an install, with the machine's
// /usr/share/fonts listed, against what fontconfig alone needs to re-read
// its configuration and list the same files. The first build, which reads
// the names of every file, is reported beside it.
class SystemFontconfig {
public:
    SystemFontconfig() : m_saved(qgetenv("FONTCONFIG_FILE"))
    {
        const QString root = TestEnvironment::makeFolder(QStringLiteral("bench-fontconfig"));
        const QString conf = root + QStringLiteral("/fonts.conf");
        writeFile(conf, QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>/usr/share/fonts</dir>\n"
                                       "  <dir>%1</dir>\n  <cachedir>%2/cache</cachedir>\n</fontconfig>\n")
                            .arg(TestEnvironment::instance().fontsFolder, root)
                            .toUtf8());
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
        FcInitReinitialize();
    }
    ~SystemFontconfig()
    {
        qputenv("FONTCONFIG_FILE", m_saved);
        FcInitReinitialize();
    }

private:
    QByteArray m_saved;
};

int fontconfigListing()
{
    FcInitReinitialize();
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    const int count = set ? set->nfont : 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return count;
}

void BM_FontLayerRescan(benchmark::State &state)
{
    SystemFontconfig system;
    fontconfigListing(); // the cache is written once
    using Clock = std::chrono::steady_clock;
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    const auto first = Clock::now();
    const size_t files = fonts.installedFontFiles().size();
    const double firstBuild = std::chrono::duration<double>(Clock::now() - first).count();
    Clock::duration baseline{}, rescan{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(fontconfigListing());
        const auto t1 = Clock::now();
        fonts.rescanInstalledFonts();
        benchmark::DoNotOptimize(fonts.installedFontFiles().size());
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        rescan += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files);
    state.counters["first_build_ms"] = firstBuild * 1e3;
    state.counters["fontconfig_ms"] = std::chrono::duration<double>(baseline).count() * 1e3 / iterations;
    state.counters["rescan_ms"] = std::chrono::duration<double>(rescan).count() * 1e3 / iterations;
    state.counters["ratio"] =
        std::chrono::duration<double>(rescan).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_FontLayerRescan)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
