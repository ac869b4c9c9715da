// "Install font" end to end as the user runs it: the copy into the Fonts
// folder, the registered value, fontconfig brought up to date, the table read
// again and one screen of the samples list painted, against the copy of the
// same file alone, measured in the same run. The install never runs
// fontconfig's full cache rebuild, so the ratio stays small.
#include "app/MainForm.h"
#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace typoscope;

namespace {

using Clock = std::chrono::steady_clock;

// The real platform with every question answered Yes.
class AnsweringPlatform : public LinuxPlatform {
public:
    MessageAnswer messageBox(QWidget *, MessageKind, MessageButtons buttons, const QString &, const QString &) override
    {
        return buttons == MessageButtons::YesCancel ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

constexpr int kInstalls = 30;

void BM_InstallEndToEnd(benchmark::State &state)
{
    const QString source = test::TestEnvironment::makeFolder(QStringLiteral("install-bench"));
    const QString copies = test::TestEnvironment::makeFolder(QStringLiteral("install-bench-copies"));
    for (int i = 0; i < kInstalls; ++i) {
        test::writeFile(QStringLiteral("%1/bench-install-%2.ttf").arg(source).arg(i, 2, 10, QLatin1Char('0')),
                        test::SfntBuilder().setFamily(QStringLiteral("Bench Install %1").arg(i)).build());
    }
    AnsweringPlatform platform;
    const QString fonts = platform.specialFolder(SpecialFolder::Fonts);
    TMainForm form(platform);
    form.resize(1000, 1000);
    form.show();
    form.selectFolder(source);
    QApplication::processEvents();
    QImage screen(form.fontbox->viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    Clock::duration installing{}, copying{};
    int next = 0;
    for (auto _ : state) {
        const QString path = form.fontbox->entries().entry(next);
        form.fontbox->setCaretIndex(next++);
        form.updateActions();
        const auto start = Clock::now();
        form.acInstallfont->trigger();
        form.fontbox->viewport()->render(&screen);
        installing += Clock::now() - start;

        const auto copyStart = Clock::now();
        platform.copyFile(path, copies + QStringLiteral("/copy.ttf"), false);
        copying += Clock::now() - copyStart;
    }
    const double installSeconds = std::chrono::duration<double>(installing).count();
    const double copySeconds = std::chrono::duration<double>(copying).count();
    const double runs = static_cast<double>(state.iterations());
    state.counters["install_ms"] = 1e3 * installSeconds / runs;
    state.counters["copy_ms"] = 1e3 * copySeconds / runs;
    state.counters["ratio"] = installSeconds / copySeconds;
    state.counters["installed"] = QDir(fonts).entryList({QStringLiteral("bench-install-*")}, QDir::Files).size();

    for (const QString &name : QDir(fonts).entryList({QStringLiteral("bench-install-*")}, QDir::Files))
        QFile::remove(fonts + QLatin1Char('/') + name);
    static_cast<LinuxFontServices &>(platform.LinuxPlatform::fonts()).rescanInstalledFonts();
}
BENCHMARK(BM_InstallEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(kInstalls);

} // namespace
