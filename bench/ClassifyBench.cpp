// The classification of one font entry against an installed-font table of
// 5,000 rows, as the samples list runs it for every entry it paints. The
// baseline is one case-insensitive comparison of two strings; each result
// carries its cost per call and the ratio to that baseline, both measured in
// this run.
//
// Then what an install adds to a table read: writing the value makes
// fontconfig rescan, which must stay off every path that runs per paint.

#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/Classification.h"
#include "sources/InstalledFontTable.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace typoscope;

namespace {

constexpr int kRows = 5000;

struct Fixture {
    LinuxPlatform platform;
    InstalledFontTable table{platform};
    QStringList names;
    QStringList files;
    std::vector<std::pair<QString, QString>> entries; // face, path

    Fixture()
    {
        const QString fonts = platform.specialFolder(SpecialFolder::Fonts);
        for (int i = 0; i < kRows; ++i) {
            names.append(QStringLiteral("Fixture Family %1 Regular (TrueType)").arg(i));
            // One font in ten installed from outside the Fonts folder.
            files.append(i % 10 ? QStringLiteral("fixture%1.ttf").arg(i)
                                : QStringLiteral("/opt/fonts/fixture%1.ttf").arg(i));
        }
        table.assign(names, files);
        // What a folder of fonts looks like to the samples list: installed
        // ones, copies elsewhere, strangers, and kinds that are not classified.
        for (int i = 0; i < 64; ++i) {
            const int row = i * 71 % kRows;
            const QString face = QStringLiteral("Fixture Family %1 Regular").arg(row);
            switch (i % 4) {
            case 0:
                entries.emplace_back(face, fonts + QStringLiteral("/FIXTURE%1.TTF").arg(row));
                break;
            case 1:
                entries.emplace_back(face, QStringLiteral("/home/ada/Downloads/fixture%1.ttf").arg(row));
                break;
            case 2:
                entries.emplace_back(QStringLiteral("Stranger %1").arg(i),
                                     QStringLiteral("/home/ada/stranger%1.ttf").arg(i));
                break;
            case 3:
                entries.emplace_back(face, fonts + QStringLiteral("/fixture%1.otf").arg(row));
                break;
            }
        }
    }
};

QString classifyByLinearScans(const QString &face, const QString &path, Fixture &f);

Fixture &fixture()
{
    static Fixture f;
    static const bool agree = [] {
        for (const auto &[face, path] : f.entries) {
            if (ClassifyFontEntry(face, path, f.table, f.platform) != classifyByLinearScans(face, path, f))
                return false;
        }
        return true;
    }();
    if (!agree)
        std::abort(); // the index would be measuring something else
    return f;
}

// Every look-up as a linear scan of case-insensitive comparisons, nothing
// indexed: the cost the index saves.
bool linearContains(const QStringList &list, const QString &text)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const QString &row) { return row.compare(text, Qt::CaseInsensitive) == 0; });
}

QString classifyByLinearScans(const QString &face, const QString &path, Fixture &f)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1).toUpper();
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')));
    if (ext != u".TTF" && ext != u".TTC")
        return {};
    const bool face_ = linearContains(f.names, face + QStringLiteral(" (TrueType)")) || linearContains(f.names, face) ||
                       linearContains(f.names, face + QStringLiteral("(TrueType)"));
    const bool nameIn = linearContains(f.files, name);
    const bool pathIn = linearContains(f.files, path);
    if (face_ && ((nameIn && path.left(slash) == f.platform.specialFolder(SpecialFolder::Fonts)) || pathIn))
        return kInstalledSystem;
    return face_ || nameIn || pathIn ? kInstalledAlready : QString();
}

// Processor time, so that other work on a shared machine does not tilt the ratio.
double cpuNs()
{
    return double(std::clock()) * (1e9 / CLOCKS_PER_SEC);
}

// One case-insensitive comparison of two strings that differ only in case
// (the comparison runs to their end), in nanoseconds; the median of a few runs.
double compareBaselineNs()
{
    static const double ns = [] {
        const QString a = QStringLiteral("Fixture Family 2500 Regular (TrueType)");
        const QString b = a.toLower();
        constexpr int kCalls = 1 << 20;
        std::vector<double> runs;
        for (int run = 0; run < 7; ++run) {
            const double start = cpuNs();
            for (int i = 0; i < kCalls; ++i) {
                int r = a.compare(b, Qt::CaseInsensitive);
                benchmark::DoNotOptimize(r);
            }
            runs.push_back((cpuNs() - start) / kCalls);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return ns;
}

template <typename Classify> void runClassification(benchmark::State &state, Classify classify)
{
    Fixture &f = fixture();
    const double baseline = compareBaselineNs();
    std::size_t next = 0;
    const double start = cpuNs();
    for (auto _ : state) {
        const auto &[face, path] = f.entries[next];
        next = (next + 1) % f.entries.size();
        QString label = classify(face, path, f);
        benchmark::DoNotOptimize(label);
    }
    const double perCall = (cpuNs() - start) / double(state.iterations());
    state.counters["ns_per_call"] = perCall;
    state.counters["compare_ns"] = baseline;
    state.counters["ratio_to_compare"] = perCall / baseline;
}

void BM_ClassifyFontEntry(benchmark::State &state)
{
    runClassification(state, [](const QString &face, const QString &path, Fixture &f) {
        return ClassifyFontEntry(face, path, f.table, f.platform);
    });
}
BENCHMARK(BM_ClassifyFontEntry);

void BM_ClassifyByLinearScans(benchmark::State &state)
{
    runClassification(state, classifyByLinearScans);
}
BENCHMARK(BM_ClassifyByLinearScans);

void BM_CaseInsensitiveCompare(benchmark::State &state)
{
    const QString a = QStringLiteral("Fixture Family 2500 Regular (TrueType)");
    const QString b = a.toLower();
    for (auto _ : state) {
        int r = a.compare(b, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CaseInsensitiveCompare);

} // namespace

namespace {

// The Debian fonts of the machine, linked into the private Fonts folder, so
// that fontconfig lists a desktop's worth of files.
struct InstalledFixture {
    LinuxPlatform platform;
    InstalledFontTable table{platform};
    int linked = 0;

    InstalledFixture()
    {
        const QString fonts = platform.specialFolder(SpecialFolder::Fonts);
        QDirIterator it(QStringLiteral("/usr/share/fonts"),
                        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFile::link(path, fonts + QLatin1Char('/') + it.fileName()))
                ++linked;
        }
        static_cast<LinuxFontServices &>(platform.fonts()).rescanInstalledFonts();
        table.LoadInstalledFontTable();
    }
};

InstalledFixture &installedFixture()
{
    static InstalledFixture f;
    return f;
}

// One read of the system font key into the table, as at start-up.
double loadTableNs()
{
    static const double ns = [] {
        InstalledFixture &f = installedFixture();
        std::vector<double> runs;
        for (int run = 0; run < 15; ++run) {
            const double start = cpuNs();
            f.table.LoadInstalledFontTable();
            runs.push_back(cpuNs() - start);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return ns;
}

void BM_LoadInstalledFontTable(benchmark::State &state)
{
    InstalledFixture &f = installedFixture();
    const double start = cpuNs();
    for (auto _ : state)
        f.table.LoadInstalledFontTable();
    state.counters["ms_per_call"] = (cpuNs() - start) / double(state.iterations()) / 1e6;
    state.counters["rows"] = double(f.table.InstalledFontNames().size());
    state.counters["linked_files"] = f.linked;
}
BENCHMARK(BM_LoadInstalledFontTable)->Unit(benchmark::kMillisecond);

// The install's refresh: write the value (store + fontconfig rescan), then
// read the table again.
void BM_InstallWriteAndReload(benchmark::State &state)
{
    InstalledFixture &f = installedFixture();
    const double baseline = loadTableNs();
    auto key = f.platform.registry().openKey(RegistryRoot::LocalMachine, kNtFontsKeyPath, false);
    const double start = cpuNs();
    for (auto _ : state) {
        key->writeString(QStringLiteral("Bench Face (TrueType)"), QStringLiteral("benchface.ttf"));
        f.table.LoadInstalledFontTable();
    }
    const double perCall = (cpuNs() - start) / double(state.iterations());
    state.counters["ms_per_call"] = perCall / 1e6;
    state.counters["load_ms"] = baseline / 1e6;
    state.counters["ratio_to_load"] = perCall / baseline;
}
BENCHMARK(BM_InstallWriteAndReload)->Unit(benchmark::kMillisecond);

} // namespace
