#include "lock_holder.h"

#include "support/test_support.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

// The state letter of /proc/<pid>/stat, or 0 once the process is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

} // namespace

LockHolder::LockHolder(const QString &storePath, const QString &form)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestSupport::helperPath(QStringLiteral("core_test_helper")),
                    {QStringLiteral("hold-lock"), storePath, form});
    if (!m_process.waitForStarted(helperWaitMs))
        return;
    QByteArray out;
    QDeadlineTimer deadline(helperWaitMs);
    while (!out.contains("holding\n") && m_process.waitForReadyRead(int(deadline.remainingTime())))
        out += m_process.readAll();
    m_holding = out.contains("holding\n");
}

LockHolder::~LockHolder()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void LockHolder::kill(bool reap)
{
    const qint64 pid = m_process.processId();
    ::kill(pid_t(pid), SIGKILL);
    if (reap) {
        m_process.waitForFinished(helperWaitMs);
        return;
    }
    // No event loop runs here, so QProcess does not collect it meanwhile. A busy machine may take
    // a while to let it die.
    const QDeadlineTimer deadline(helperWaitMs);
    while (!deadline.hasExpired()) {
        const char state = processState(pid);
        if (state == 'Z' || state == 0)
            return;
        QThread::msleep(1);
    }
}

void LockHolder::release()
{
    m_process.write("release\n");
    m_process.closeWriteChannel();
    m_process.waitForFinished(helperWaitMs);
}

std::span<const KilledWriter> killedWriters()
{
    static const KilledWriter cases[] = {
        {"killed inside its save", "complete", true},
        {"killed, not yet collected by its parent", "complete", false},
        {"killed between creating the lock file and writing its owner", "empty", true},
    };
    return cases;
}
