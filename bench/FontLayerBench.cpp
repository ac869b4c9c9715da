// One samples-list entry painted fresh, by the list's own entry painter into
// an image of a row's size: the load, the names, the install state, the
// existence check, the label line, the icon, the sample line at 20 points,
// the unload, and for a Type 1 pair the search for its outline file; against
// a minimal program doing only FreeType open + HarfBuzz shape + rasterise of
// the same line from the same files, drawn on a cleared row of the same size.
// TrueType, OpenType and Type 1 pairs are measured apart. Both run
// interleaved in every iteration; the result carries the cost per file of
// each and their ratio.
//
// Then the cost of rescanning the installed fonts (after an install).

#include "BenchFonts.h"
#include "platform/linux/InstalledFontConfig.h"
#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleDelegate.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "sources/InstalledFontTable.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <memory>

using namespace typoscope;
using namespace typoscope::test;
using namespace typoscope::bench;

namespace {

// The samples list with the window's settings (size 20, the default text and
// colours) holding the given files, painted one entry at a time as the list
// paints a row it has not drawn before.
class EntryPainter {
public:
    EntryPainter(LinuxPlatform &platform, const std::vector<BenchFile> &files)
        : m_list(platform.fonts()), m_installed(platform)
    {
        m_installed.LoadInstalledFontTable();
        SampleSettings settings;
        settings.sampleSize = [] { return 20; };
        settings.sampleText = [] { return kSampleText; };
        settings.fontNames = [] { return false; };
        settings.foreground = [] { return QColor(Qt::black); };
        settings.background = [] { return QColor(Qt::white); };
        m_delegate = new SampleDelegate(platform, m_installed, settings, m_lastFace, m_list);
        m_list.setItemDelegate(m_delegate);
        QStringList paths;
        for (const BenchFile &file : files)
            paths.append(file.path);
        m_list.entries().setEntries(paths, measureItemHeight(20));
        m_rows.resize(files.size());
    }

    // The first paint gives each row its drawn height; later paints use it.
    void paint(int row)
    {
        Row &target = m_rows[static_cast<size_t>(row)];
        const int height = m_list.entries().rowHeight(row);
        if (target.image.height() != height)
            target.image = QImage(kRowWidth, height, QImage::Format_ARGB32_Premultiplied);
        // A row scrolled into view for the first time: nothing of it is kept.
        m_list.sampleCache().clear();
        QPainter painter(&target.image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, kRowWidth, height);
        option.state = QStyle::State_Enabled;
        m_delegate->paint(&painter, option, m_list.entries().index(row, 0));
    }
    // The baseline on a row of the same size: cleared, then the line drawn.
    std::uint64_t paintBaseline(int row, FT_Library library, const BenchFile &file)
    {
        Row &target = m_rows[static_cast<size_t>(row)];
        const int height = m_list.entries().rowHeight(row);
        if (target.baseline.height() != height)
            target.baseline = QImage(kRowWidth, height, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target.baseline);
        painter.fillRect(target.baseline.rect(), Qt::white);
        return baselineLine(library, file, painter, QPoint(4, 20));
    }
    int count() const { return static_cast<int>(m_rows.size()); }

private:
    static constexpr int kRowWidth = 1000;
    struct Row {
        QImage image, baseline;
    };
    SamplesList m_list;
    InstalledFontTable m_installed;
    QString m_lastFace;
    SampleDelegate *m_delegate = nullptr;
    std::vector<Row> m_rows;
};

void BM_FontLayerEntryAgainstBaseline(benchmark::State &state)
{
    Fixture &all = fixture();
    const auto kind = static_cast<Kind>(state.range(0));
    std::vector<BenchFile> files;
    for (const BenchFile &file : all.files)
        if (file.kind == kind)
            files.push_back(file);
    if (files.empty()) {
        state.SkipWithError("no font files of this kind");
        return;
    }
    EntryPainter entries(all.platform, files);
    for (int row = 0; row < entries.count(); ++row) // warm: the label faces, the page cache, the row heights
        entries.paint(row), entries.paintBaseline(row, all.library, files[static_cast<size_t>(row)]);
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, entry{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int row = 0; row < entries.count(); ++row)
            benchmark::DoNotOptimize(entries.paintBaseline(row, all.library, files[static_cast<size_t>(row)]));
        const auto t1 = Clock::now();
        for (int row = 0; row < entries.count(); ++row)
            entries.paint(row);
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        entry += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double perFile = 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(files.size()));
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["baseline_us"] = std::chrono::duration<double>(baseline).count() * perFile;
    state.counters["entry_us"] = std::chrono::duration<double>(entry).count() * perFile;
    state.counters["ratio"] =
        std::chrono::duration<double>(entry).count() / std::chrono::duration<double>(baseline).count();
}
// 1: .ttf and .ttc; 2: .otf; 3: Type 1 pairs (.pfm beside its .pfb).
BENCHMARK(BM_FontLayerEntryAgainstBaseline)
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
        // The font layer reads the installed fonts through a configuration of its own.
        reloadInstalledFontConfig();
    }
    ~SystemFontconfig()
    {
        qputenv("FONTCONFIG_FILE", m_saved);
        FcInitReinitialize();
        reloadInstalledFontConfig();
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
