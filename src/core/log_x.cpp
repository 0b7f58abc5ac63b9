#include "core/log_x.h"

#include "core/console_storage.h"
#include "core/redactor.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPixvane, "pixvane")

namespace {

bool initialPrinting()
{
    const QByteArray env = qgetenv("PIXVANE_LOG_STDERR");
    if (!env.isEmpty())
        return env != "0";
#ifdef PIXVANE_RELEASE
    return false;
#else
    return true;
#endif
}

bool &printing()
{
    static bool on = initialPrinting();
    return on;
}

// Callers shorten the values they know to be large; a line longer than this is cut all the same,
// so no log call can hold up the UI thread or fill the console with megabytes.
constexpr qsizetype lineLimit = 16 * Redactor::excerptLimit;

void route(LogItemType type, const QString &raw)
{
    const QString text = Redactor::text(raw.size() > lineLimit ? Redactor::excerpt(raw, lineLimit) : raw);
    if (printing()) {
        switch (type) {
        case LogItemType::debug:
        case LogItemType::verbose:
            qCDebug(lcPixvane).noquote() << text;
            break;
        case LogItemType::info:
            qCInfo(lcPixvane).noquote() << text;
            break;
        case LogItemType::warn:
            qCWarning(lcPixvane).noquote() << text;
            break;
        case LogItemType::error:
            qCCritical(lcPixvane).noquote() << text;
            break;
        }
    }
    ConsoleStorage::shared().log(type, text);
}

} // namespace

void LogX::d(const QString &message)
{
    route(LogItemType::debug, message);
}

void LogX::i(const QString &message, const QString &tag)
{
    route(LogItemType::info, tag + message);
}

void LogX::w(const QString &message)
{
    route(LogItemType::warn, message);
}

void LogX::e(const QString &message, const QString &tag)
{
    route(LogItemType::error, tag + message);
}

void LogX::setConsolePrinting(bool on)
{
    printing() = on;
}

bool LogX::consolePrinting()
{
    return printing();
}
