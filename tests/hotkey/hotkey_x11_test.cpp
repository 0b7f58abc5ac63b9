// Global hot keys on a real X server, through the platform's X11 service in processes of their
// own (hotkey_probe), pressed with XTEST (xdotool), as a user's keyboard presses them.
#include "app/trace_file.h"
#include "core/json.h"
#include "support/test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Blocks until the program ends. QProcess::execute returns a negative number if the program can't
// be started or crashes, so that counts as a failure too.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// A probe process registering the combinations; ended with the test.
class Probe {
public:
    // waitForStarted only means that the process runs, not that its combinations are registered: a
    // test must wait for the "hotkeyGrab" or "probeReady" records before it presses anything. The
    // xcb platform is set explicitly so that the probe talks to the X server whatever the
    // environment prefers.
    Probe(const TraceFile &trace, const QStringList &combinations)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.start(TestSupport::helperPath(QStringLiteral("hotkey_probe")), combinations);
        m_process.waitForStarted();
    }
    ~Probe()
    {
        // Waiting after the kill ends the process before its QProcess is destroyed, so no later
        // test runs beside it.
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }
    // The probe compares all it gets from one read with a command name, so wait for the trace of
    // one command before sending the next.
    void send(const char *command)
    {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten();
    }

private:
    QProcess m_process;
};

struct GlobalHotkeysX11 : testing::Test {
    TraceFile trace;

    // GTEST_SKIP returns from SetUp, and the test body then doesn't run.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }

    // Without a key, any record of the process matches; with a key, a value must be given too. The
    // filter copies the pointers, not the text, so both strings must outlive it, as literals do.
    std::function<bool(const Json &)> from(qint64 pid, const char *key = nullptr, const char *value = nullptr) const
    {
        return [=](const Json &r) {
            return r.value("pid", qint64(0)) == pid && (!key || r.value(key, "") == value);
        };
    }
    // The combination's grab as the probe's service answered it, waiting for it.
    bool answered(const Probe &probe, const char *identifier, const char *hold, int timeoutMs = 15000) const
    {
        return trace
            .waitFor("hotkeyGrab",
                     [&](const Json &r) {
                         // Several probes write to the same trace file, so the process id is part
                         // of the match. The hold is too: one identifier can be answered "taken"
                         // first and "held" later.
                         return r.value("pid", qint64(0)) == probe.pid() && r.value("identifier", "") == identifier
                             && r.value("hold", "") == hold;
                     },
                     timeoutMs)
            .has_value();
    }
    // Counts since the start of the test, so expected numbers add up from press to press.
    int presses(const Probe &probe, const char *identifier) const
    {
        int count = 0;
        for (const Json &r : trace.records()) {
            if (r.value("event", "") == "probeKeyDown" && r.value("pid", qint64(0)) == probe.pid()
                && r.value("identifier", "") == identifier)
                ++count;
        }
        return count;
    }
    // Waits until the probe saw `count` presses, then a while more, so a late extra one shows.
    bool pressesSettleAt(const Probe &probe, const char *identifier, int count) const
    {
        // Waiting for at least `count` ends at once on an overshoot, and the exact comparison
        // below then fails: with 2 expected and 3 seen, the result is false without sitting out
        // the 5 seconds.
        if (!TestSupport::waitUntil([&] { return presses(probe, identifier) >= count; }, 5000))
            return false;
        QThread::msleep(400);
        TestSupport::drainEvents();
        return presses(probe, identifier) == count;
    }
};

// Leaves the keyboard's locks as they were found.
class LocksOn {
public:
    // Both keys are toggles, so the same press in the destructor brings each lock back to its
    // earlier state.
    LocksOn() { xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}); }
    ~LocksOn() { xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}); }
};

// Moves the key "p" to another key code for the test's time.
class MovedKey {
public:
    MovedKey(int from, int to)
        : m_from(from)
        , m_to(to)
    {
        // keycodeOf gives 0 when it finds no key code, and nothing is remapped then. m_moved keeps
        // the result, so the destructor only undoes a move that succeeded.
        m_moved = from != 0 && to != 0 && remap(m_from, QStringLiteral("NoSymbol"), m_to, QStringLiteral("p P"));
    }
    ~MovedKey()
    {
        if (m_moved)
            remap(m_from, QStringLiteral("p P"), m_to, QStringLiteral("NoSymbol"));
    }
    bool moved() const { return m_moved; }

private:
    static bool remap(int first, const QString &firstSymbols, int second, const QString &secondSymbols)
    {
        // Both changes go into one xmodmap call, so a single exit status answers for the pair.
        return run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = %2").arg(first).arg(firstSymbols),
                                               QStringLiteral("-e"), QStringLiteral("keycode %1 = %2").arg(second).arg(secondSymbols)});
    }
    int m_from;
    int m_to;
    bool m_moved = false;
};

// The server's key codes: one whose first symbol is `symbol`, or (empty symbol) one past 200
// that carries nothing; 0 when there is none.
int keycodeOf(const QString &symbol)
{
    QProcess xmodmap;
    xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    // A missing or hanging xmodmap gives 0 as well, which the caller's assertion reports.
    if (!xmodmap.waitForFinished(5000))
        return 0;
    // "keycode  33 = p P" yields 33 and "p"; "keycode 250 =" yields 250 and an empty symbol.
    static const QRegularExpression line(QStringLiteral("^keycode\\s+(\\d+)\\s*=\\s*(\\S*)"));
    for (const QByteArray &text : xmodmap.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(text));
        if (!match.hasMatch())
            continue;
        const int keycode = match.captured(1).toInt();
        // For an empty symbol, "keycode 250 =" is taken while "keycode 120 =" is passed over. The
        // first match in xmodmap's listing wins.
        if (symbol.isEmpty() ? (match.captured(2).isEmpty() && keycode > 200) : match.captured(2) == symbol)
            return keycode;
    }
    return 0;
}

} // namespace

TEST_F(GlobalHotkeysX11, aPress_firesOnce_withNumLockAndCapsLockOn_heldDown_orNotAtAllWithShiftAdded)
{
    Probe probe(trace, {QStringLiteral("ctrl-alt-p=control+alt+keyP")});
    ASSERT_TRUE(answered(probe, "ctrl-alt-p", "held"));
    // Written once the probe has gone through all its combinations, so no registration is still
    // under way when the keys are pressed.
    ASSERT_TRUE(trace.waitFor("probeReady", from(probe.pid())));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+p")}));
    EXPECT_TRUE(pressesSettleAt(probe, "ctrl-alt-p", 1));

    {
        // An X key grab matches the exact modifier state, and lock keys are part of that state: a
        // grab on Control and Alt alone would miss this press. The braces end the locks before the
        // next step.
        LocksOn locks;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+p")}));
        EXPECT_TRUE(pressesSettleAt(probe, "ctrl-alt-p", 2)) << "with Num Lock and Caps Lock on";
    }

    // Held for 1.2 s: the server repeats the key, the hot key fires once.
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+p"), QStringLiteral("sleep"),
                         QStringLiteral("1.2"), QStringLiteral("keyup"), QStringLiteral("ctrl+alt+p")}));
    EXPECT_TRUE(pressesSettleAt(probe, "ctrl-alt-p", 3)) << "held down";

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+p")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+p")}));
    // There is no record to wait for when nothing should happen, so a fixed time passes before the
    // count is checked. It stays at 3, the total of the steps above.
    QThread::msleep(800);
    TestSupport::drainEvents();
    EXPECT_EQ(presses(probe, "ctrl-alt-p"), 3) << "other combinations";
}

TEST_F(GlobalHotkeysX11, aCombinationHeldByAnotherProcess_isANormalAnswer_andTakenOnceFree)
{
    Probe first(trace, {QStringLiteral("first=control+alt+keyP")});
    // The first probe must hold the combination before the second starts; otherwise either could
    // win it.
    ASSERT_TRUE(answered(first, "first", "held"));
    Probe second(trace, {QStringLiteral("second=control+alt+keyP"), QStringLiteral("other=control+alt+keyO")});
    ASSERT_TRUE(answered(second, "second", "taken"));
    // The registration after it went on.
    ASSERT_TRUE(answered(second, "other", "held"));
    ASSERT_TRUE(trace.waitFor("probeReady", from(second.pid())));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+p")}));
    EXPECT_TRUE(pressesSettleAt(first, "first", 1));
    EXPECT_EQ(presses(second, "second"), 0);

    // Frees the combination while the first process lives on, so the release comes from
    // unregistering and not from the process ending.
    first.send("unregisterAll");
    ASSERT_TRUE(trace.waitFor("probeUnregistered", from(first.pid())));
    // Nothing is sent to the second probe: its service has to take the freed combination by
    // itself.
    ASSERT_TRUE(answered(second, "second", "held"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+p")}));
    EXPECT_TRUE(pressesSettleAt(second, "second", 1));
    // Still the one press from before the release.
    EXPECT_EQ(presses(first, "first"), 1);
}

TEST_F(GlobalHotkeysX11, theGrabsFollowTheKeymap)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmodmap")).isEmpty())
        GTEST_SKIP() << "needs xmodmap";
    const int keyP = keycodeOf(QStringLiteral("p"));
    const int spare = keycodeOf(QString());
    // Both key codes are checked before the keymap is touched.
    ASSERT_NE(keyP, 0);
    ASSERT_NE(spare, 0);
    Probe probe(trace, {QStringLiteral("ctrl-alt-p=control+alt+keyP")});
    ASSERT_TRUE(answered(probe, "ctrl-alt-p", "held"));
    ASSERT_TRUE(trace.waitFor("probeReady", from(probe.pid())));
    // The time of the latest record so far, used below to tell the new grab from the first one.
    // probeReady has just been seen, so the list isn't empty.
    const double before = trace.records().back().value("ms", 0.0);

    // Declared after the probe and so destroyed before it: the keymap is put back on every way out
    // of the test, a failed assertion included.
    MovedKey moved(keyP, spare);
    ASSERT_TRUE(moved.moved());
    // Grabbed anew on the key code that carries "p" now.
    ASSERT_TRUE(trace.waitFor("hotkeyGrab", [&](const Json &r) {
        return r.value("pid", qint64(0)) == probe.pid() && r.value("ms", 0.0) > before && r.value("hold", "") == "held";
    }));
    // "p" now sits on the formerly empty key code, so only a grab on that code can catch this
    // press.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+p")}));
    EXPECT_TRUE(pressesSettleAt(probe, "ctrl-alt-p", 1));
}
