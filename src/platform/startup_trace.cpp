/*
 * Appends JSON lines to the file the environment names. The variable is read anew on each call,
 * and a file that cannot be opened costs the record but raises no error.
 */
#include "platform/startup_trace.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>

namespace {

QString traceFile()
{
    return qEnvironmentVariable("PIXVANE_TRACE_FILE");
}

double wallClockMs()
{
    using namespace std::chrono;
    // Counting microseconds first keeps the fraction: 1500 microseconds give 1.5.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

} // namespace

double StartupTrace::nowMs()
{
    return wallClockMs();
}

bool StartupTrace::enabled()
{
    return !traceFile().isEmpty();
}

void StartupTrace::record(const char *event, Json fields)
{
    const QString path = traceFile();
    if (path.isEmpty())
        return;
    // The caller's fields are merged last, so a field named "ms" replaces the one set here.
    Json line{{"event", event}, {"pid", QCoreApplication::applicationPid()}, {"ms", wallClockMs()}};
    if (fields.is_object())
        line.update(fields);
    QFile file(path);
    // Several windows append to one file: one unbuffered write per line keeps lines whole.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file.write(QByteArray::fromStdString(line.dump() + "\n"));
}
