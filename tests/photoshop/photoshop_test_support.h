#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace PhotoshopTestSupport {

// A loopback port that nobody listens on (taken from the system and given back).
int freePort();

// The ps-sim program, started with `arguments` (on a free port unless they name one); the port it
// printed, or 0 when it did not start.
class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments);
    ~SimProcess();
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace PhotoshopTestSupport
