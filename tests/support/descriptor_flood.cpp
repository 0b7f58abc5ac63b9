/*
 * Starves the process of descriptors on purpose and opens bare client sockets. The constructor
 * takes the highest descriptor in use, lowers the soft limit to just above it, opens /dev/null
 * until that fails and then frees the spare ones; the destructor undoes both. Limit and
 * descriptors belong to the whole process, so every thread feels the flood.
 */
#include "descriptor_flood.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QStringList openDescriptors()
{
    // Sockets, pipes and other links without a real target are listed only with QDir::System.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
}

int highestOpenDescriptor()
{
    int highest = 2;
    for (const QString &entry : openDescriptors())
        highest = std::max(highest, entry.toInt());
    return highest;
}

} // namespace

int openDescriptorCount()
{
    // Less the one that lists the folder.
    return int(openDescriptors().size()) - 1;
}

DescriptorFlood::DescriptorFlood(int spare)
{
    ::getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit lowered = m_saved;
    // The limit bounds descriptor numbers, not their count, hence the highest one: with 10 as the
    // highest it becomes 43, so numbers up to 42 can be opened. The minimum keeps an already lower
    // limit from being raised.
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, rlim_t(highestOpenDescriptor() + 33));
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (;;) {
        const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            break;
        m_taken.push_back(descriptor);
    }
    for (int i = 0; i < spare && !m_taken.empty(); ++i) {
        ::close(m_taken.back());
        m_taken.pop_back();
    }
}

DescriptorFlood::~DescriptorFlood()
{
    for (int descriptor : m_taken)
        ::close(descriptor);
    ::setrlimit(RLIMIT_NOFILE, &m_saved);
}

bool DescriptorFlood::exhausted() const
{
    const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return false;
    }
    // Any other errno, such as ENFILE for a full system-wide table, does not count as this process
    // running out.
    return errno == EMFILE;
}

int connectLocalSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    // Equal length is refused too, which leaves room for the terminating zero that the zeroed
    // address supplies.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int connectTcp(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}
