#pragma once

#include <optional>

// Every benchmark program runs on the one main() of bench_main.cpp. Before the benchmarks it
//   - sets QT_QPA_PLATFORM=offscreen unless a platform is set: a benchmark needs no display;
//   - points PIXVANE_DATA_DIR at a folder of the run's own, so that no store of the user's is read
//     or written, and sets PIXVANE_LOG_STDERR=0: the benchmarks measure the code, not the console;
//   - makes the application object: a QCoreApplication (pixvane::bench_main), or a
//     QGuiApplication (pixvane::bench_main_gui) for the programs that start or host windows, or a
//     QApplication (pixvane::bench_main_widgets) for those that build widgets.
// A program with a step of its own defines one BenchSetup at namespace scope.
class BenchSetup {
public:
    // Runs before the application object exists, with the command line. An exit code ends the
    // program there (a benchmark program that doubles as its own helper process); nothing goes on
    // to the benchmarks.
    using Step = std::optional<int> (*)(int argc, char **argv);
    explicit BenchSetup(Step step);

    static std::optional<int> run(int argc, char **argv);
};
