#include "photoshop_test_support.h"

#include "support/test_support.h"

#include <cstdio>

namespace PhotoshopTestSupport {

SimProcess::SimProcess(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Left to itself the simulator takes the plug-in's port, which Photoshop, a demo or the
    // simulator of a test running beside this one may hold: a test's takes a free one.
    QStringList withPort = arguments;
    if (!withPort.contains(QStringLiteral("--port")))
        withPort << QStringLiteral("--port") << QStringLiteral("0");
    m_process.start(QStringLiteral(PS_SIM_PATH), withPort);
    // The simulator may say other things first, such as the document it records.
    QByteArray output;
    const auto portLine = [&output] {
        const int at = output.indexOf("port=");
        return at >= 0 && output.indexOf('\n', at) > at;
    };
    TestSupport::waitUntil(
        [&] {
            output += m_process.readAllStandardOutput();
            return portLine() || m_process.state() == QProcess::NotRunning;
        },
        10000);
    const int at = output.indexOf("port=");
    if (at >= 0)
        m_port = output.mid(at + 5, output.indexOf('\n', at) - at - 5).toInt();
    // A test that finds no port says why: the program did not start, ended, or said otherwise.
    if (m_port <= 0)
        std::fprintf(stderr, "simulator gave no port: state %d, error %d (%s), exit %d/%d, output \"%s\"\n",
                     int(m_process.state()), int(m_process.error()), qPrintable(m_process.errorString()),
                     int(m_process.exitStatus()), m_process.exitCode(), output.constData());
}

int SimProcess::command(const QStringList &arguments) const
{
    QProcess process;
    process.start(QStringLiteral(PS_SIM_PATH), arguments + QStringList{QStringLiteral("--port"), QString::number(m_port)});
    if (!TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

SimProcess::~SimProcess()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::string http2Frame(unsigned type, unsigned flags, uint32_t stream, const std::string &payload, size_t length)
{
    std::string out;
    for (const int shift : {16, 8, 0})
        out.push_back(char((length >> shift) & 0xff));
    out.push_back(char(type));
    out.push_back(char(flags));
    for (const int shift : {24, 16, 8, 0})
        out.push_back(char((stream >> shift) & (shift == 24 ? 0x7f : 0xff)));
    return out + payload;
}

} // namespace PhotoshopTestSupport
