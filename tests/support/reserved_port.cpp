#include "support/reserved_port.h"

#include <QFile>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// The ports the system hands out itself: to a socket bound to port 0 and as the source port of an
// outgoing connection.
std::pair<int, int> handedOutRange()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        bool firstRead = false;
        bool lastRead = false;
        const int first = bounds.value(0).toInt(&firstRead);
        const int last = bounds.value(1).toInt(&lastRead);
        if (firstRead && lastRead && first > 0 && first <= last)
            return {first, last};
    }
    return {32768, 60999};
}

// A TCP socket bound to 127.0.0.1:port (0: one the system picks), without SO_REUSEADDR, so no
// other socket can bind the port beside it; -1 when the port is taken.
int bindLoopback(int port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int boundPort(int descriptor)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

ReservedPort::ReservedPort()
{
    // The upper half below the range: the ports above it hold the program's own defaults (61201,
    // 61203), and the low ones the usual services of a development machine.
    const int first = handedOutRange().first;
    const int low = std::max(1024, first / 2);
    for (int attempt = 0; attempt < 200 && m_descriptor < 0 && low < first; ++attempt)
        m_descriptor = bindLoopback(int(QRandomGenerator::global()->bounded(low, first)));
    // A range that starts too low leaves nothing below it: a port the system picks, held all the
    // same.
    if (m_descriptor < 0)
        m_descriptor = bindLoopback(0);
    if (m_descriptor >= 0)
        m_port = boundPort(m_descriptor);
}

ReservedPort::~ReservedPort()
{
    release();
}

int ReservedPort::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    return m_port;
}
