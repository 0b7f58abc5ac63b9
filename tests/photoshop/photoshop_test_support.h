#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

namespace PhotoshopTestSupport {

// The ps-sim program, started with `arguments` (on a free port unless they name one); the port it
// printed, or 0 when it did not start.
class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments);
    ~SimProcess();
    int port() const { return m_port; }
    // Runs the program once more with `arguments` against this simulator, as a user runs it from
    // a shell; its exit code, or -1 when it did not end within 10 s.
    int command(const QStringList &arguments) const;

private:
    QProcess m_process;
    int m_port = 0;
};

// An HTTP/2 frame: its head, announcing `length` bytes, and `payload`.
std::string http2Frame(unsigned type, unsigned flags, uint32_t stream, const std::string &payload, size_t length);
inline std::string http2Frame(unsigned type, unsigned flags, uint32_t stream, const std::string &payload = {})
{
    return http2Frame(type, flags, stream, payload, payload.size());
}

} // namespace PhotoshopTestSupport
