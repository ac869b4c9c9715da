// The folder scan against what any program must do to list the same folder:
// for regular files, a readdir loop over the names; for a folder of symbolic
// links, that loop plus one fstatat for each name that passes the extension
// test (a link to a folder must be left out). The names are those of the
// machine's own font files, so extensions and lengths are the real mix.
#include "platform/linux/LinuxPlatform.h"
#include "sources/FolderScan.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace typoscope;

namespace {

constexpr int kEntries = 10000;

// The names of the installed font files (fonts, metrics, outlines, bitmaps,
// whatever Debian ships there), made distinct by a running number.
QStringList realFontNames()
{
    QStringList stems;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        stems.append(QFileInfo(it.next()).fileName());
    if (stems.isEmpty())
        stems = {QStringLiteral("DejaVuSans-Bold.ttf"), QStringLiteral("n019003l.pfb"),
                 QStringLiteral("NimbusSans-Regular.afm")};
    QStringList names;
    for (int i = 0; i < kEntries; ++i) {
        const QString &stem = stems[i % stems.size()];
        const qsizetype dot = stem.indexOf(QLatin1Char('.'));
        names.append(stem.left(dot) + QStringLiteral("-%1").arg(i) + stem.mid(dot));
    }
    return names;
}

struct Folders {
    QString files;
    QString links;
    int accepted = 0;
};

const Folders &folders()
{
    static const Folders made = [] {
        Folders f;
        f.files = test::TestEnvironment::makeFolder(QStringLiteral("scan-bench-files"));
        f.links = test::TestEnvironment::makeFolder(QStringLiteral("scan-bench-links"));
        for (const QString &name : realFontNames()) {
            const QByteArray file = QFile::encodeName(f.files + QLatin1Char('/') + name);
            ::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644));
            const QByteArray link = QFile::encodeName(f.links + QLatin1Char('/') + name);
            if (::symlink(file.constData(), link.constData()) != 0)
                continue;
            f.accepted += isAcceptedFontFileName(QByteArrayView(QFile::encodeName(name)));
        }
        return f;
    }();
    return made;
}

std::size_t readNames(const QByteArray &folder)
{
    std::size_t total = 0;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = ::readdir(dir))
        total += entry->d_name[0] != 0;
    ::closedir(dir);
    return total;
}

std::size_t readNamesAndStatPassing(const QByteArray &folder)
{
    std::size_t total = 0;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = ::readdir(dir)) {
        if (!isAcceptedFontFileName(QByteArrayView(entry->d_name)))
            continue;
        struct stat info;
        total += ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode);
    }
    ::closedir(dir);
    return total;
}

void runScan(benchmark::State &state, const QString &folder, std::size_t (*baselineOf)(const QByteArray &))
{
    LinuxPlatform platform;
    const QByteArray encoded = QFile::encodeName(folder);
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, scan{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(baselineOf(encoded));
        baseline += Clock::now() - start;
        start = Clock::now();
        QStringList entries;
        ScanFontFolder(platform, folder, entries);
        benchmark::DoNotOptimize(entries);
        scan += Clock::now() - start;
        if (entries.size() != folders().accepted)
            state.SkipWithError("unexpected entry count");
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = std::chrono::duration<double, std::milli>(baseline).count() / iterations;
    state.counters["scan_ms"] = std::chrono::duration<double, std::milli>(scan).count() / iterations;
    state.counters["ratio"] = std::chrono::duration<double>(scan) / std::chrono::duration<double>(baseline);
}

// Regular files against readdir alone.
void BM_ScanRegularFilesVsReaddir(benchmark::State &state)
{
    runScan(state, folders().files, readNames);
}
BENCHMARK(BM_ScanRegularFilesVsReaddir)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Symbolic links against readdir and one fstatat per name that passes.
void BM_ScanSymlinksVsReaddirAndStat(benchmark::State &state)
{
    runScan(state, folders().links, readNamesAndStatPassing);
}
BENCHMARK(BM_ScanSymlinksVsReaddirAndStat)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
