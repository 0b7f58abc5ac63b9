#include "photoshop_test_support.h"

#include "support/test_support.h"

#include <QTcpServer>

namespace PhotoshopTestSupport {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

SimProcess::SimProcess(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Left to itself the simulator takes the plug-in's port, which Photoshop, a demo or the
    // simulator of a test running beside this one may hold: a test's takes a free one.
    QStringList withPort = arguments;
    if (!withPort.contains(QStringLiteral("--port")))
        withPort << QStringLiteral("--port") << QStringLiteral("0");
    m_process.start(QStringLiteral(PS_SIM_PATH), withPort);
    QByteArray output;
    TestSupport::waitUntil(
        [&] {
            output += m_process.readAllStandardOutput();
            return output.contains('\n') || m_process.state() == QProcess::NotRunning;
        },
        10000);
    const int at = output.indexOf("port=");
    if (at >= 0)
        m_port = output.mid(at + 5, output.indexOf('\n', at) - at - 5).toInt();
}

SimProcess::~SimProcess()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace PhotoshopTestSupport
