#include "trace_file.h"

#include "core/json.h"
#include "support/test_support.h"

#include <QFile>

TraceFile::TraceFile()
    : m_path(m_dir.path() + QStringLiteral("/trace.jsonl"))
{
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
