// The time from a key press on the X server (XTEST, as a keyboard's press arrives) to the
// OnHotkeyEvent of the hot key on the window's bus: the server's passive grab, Qt's event reader,
// the X11 service's native filter, the "chord_relay" channel, the relay and the dispatch by labels.
// Needs an X server: `xvfb-run env QT_QPA_PLATFORM=xcb build/bench/hotkey/bench_hotkey`.
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/string_extensions.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hot_key_tools.h"
#include "hotkey/hotkey_configuration.h"
#include "platform/x11_keymap.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

// The prompt generator on Ctrl+Alt+K, system-wide.
void writeHotkeys()
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    for (HotkeyItemEntity &item : set.list) {
        if (item.name == HotKeyEnumExtension::actionName(HotKeyEnum::prompt_generator))
            item = HotkeyItemEntity::newHotkey({QStringLiteral("control"), QStringLiteral("alt")}, item.name, true, false,
                                               QStringLiteral("keyK"));
    }
    const QString usr = StringExtensions::getNativePath(QStringLiteral("Usr"));
    QDir().mkpath(usr);
    JsonFile::writeAtomic(usr + QStringLiteral("/hotkey_cfg2.json"), QByteArray::fromStdString(set.toJson().dump()));
}

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

void BM_XTestPressToHotkeyEvent(benchmark::State &state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb with a DISPLAY");
        return;
    }
    writeHotkeys();
    bool registered = false;
    auto registering = [&registered]() -> QCoro::Task<> {
        co_await HotKeyTools::registerHotkeys(true);
        registered = true;
    }();
    runUntil([&] { return registered; }, 5000);

    int events = 0;
    Subscription subscription = registerGlobalEvent<OnHotkeyEvent>([&events](const OnHotkeyEvent &event) {
        if (event.action == HotKeyEnum::prompt_generator)
            ++events;
    });
    // The keyboard's side: a connection of its own, as another client.
    xcb_connection_t *keyboard = xcb_connect(nullptr, nullptr);
    X11Keymap keymap(keyboard);
    const quint8 control = keymap.keycodesFor(0xffe3).value(0);
    const quint8 alt = keymap.keycodesFor(0xffe9).value(0);
    const quint8 k = keymap.keycodesFor('k').value(0);
    auto fake = [keyboard](quint8 type, quint8 keycode) {
        xcb_test_fake_input(keyboard, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (auto _ : state) {
        fake(XCB_KEY_PRESS, control);
        fake(XCB_KEY_PRESS, alt);
        const int before = events;
        QElapsedTimer clock;
        clock.start();
        fake(XCB_KEY_PRESS, k);
        xcb_flush(keyboard);
        const bool seen = runUntil([&] { return events > before; }, 2000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        fake(XCB_KEY_RELEASE, k);
        fake(XCB_KEY_RELEASE, alt);
        fake(XCB_KEY_RELEASE, control);
        xcb_flush(keyboard);
        if (!seen) {
            state.SkipWithError("the hot key did not fire");
            break;
        }
        // The release reaches the program before the next press, a few milliseconds later: a
        // release and a press within one millisecond is how the server repeats a held key.
        runUntil([] { return false; }, 10);
    }
    subscription.cancel();
    xcb_disconnect(keyboard);
}
BENCHMARK(BM_XTestPressToHotkeyEvent)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
