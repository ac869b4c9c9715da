// Copying 1,000 font files as the drop does (progress dialog, status line and
// an event pass after every file) against the platform's copy alone in a loop
// over the same files, with the same durability: the per-file event pass must
// not dominate (goal: ratio at most 1.5). `cp -r` of the same files, which
// syncs nothing, is printed beside it for information.
#include "operations/FontCopy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace typoscope;

namespace {

// The checks at 817 expect `kFiles + 2` entries, because `QDir::count` also lists "." and "..".
constexpr int kFiles = 1000;

QStringList sourceFiles()
{
    // The files are built once per process; every later call returns the same list and reuses the
    // files on disk.
    static const QStringList files = [] {
        const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("copy-bench"));
        QStringList paths;
        // Each file is 24 KiB, refilled with random 32-bit words (6,144 of them) before it is
        // written, so no two files are alike.
        QByteArray bytes(24 * 1024, '\0');
        for (int i = 0; i < kFiles; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString path = folder + QStringLiteral("/font-%1.ttf").arg(i, 4, 10, QLatin1Char('0'));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            paths << path;
        }
        return paths;
    }();
    return files;
}

void BM_DropCopyVsPlatformCopy(benchmark::State &state)
{
    LinuxPlatform platform;
    const QStringList files = sourceFiles();
    // One dialog serves every iteration. With auto close and reset off, it stays open between
    // copies, and a minimum duration of 0 shows it at once.
    QProgressDialog managedlg;
    managedlg.setMinimumDuration(0);
    managedlg.setAutoClose(false);
    managedlg.setAutoReset(false);
    managedlg.show();
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, drop{}, cp{};
    for (auto _ : state) {
        // Each iteration copies into three new folders, which are removed at its end, so no copy
        // lands on files left from an earlier pass.
        const QString plain = test::TestEnvironment::makeFolder(QStringLiteral("copy-plain"));
        const QString dropped = test::TestEnvironment::makeFolder(QStringLiteral("copy-drop"));
        const QString copied = test::TestEnvironment::makeFolder(QStringLiteral("copy-cp"));

        auto start = Clock::now();
        for (const QString &file : files)
            platform.copyFile(file, joinPath(plain, file.section(QLatin1Char('/'), -1)), true);
        baseline += Clock::now() - start;

        start = Clock::now();
        // The callback runs one event pass for each file, and that pass is the cost this benchmark
        // weighs.
        const FontCopyOutcome outcome = copyFontFiles(platform, managedlg, files, dropped, [] {
            QCoreApplication::processEvents();
            return true;
        });
        drop += Clock::now() - start;

        // The trailing "/." makes `cp` copy the folder's contents rather than the folder itself.
        const QByteArray command =
            "cp -r " + QFile::encodeName(QFileInfo(files.first()).path()) + "/. " + QFile::encodeName(copied) + "/";
        start = Clock::now();
        const int cpResult = std::system(command.constData());
        cp += Clock::now() - start;

        // A failure recorded by the drop copy, a nonzero `cp` status or a missing file in either
        // folder marks the benchmark as failed.
        if (!outcome.failures.isEmpty() || cpResult != 0 || QDir(dropped).count() != kFiles + 2 ||
            QDir(plain).count() != kFiles + 2)
            state.SkipWithError("a copy failed");
        for (const QString &folder : {plain, dropped, copied})
            QDir(folder).removeRecursively();
    }
    const double iterations = static_cast<double>(state.iterations());
    // Totals are divided by the iteration count, giving milliseconds per full copy of all files.
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / iterations; };
    state.counters["platform_copy_ms"] = ms(baseline);
    state.counters["drop_ms"] = ms(drop);
    state.counters["cp_ms"] = ms(cp);
    // Both totals cover the same iterations, so their ratio equals the ratio of the per-iteration
    // means.
    state.counters["ratio"] = std::chrono::duration<double>(drop) / std::chrono::duration<double>(baseline);
}
BENCHMARK(BM_DropCopyVsPlatformCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
