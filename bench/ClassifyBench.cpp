// The classification of one font entry against an installed-font table of
// 5,000 rows, as the samples list runs it for every entry it paints. The
// baseline is one case-insensitive comparison of two strings; each result
// carries its cost per call and the ratio to that baseline, both measured in
// this run.

#include "platform/linux/LinuxPlatform.h"
#include "samples/Classification.h"
#include "sources/InstalledFontTable.h"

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
            case 0: entries.emplace_back(face, fonts + QStringLiteral("/FIXTURE%1.TTF").arg(row)); break;
            case 1: entries.emplace_back(face, QStringLiteral("/home/ada/Downloads/fixture%1.ttf").arg(row)); break;
            case 2: entries.emplace_back(QStringLiteral("Stranger %1").arg(i), QStringLiteral("/home/ada/stranger%1.ttf").arg(i)); break;
            case 3: entries.emplace_back(face, fonts + QStringLiteral("/fixture%1.otf").arg(row)); break;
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
    const bool face_ = linearContains(f.names, face + QStringLiteral(" (TrueType)")) ||
                       linearContains(f.names, face) || linearContains(f.names, face + QStringLiteral("(TrueType)"));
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

template <typename Classify>
void runClassification(benchmark::State &state, Classify classify)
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
