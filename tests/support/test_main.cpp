#include "support/case_isolation.h"
#include "support/hang_reporter.h"
#include "support/test_support.h"

#include "core/error_guard.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <execinfo.h>
#include <unistd.h>

namespace {

// A test program that crashes prints where, before the default action ends it: ctest's log is
// often all there is of a crash on another machine.
void printCrashStack(int signal)
{
    static const char heading[] = "\n*** crashed; the stack of the crashing thread follows ***\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, heading, sizeof heading - 1);
    void *frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char **argv)
{
    // The first backtrace() loads its unwinder, which a crashed heap may no longer allow.
    void *warm[1];
    ::backtrace(warm, 1);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, printCrashStack);
    // Widget tests run without a display; tests labelled x11 set QT_QPA_PLATFORM themselves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PIXVANE_LOG_STDERR", qgetenv("PIXVANE_TEST_LOG").isEmpty() ? "0" : "1");

    // Every test process gets its own data folders, so tests can run in parallel, and every test
    // case its own folders below them (see CaseIsolation).
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("PIXVANE_DATA_DIR")) {
        home = std::make_unique<QTemporaryDir>();
        qputenv("PIXVANE_DATA_DIR", (home->path() + QStringLiteral("/support")).toLocal8Bit());
        qputenv("PIXVANE_DOWNLOAD_DIR", (home->path() + QStringLiteral("/downloads")).toLocal8Bit());
        // A development build finds its environment folder from the working folder, so a test run
        // from the checkout would start its windows with the checkout's default installations.
        if (qEnvironmentVariableIsEmpty("PIXVANE_ENV_DIR"))
            qputenv("PIXVANE_ENV_DIR", (home->path() + QStringLiteral("/env")).toLocal8Bit());
        // Qt keeps its own settings (the file dialog's last folder) under the configuration folder
        // it finds at its first use, for the rest of the process: a test that moves the home for
        // a while would have them written into its folder after it went. Nor is the user's own
        // configuration a test's to change.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, home->path() + QStringLiteral("/settings"));
    }

    // Test processes and the windows they start never reach past the loopback doubles, and every
    // main window takes a free port of its own for its event service.
    const std::pair<const char *, const char *> defaults[] = {
        {"PIXVANE_EVENT_PORT", "0"},
        {"PIXVANE_BACKEND_URL", "http://127.0.0.1:9/"},
        {"PIXVANE_CDN_URL", "https://127.0.0.1:9/pixvane/"},
        {"PIXVANE_LOG_URL", "http://127.0.0.1:9"},
        {"PIXVANE_WEB_URL", "http://127.0.0.1:9"},
        {"PIXVANE_LOCAL_ENGINE_URL", "http://127.0.0.1:9"},
    };
    for (const auto &[name, value] : defaults) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("PixvaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("PixvaneTest"));
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CaseIsolation(home ? home->path() : QString()));
    // A case still running after two minutes is stuck or very slow (a large picture on a busy
    // machine): either way it says where it stands.
    const int hangSeconds = qEnvironmentVariableIntValue("PIXVANE_TEST_HANG_REPORT_S");
    testing::UnitTest::GetInstance()->listeners().Append(new HangReporter(hangSeconds > 0 ? hangSeconds : 120));
    const int result = RUN_ALL_TESTS();
    // What the last cases left under way (a picture being decoded for a view they closed, an
    // answer being read) ends on later turns of the loop, as it does in a closing window: the
    // process ends once it has. Cut off by the end, its workers would run on through the statics'
    // destruction and its waiting coroutines' frames would be lost.
    constexpr int drainMs = 10000;
    if (!TestSupport::waitUntil([] { return ErrorGuard::running() == 0; }, drainMs))
        std::fprintf(stderr, "%d coroutine(s) still waiting %d s after the last case\n", ErrorGuard::running(),
                     drainMs / 1000);
    return result;
}
