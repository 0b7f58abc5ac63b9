/*
 * Supplies the shared main() of the benchmark programs. A BenchSetup built during static
 * initialization stores its step, and main() runs that step once the environment is set, then
 * creates the application and runs the benchmarks.
 */
#include "bench_main.h"

#include <QTemporaryDir>

#if defined(PIXVANE_BENCH_WIDGETS)
#include <QApplication>
using Application = QApplication;
#elif defined(PIXVANE_BENCH_GUI)
#include <QGuiApplication>
using Application = QGuiApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

BenchSetup::Step &programStep()
{
    // A function-local static is ready whichever source file's BenchSetup is constructed first.
    static BenchSetup::Step step = nullptr;
    return step;
}

} // namespace

BenchSetup::BenchSetup(Step step)
{
    if (programStep()) {
        std::fprintf(stderr, "a benchmark program has one BenchSetup\n");
        std::abort();
    }
    programStep() = step;
}

std::optional<int> BenchSetup::run(int argc, char **argv)
{
    return programStep() ? programStep()(argc, argv) : std::nullopt;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("PIXVANE_DATA_DIR", data.path().toLocal8Bit());
    qputenv("PIXVANE_LOG_STDERR", "0");
    // Tests for the presence of a code, not its value, so a step returning 0 also ends the program
    // here.
    if (const std::optional<int> ended = BenchSetup::run(argc, argv))
        return *ended;
    Application app(argc, argv);
    // Initialize takes its own flags out of argv; whatever remains is rejected.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
