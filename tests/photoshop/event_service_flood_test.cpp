#include "http2_stream_flood.h"
#include "support/peak_memory.h"
#include "support/test_support.h"

#include "photoshop/grpc_channel.h"
#include "photoshop/ps_event.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

// The main window's event service in a process of its own (see event_service_host.cpp): what the
// service holds is read from that process's memory figures.
class EventServiceProcess {
public:
    EventServiceProcess()
    {
        m_process.setProgram(QStringLiteral(EVENT_SERVICE_HOST_PATH));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~EventServiceProcess()
    {
        m_process.closeWriteChannel();
        // A service still busy with a flood is not waited for.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // The port it listens on; 0 when it did not start.
    int waitForPort()
    {
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains('\n') && waited.elapsed() < 60000) {
            if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
                return 0;
            said += m_process.readAllStandardOutput();
        }
        return said.startsWith("port=") ? said.mid(5).trimmed().toInt() : 0;
    }

    // Resident memory now, and at its highest since the last resetPeak(), in KB.
    qint64 residentKb() const { return statusKb("VmRSS:"); }
    qint64 peakKb() const { return statusKb("VmHWM:"); }
    bool resetPeak() const
    {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(m_process.processId()));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }

private:
    qint64 statusKb(const QByteArray &field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    QProcess m_process;
};

// The plug-in's own event, which needs no secret, sent as the plug-in sends it.
bool pluginEventAnswered(int port)
{
    PsEvent plugin(NewGrpcChannel(loopback, port), {});
    const auto reply = runTask(plugin.onEvent(QStringLiteral("focus"), {}, 5000), 20000);
    return reply && reply->msg == QStringLiteral("success");
}

struct FloodCase {
    const char *name;
    Http2StreamFlood::Manner manner;
    int connections;
    // Whether the service ends some of the client's connections (the others leave by themselves).
    bool serverCloses = true;
};

// A case shown by its name, in the test's listing and its failures.
void PrintTo(const FloodCase &flood, std::ostream *out)
{
    *out << flood.name;
}

class EventServiceFloodTest : public testing::TestWithParam<FloodCase> {};

std::string caseName(const testing::TestParamInfo<FloodCase> &info)
{
    return info.param.name;
}

} // namespace

// Clients that open streams without end: one that never acknowledges the server's settings (which
// gRPC alone would never hold to the streams it announced), one that acknowledges them at once and
// one that acknowledges late; one that keeps to every rule and fills the flow-control windows it
// is granted, on 8 connections of 16 streams, with messages that claim 4 MB (gRPC grants a stream
// room for the whole message and checks its size only once it is whole), all but their last byte;
// one that resets each stream right after its request; one that sends its requests and leaves at
// once, again and again; and one that pings without end and never takes the answers. A few connections at a time for a
// few seconds, each opened anew when the service closes it. The service's process grows by a few
// MB at most and is back near where it was once the flood is over; the plug-in's events are
// answered during the flood and after it.
TEST_P(EventServiceFloodTest, holdsLittleUnderAStreamFlood_andAnswersThePluginThroughout)
{
    constexpr qint64 allowedGrowthKb = 24 * 1024;
    constexpr qint64 allowedRemainKb = 8 * 1024;
    EventServiceProcess service;
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    // The first answers set up what the service keeps for its whole run (threads, buffers).
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pluginEventAnswered(port));
    const qint64 before = service.residentKb();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(service.resetPeak());

    int answeredDuring = 0;
    int askedDuring = 0;
    long streamsSent = 0;
    {
        Http2StreamFlood flood(port, GetParam().manner, GetParam().connections, std::chrono::milliseconds(3000));
        while (flood.running()) {
            ++askedDuring;
            answeredDuring += pluginEventAnswered(port) ? 1 : 0;
            // A service that holds the flood would take gigabytes of this machine before its end.
            if (PeakMemory::meaningful && service.peakKb() - before > allowedGrowthKb)
                flood.stop();
            QThread::msleep(100);
        }
        flood.wait();
        streamsSent = flood.streamsSent();
        if (GetParam().serverCloses) {
            EXPECT_GT(flood.connectionsClosedByServer(), 0);
        }
    }
    const qint64 peak = service.peakKb();
    // Under AddressSanitizer the service's memory is the allocator's: only what it answers counts.
    if (PeakMemory::meaningful) {
        ASSERT_LE(peak - before, allowedGrowthKb) << "before " << before << " KB, peak " << peak << " KB, "
                                                  << streamsSent << " streams sent";
    }
    EXPECT_GT(streamsSent, 1000) << "the flood never got going";
    EXPECT_EQ(answeredDuring, askedDuring);
    EXPECT_TRUE(pluginEventAnswered(port));
    qint64 after = 0;
    if (PeakMemory::meaningful) {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return (after = service.residentKb()) - before <= allowedRemainKb; }, 30000))
            << "before " << before << " KB, after " << after << " KB";
    }
    // The figures, in the test's XML report.
    RecordProperty("residentBeforeKb", int(before));
    RecordProperty("peakKb", int(peak));
    RecordProperty("residentAfterKb", int(after));
    RecordProperty("streamsSent", int(streamsSent));
}

INSTANTIATE_TEST_SUITE_P(Clients, EventServiceFloodTest,
                         testing::Values(FloodCase{"neverAcknowledges", Http2StreamFlood::Manner::neverAcknowledges, 4},
                                         FloodCase{"acknowledgesLate", Http2StreamFlood::Manner::acknowledgesLate, 4},
                                         FloodCase{"acknowledgesFirst", Http2StreamFlood::Manner::acknowledgesFirst, 4},
                                         FloodCase{"fillsWindows", Http2StreamFlood::Manner::fillsWindows, 8},
                                         FloodCase{"resetsAtOnce", Http2StreamFlood::Manner::resetsAtOnce, 4},
                                         FloodCase{"leavesAtOnce", Http2StreamFlood::Manner::leavesAtOnce, 4, false},
                                         FloodCase{"pingsUnread", Http2StreamFlood::Manner::pingsUnread, 4}),
                         caseName);
