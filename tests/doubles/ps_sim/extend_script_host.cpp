/*
 * Runs one script in a fresh engine against the simulated application and reports how it ended.
 * The preprocessor first leaves a call to the stop function where an include was not found, then
 * the globals are installed and the text is evaluated under a time limit. A missing include and a
 * timeout both end the run by interrupting the engine, so the outcome is told from what each
 * recorded: the index of the include, or the flag of the watchdog.
 */
#include "extend_script_host.h"

#include "js_application.h"
#include "js_dollar.h"
#include "js_natives.h"
#include "jsx_preprocessor.h"
#include "script_bridge.h"
#include "sim_photoshop.h"

#include <QJSEngine>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString stopFunction = QStringLiteral("__psSimIncludeNotFound");

// Ends the run where a missing #include stood. An interrupt, unlike an exception, passes every
// try/catch of the script, as Photoshop's run-time error at an include does.
class IncludeStop : public QObject {
    Q_OBJECT

public:
    explicit IncludeStop(QJSEngine &engine)
        : m_engine(engine)
    {
    }
    // Index into the preprocessor's list of missing includes; -1 while none was reached.
    int hit = -1;

    Q_INVOKABLE void stop(int index)
    {
        hit = index;
        m_engine.setInterrupted(true);
    }

private:
    QJSEngine &m_engine;
};

// Interrupts a script that runs longer than its limit.
class Watchdog {
public:
    Watchdog(QJSEngine &engine, int limitMs, std::atomic<bool> &fired)
        : m_thread([this, &engine, limitMs, &fired] {
            std::unique_lock lock(m_mutex);
            // The predicate makes a spurious wakeup harmless and catches a finish signalled before
            // this thread began to wait.
            if (!m_done.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_finished; })) {
                fired = true;
                engine.setInterrupted(true);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // After the join no late interrupt can reach the engine, so run() can clear the interrupt
        // and read the flag.
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last, since the thread uses the members above as soon as it starts.
    std::thread m_thread;
};

} // namespace

ExtendScriptHost::ExtendScriptHost(SimPhotoshop &photoshop)
    : m_photoshop(photoshop)
{
}

ExtendScriptHost::Outcome ExtendScriptHost::run(const QString &script, int timeLimitMs)
{
    const QStringList jsInclude = qEnvironmentVariable("JSINCLUDE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const JsxPreprocessor::Result source = JsxPreprocessor::process(script, jsInclude, stopFunction + QStringLiteral("(%1);"));

    Outcome outcome;
    outcome.included = source.included;
    QJSEngine engine;
    IncludeStop includeStop(engine);
    // The object lives on the stack and has no parent; without this the engine's garbage collector
    // could delete it.
    QJSEngine::setObjectOwnership(&includeStop, QJSEngine::CppOwnership);
    QJSValue result;
    std::atomic<bool> timedOut = false;
    {
        ScriptBridge bridge(engine, m_photoshop);
        auto *application = new JsApplication(bridge);
        bridge.install(new JsNatives(bridge), application);
        bridge.setGlobal(QStringLiteral("app"), bridge.wrap(application));
        bridge.setGlobal(QStringLiteral("$"), bridge.wrap(new JsDollar(bridge)));
        const QJSValue stopper = engine.evaluate(QStringLiteral("(function (s) { return function (i) { s.stop(i); }; })"))
                                     .call({engine.newQObject(&includeStop)});
        bridge.setGlobal(stopFunction, stopper);
        bridge.prune();

        // Started after the setup, so the limit covers the evaluation alone.
        Watchdog watchdog(engine, timeLimitMs, timedOut);
        result = engine.evaluate(source.text, QStringLiteral("script.jsx"));
        if (result.isError()) {
            outcome.error = result.property(QStringLiteral("message")).toString() + QStringLiteral(" (")
                + source.where(result.property(QStringLiteral("lineNumber")).toInt()) + QLatin1Char(')');
        }
    }
    engine.setInterrupted(false);
    // Tested before the timeout, so a missing include is the reported cause when both happened.
    // Either message replaces an error taken from the interrupted evaluation.
    if (includeStop.hit >= 0) {
        const JsxPreprocessor::Missing &missing = source.missing[std::size_t(includeStop.hit)];
        outcome.error = QStringLiteral("#include file not found: ") + missing.name + QStringLiteral(" (")
            + source.where(missing.line) + QLatin1Char(')');
    } else if (timedOut) {
        outcome.error = QStringLiteral("the script ran longer than %1 ms").arg(timeLimitMs);
    }
    outcome.completed = outcome.error.isEmpty();
    return outcome;
}

#include "extend_script_host.moc"
