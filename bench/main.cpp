// Benchmarks run in the same private environment as the tests, so they never
// touch the real home; each reports its ratio against a baseline measured in
// the same run.
#include "StartupBench.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    typoscope::test::TestEnvironment::setUp();
    if (typoscope::bench::isStartupChild(argc, argv))
        return typoscope::bench::runStartupChild(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
