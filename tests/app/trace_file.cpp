#include "trace_file.h"

#include "core/json.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

TraceFile::TraceFile()
    : m_path(m_dir.path() + QStringLiteral("/trace.jsonl"))
{
}

TraceFile::~TraceFile()
{
    // A guard far beyond a window's wind-down on a busy machine, not a measure.
    if (TestSupport::waitUntil([this] { return writers().empty(); }, 60000))
        return;
    std::string left;
    for (const qint64 pid : writers()) {
        left += ' ' + std::to_string(pid);
        ::kill(pid_t(pid), SIGKILL);
    }
    ADD_FAILURE() << "processes of the test still ran a minute after it, killed now:" << left;
    TestSupport::waitUntil([this] { return writers().empty(); }, 10000);
}

std::vector<qint64> TraceFile::writers() const
{
    // Found by their environment, not by the records' pids: a process that wrote nothing yet may
    // still write, and a pid taken again by another program is not this trace's.
    const QByteArray entry = "PIXVANE_TRACE_FILE=" + QFile::encodeName(m_path);
    const qint64 self = QCoreApplication::applicationPid();
    std::vector<qint64> found;
    const QDir processes(QStringLiteral("/proc"));
    for (const QString &name : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        // An ended process waiting to be collected shows an empty environment.
        QFile environment(processes.filePath(name + QStringLiteral("/environ")));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found.push_back(pid);
    }
    return found;
}

void TraceFile::useForChildren() const
{
    qputenv("PIXVANE_TRACE_FILE", m_path.toLocal8Bit());
}

std::vector<Json> TraceFile::records() const
{
    std::vector<Json> all;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return all;
    for (const QByteArray &line : file.readAll().split('\n')) {
        Json record = Json::parse(line.toStdString(), nullptr, false);
        if (!record.is_discarded() && record.is_object())
            all.push_back(std::move(record));
    }
    return all;
}

std::optional<Json> TraceFile::waitFor(const char *event, const std::function<bool(const Json &)> &match,
                                       int timeoutMs) const
{
    std::optional<Json> found;
    TestSupport::waitUntil(
        [&] {
            for (const Json &record : records()) {
                if (record.value("event", "") == event && (!match || match(record))) {
                    found = record;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}
