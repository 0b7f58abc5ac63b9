/*
 * Keeps the process's log entries in memory and signals when the list changes. An entry enters
 * through log(), which drops it while the console is off, and format() later turns it into one
 * line.
 */
#include "core/console_storage.h"

ConsoleStorage &ConsoleStorage::shared()
{
    // Never deleted, so code that logs while static objects are being destroyed still finds it.
    static ConsoleStorage *storage = new ConsoleStorage;
    return *storage;
}

void ConsoleStorage::log(LogItemType type, const QString &message)
{
    LogItem item{message, type, QDateTime::currentDateTime()};
    // Switching off stops new entries only; those already kept stay until clear().
    if (!m_enabled)
        return;
    m_logs.append(std::move(item));
    emit logsChanged();
}

void ConsoleStorage::clear()
{
    m_logs.clear();
    emit logsChanged();
}

QString ConsoleStorage::levelMarker(LogItemType type)
{
    switch (type) {
    case LogItemType::verbose:
        return QStringLiteral(" | [Verbose]: ");
    case LogItemType::debug:
        return QStringLiteral(" | [Debug]: ");
    case LogItemType::info:
        return QStringLiteral(" | [Info]: ");
    case LogItemType::warn:
        return QStringLiteral(" | [Warn]: ");
    case LogItemType::error:
        return QStringLiteral(" | [Error]: ");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString ConsoleStorage::format(const LogItem &item)
{
    return item.time.toString(QStringLiteral("HH:mm:ss")) + levelMarker(item.type) + item.message;
}

namespace Console {

void logEnabled(bool flag)
{
    ConsoleStorage::shared().setEnabled(flag);
}

} // namespace Console

#include "moc_console_storage.cpp"
