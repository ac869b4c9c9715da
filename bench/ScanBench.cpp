// The folder scan against a plain readdir loop that only reads the names of
// the same folder: the scan should cost at most about 1.3 times as much.
#include "platform/linux/LinuxPlatform.h"
#include "sources/FolderScan.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace typoscope;

namespace {

QString bigFolder()
{
    static const QString folder = [] {
        const QString path = test::TestEnvironment::makeFolder(QStringLiteral("scan-bench"));
        for (int i = 0; i < 10000; ++i) {
            const QString name = QStringLiteral("%1/font-%2.%3")
                                     .arg(path)
                                     .arg(i)
                                     .arg(i % 2 ? QStringLiteral("ttf") : QStringLiteral("txt"));
            ::close(::open(QFile::encodeName(name).constData(), O_CREAT | O_WRONLY, 0644));
        }
        return path;
    }();
    return folder;
}

std::size_t readNamesOnly(const QByteArray &folder)
{
    std::size_t total = 0;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = ::readdir(dir))
        total += entry->d_name[0] != 0;
    ::closedir(dir);
    return total;
}

void BM_ScanFontFolderVsReaddir(benchmark::State &state)
{
    LinuxPlatform platform;
    const QString folder = bigFolder();
    const QByteArray encoded = QFile::encodeName(folder);
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, scan{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(readNamesOnly(encoded));
        baseline += Clock::now() - start;
        start = Clock::now();
        QStringList entries;
        ScanFontFolder(platform, folder, entries);
        benchmark::DoNotOptimize(entries);
        scan += Clock::now() - start;
        if (entries.size() != 5000)
            state.SkipWithError("unexpected entry count");
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["readdir_ms"] = std::chrono::duration<double, std::milli>(baseline).count() / iterations;
    state.counters["scan_ms"] = std::chrono::duration<double, std::milli>(scan).count() / iterations;
    state.counters["ratio"] = std::chrono::duration<double>(scan) / std::chrono::duration<double>(baseline);
}
BENCHMARK(BM_ScanFontFolderVsReaddir)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
