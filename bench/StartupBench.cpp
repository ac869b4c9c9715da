// Start-up to the first painted screen with 3,000 installed fonts against the
// same with 100, both with warm caches (fontconfig's and the program's own).
// Each start runs in a child process of this benchmark, since the toolkit reads
// the installed families once per process; the fonts are distinct files made
// by the test font builder, each with its own names, listed by a private
// fontconfig configuration per set beside the interface fonts, with the
// system's substitution rules (as on the desktop: Arial finds Liberation Sans).
#include "StartupBench.h"

#include "app/Application.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/SamplesList.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace typoscope;

namespace {

using Clock = std::chrono::steady_clock;
const char kChildFlag[] = "--startup-child";

struct FontSet {
    QString conf;
    QString cache;
};

// A folder of count distinct fonts and a configuration listing it.
FontSet makeFontSet(int count)
{
    const test::TestEnvironment &env = test::TestEnvironment::instance();
    const QString root = test::TestEnvironment::makeFolder(QStringLiteral("startup-%1").arg(count));
    const QString fonts = root + QStringLiteral("/fonts");
    QDir().mkpath(fonts);
    for (int i = 0; i < count; ++i) {
        const QString family = QStringLiteral("Bench Family %1").arg(i, 4, 10, QLatin1Char('0'));
        test::writeFile(fonts + QStringLiteral("/bench-%1.ttf").arg(i, 4, 10, QLatin1Char('0')),
                        test::SfntBuilder().setFamily(family).setFullName(family).build());
    }
    FontSet set{root + QStringLiteral("/fonts.conf"), root + QStringLiteral("/cache")};
    QFile conf(set.conf);
    if (conf.open(QIODevice::WriteOnly)) {
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                                  "  <dir>%1</dir>\n  <dir>%2</dir>\n  <cachedir>%3</cachedir>\n"
                                  "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n")
                       .arg(env.interfaceFonts.toHtmlEscaped(), fonts.toHtmlEscaped(),
                            (root + QStringLiteral("/fc-cache")).toHtmlEscaped())
                       .toUtf8());
    }
    return set;
}

// Milliseconds from the application object to the list's first paint, as the
// child reports them; negative when the child failed.
struct StartTimes {
    double total = -1;
    double toolkit = 0;
    double cpu = 0; // the child's processor time over the same span
};

StartTimes startOnce(const FontSet &set)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray conf = QFile::encodeName(set.conf);
    const QByteArray cache = QFile::encodeName(set.cache);
    char self[] = "/proc/self/exe";
    char *argv[] = {self, const_cast<char *>(kChildFlag), const_cast<char *>(conf.constData()),
                    const_cast<char *>(cache.constData()), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const std::size_t at = output.rfind("startup_ms=");
    const std::size_t toolkit = output.rfind("toolkit_fonts_ms=");
    const std::size_t cpu = output.rfind("cpu_ms=");
    if (at == std::string::npos || toolkit == std::string::npos || cpu == std::string::npos)
        return {};
    return {std::atof(output.c_str() + at + 11), std::atof(output.c_str() + toolkit + 17),
            std::atof(output.c_str() + cpu + 7)};
}

void BM_Startup3000FontsVs100(benchmark::State &state)
{
    const FontSet few = makeFontSet(100);
    const FontSet many = makeFontSet(3000);
    // Warm: fontconfig's caches and the program's index are written once.
    if (startOnce(few).total < 0 || startOnce(many).total < 0) {
        state.SkipWithError("start-up child failed");
        return;
    }
    double fewMs = 0, manyMs = 0, fewToolkit = 0, manyToolkit = 0, fewCpu = 0, manyCpu = 0;
    for (auto _ : state) {
        const StartTimes a = startOnce(few);
        const StartTimes b = startOnce(many);
        if (a.total < 0 || b.total < 0) {
            state.SkipWithError("start-up child failed");
            return;
        }
        fewMs += a.total;
        manyMs += b.total;
        fewToolkit += a.toolkit;
        manyToolkit += b.toolkit;
        fewCpu += a.cpu;
        manyCpu += b.cpu;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["start_100_ms"] = fewMs / iterations;
    state.counters["start_3000_ms"] = manyMs / iterations;
    state.counters["toolkit_100_ms"] = fewToolkit / iterations;
    state.counters["toolkit_3000_ms"] = manyToolkit / iterations;
    state.counters["ratio"] = manyMs / fewMs;
    // The same without the toolkit's reading of the families.
    state.counters["ratio_own"] = (manyMs - manyToolkit) / (fewMs - fewToolkit);
    // Processor time, which other work on a shared machine disturbs less than the clock.
    state.counters["ratio_cpu"] = manyCpu / fewCpu;
}
BENCHMARK(BM_Startup3000FontsVs100)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

namespace typoscope::bench {

bool isStartupChild(int argc, char **argv)
{
    return argc >= 4 && std::string(argv[1]) == kChildFlag;
}

int runStartupChild(int argc, char **argv)
{
    ::setenv("FONTCONFIG_FILE", argv[2], 1);
    ::setenv("XDG_CACHE_HOME", argv[3], 1);
    int qtArgc = 1;
    // From before the application object, which sets up the interface's fonts.
    const auto start = Clock::now();
    const std::clock_t startCpu = std::clock();
    TyposcopeApplication app(qtArgc, argv);
    const auto toolkitStart = Clock::now();
    // The toolkit's own reading of the installed families it is given; reported
    // apart so the rest can be judged alone.
    const int families = static_cast<int>(QFontDatabase::families().size());
    const double toolkitMs = std::chrono::duration<double, std::milli>(Clock::now() - toolkitStart).count();
    LinuxPlatform platform;
    TyposcopeWindows windows(platform);
    windows.show();
    windows.mainForm.fontbox->viewport()->repaint();

    QApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC;
    std::printf("families=%d toolkit_fonts_ms=%.3f startup_ms=%.3f cpu_ms=%.3f\n", families, toolkitMs, ms, cpuMs);
    std::fflush(stdout);
    (void)argc;
    return 0;
}

} // namespace typoscope::bench
