/*
 * Empties and enables the shared console storage for the capture's lifetime, then disables and
 * empties it again. Captures must not overlap, because the end of one wipes the other's lines.
 */
#include "log_capture.h"

#include "core/console_storage.h"

LogCapture::LogCapture()
{
    ConsoleStorage::shared().clear();
    ConsoleStorage::shared().setEnabled(true);
}

LogCapture::~LogCapture()
{
    ConsoleStorage::shared().setEnabled(false);
    ConsoleStorage::shared().clear();
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    int found = 0;
    for (const LogItem &item : ConsoleStorage::shared().logs()) {
        if (item.message.contains(text))
            ++found;
    }
    return found;
}
