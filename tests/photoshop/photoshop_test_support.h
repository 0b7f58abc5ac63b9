#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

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

} // namespace PhotoshopTestSupport
