/*
 * Clicks generate in the main window and reads the outcome from trace records. Each attempt waits
 * for a connected panel, notes the time, clicks, and polls the trace for the wanted answer or a
 * refusal. Time stamps link the steps: a refusal's time becomes the lower bound for the next
 * connection, so an engine test that ended before it does not count.
 */
#include "generate_click.h"

#include "core/json.h"
#include "platform/startup_trace.h"
#include "support/test_support.h"
#include "trace_file.h"
#include "x11_drive.h"

namespace {

// What the panel says, in the test's language, to a click on generate before its engine is
// connected.
const char *const notConnected = "请先连接AI引擎";

} // namespace

bool mainPanelConnected(const TraceFile &trace, qint64 mainPid, double after, int timeoutMs)
{
    // A test's start and its end are separate records: the last of them says whether one still runs.
    return TestSupport::waitUntil(
        [&] {
            std::optional<Json> last;
            for (const Json &record : trace.records()) {
                const std::string event = record.value("event", "");
                if ((event == "mainEngine" || event == "mainEngineTested") && record.value("pid", qint64(0)) == mainPid)
                    last = record;
            }
            // With a connected end at 100 ms and a new start at 200 ms, the last record is the
            // start, so the wait goes on until a later test ends connected.
            return last && (*last)["event"] == "mainEngineTested" && last->value("connected", false)
                && last->value("ms", 0.0) > after;
        },
        timeoutMs);
}

std::optional<Json> engineRefusal(const TraceFile &trace, qint64 pid, double after)
{
    for (const Json &record : trace.records()) {
        if (record.value("event", "") == "toast" && record.value("pid", qint64(0)) == pid && record.value("ms", 0.0) > after
            && record.value("text", "") == notConnected)
            return record;
    }
    return std::nullopt;
}

std::optional<Json> clickGenerate(const TraceFile &trace, qint64 mainPid, qulonglong window, const Json &point,
                                  const char *event, const std::function<bool(const Json &)> &answer, int timeoutMs)
{
    double refusedAt = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!mainPanelConnected(trace, mainPid, refusedAt))
            return std::nullopt;
        // Taken before the click, so that a record written while the click is still being
        // delivered counts as its answer.
        const double before = StartupTrace::nowMs();
        if (!clickIn(window, point))
            return std::nullopt;
        std::optional<Json> answered;
        std::optional<Json> refused;
        TestSupport::waitUntil(
            [&] {
                for (const Json &record : trace.records()) {
                    if (record.value("event", "") == event && record.value("ms", 0.0) > before && answer(record)) {
                        answered = record;
                        return true;
                    }
                }
                // Looked for only after the answer, so an accepted record wins when both are
                // present. Finding a refusal ends the wait early instead of using up the timeout.
                refused = engineRefusal(trace, mainPid, before);
                return refused.has_value();
            },
            timeoutMs);
        // Only a refusal leads to another attempt; when neither record came in time, the empty
        // result is returned at once.
        if (answered || !refused)
            return answered;
        refusedAt = (*refused)["ms"].get<double>();
    }
    return std::nullopt;
}
