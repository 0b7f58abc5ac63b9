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
    for (const LogItem &item : ConsoleStorage::shared().logs()) {
        if (item.message.contains(text))
            return true;
    }
    return false;
}
