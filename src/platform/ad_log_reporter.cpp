/*
 * Turns ad callbacks into log lines posted on the EventBus. Successful shows and clicks are
 * reported at once; a failed show is only remembered, and goes out after a delay once
 * showADSplashViewCallback receives a result whose code is not "1". Both ways end in report(),
 * which builds the line with reportText(), where a successful show also feeds the value estimate.
 */
#include "platform/ad_log_reporter.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json_reader.h"
#include "core/timer_service.h"
#include "platform/ad_config_manager.h"
#include "platform/empty_result.h"

#include <QHash>

#include <stdexcept>

AdLogReporter::AdLogReporter(std::shared_ptr<AdConfigManager> config)
    : m_config(std::move(config))
{
}

QString AdLogReporter::adTypeGroup(const QString &adType)
{
    static const QHash<QString, QString> groups = {
        {QStringLiteral("BANNER"), QStringLiteral("banner")},
        {QStringLiteral("PRELOAD_BANNER"), QStringLiteral("banner")},
        {QStringLiteral("RENDER_BANNER"), QStringLiteral("banner")},
        {QStringLiteral("REWARD_VIDEO"), QStringLiteral("rv")},
        {QStringLiteral("PRELOAD_REWARD_VIDEO"), QStringLiteral("rv")},
        {QStringLiteral("RENDER_REWARD_VIDEO"), QStringLiteral("rv")},
        {QStringLiteral("DIALOG_BANNER"), QStringLiteral("dialog")},
        {QStringLiteral("PRELOAD_DIALOG"), QStringLiteral("dialog")},
        {QStringLiteral("RENDER_DIALOG"), QStringLiteral("dialog")},
        {QStringLiteral("OFFERWALL_BANNER"), QStringLiteral("dialog")},
        {QStringLiteral("PRELOAD_OFFERWALL_BANNER"), QStringLiteral("dialog")},
        {QStringLiteral("RENDER_OFFERWALL_BANNER"), QStringLiteral("dialog")},
        {QStringLiteral("INSERT_POP"), QStringLiteral("pop")},
        {QStringLiteral("INSERT_SCREEN"), QStringLiteral("pop")},
        {QStringLiteral("PRELOAD_INSERT_SCREEN"), QStringLiteral("pop")},
        {QStringLiteral("RENDER_INSERT_SCREEN"), QStringLiteral("pop")},
        {QStringLiteral("SPLASH"), QStringLiteral("splash")},
    };
    // An unlisted type yields the text "null", not an empty string, so the adtype field of the
    // line always has a value.
    return groups.value(adType, QStringLiteral("null"));
}

void AdLogReporter::showADSplashViewLogCallback(const QString &text)
{
    AdlogInfo info = AdlogInfo::fromText(text);
    if (!info.data)
        return;
    const QString event = info.data->event;
    if (event == QLatin1String("showadsuc") || event == QLatin1String("clickad"))
        report(info);
    else if (event == QLatin1String("showadfail"))
        m_pendingFailure = std::move(info);
}

void AdLogReporter::showADSplashViewCallback(const QString &text)
{
    const Json json = JsonReader::readText(text.toUtf8()).value;
    if (json.is_discarded())
        throw std::invalid_argument("ad result: not JSON");
    // Code "1" ends here without scheduling a report; a remembered failure stays as it is.
    if (EmptyResult::fromJson(json).code == QStringLiteral("1"))
        return;
    // The failure reported is the one pending when the delay ends, not the one pending now.
    std::weak_ptr<AdLogReporter> weak = weak_from_this();
    ErrorGuard::spawn("ad failure report", [weak]() -> QCoro::Task<> {
        co_await TimerService::instance().sleep(failureDelayMs);
        // The coroutine holds only a weak pointer, so a waiting report does not keep the reporter
        // alive; if it is gone after the sleep, nothing is sent. This relies on the reporter being
        // owned by a shared_ptr, as lock() would otherwise give null. With no failure pending,
        // report() returns without posting.
        if (auto self = weak.lock())
            self->report(self->m_pendingFailure);
    });
}

// Requires info.data to be set, which report() checks first. Each field is a prefix, its value and
// a space: tag a, vendor b, type SPLASH, position c and slot d give "adg-a pid-b adtype-splash
// adid-c slotid-d " when nothing optional is added.
QString AdLogReporter::reportText(const AdlogInfo &info)
{
    const AdlogInfo::Data &data = *info.data;
    QString text = QStringLiteral("adg-") + data.adTag + QLatin1Char(' ');
    text += QStringLiteral("pid-") + data.adVendor + QLatin1Char(' ');
    text += QStringLiteral("adtype-") + adTypeGroup(data.adType) + QLatin1Char(' ');
    text += QStringLiteral("adid-") + data.posId + QLatin1Char(' ');
    // Only a successful show counts towards the estimate; a click on the same ad must not add its
    // price again. The estimate runs before the calculator appends its own fields to the line.
    if (data.event == QLatin1String("showadsuc") && m_config) {
        m_config->calculatorAdValue(info);
        m_config->extendLogParams(info, text);
    }
    if (data.platformId && !data.platformId->isEmpty())
        text += QStringLiteral("posid-") + *data.platformId + QLatin1Char(' ');
    text += QStringLiteral("slotid-") + data.slot + QLatin1Char(' ');
    // The message decides whether the error part appears: a code without a message is left out,
    // and a message without a code is written as "error-null msg-...".
    if (info.msg && !info.msg->isEmpty())
        text += QStringLiteral("error-") + info.code.value_or(QStringLiteral("null")) + QLatin1Char(' ')
            + QStringLiteral("msg-") + *info.msg;
    return text;
}

void AdLogReporter::report(const std::optional<AdlogInfo> &info)
{
    if (!info || !info->data)
        return;
    EventBus::instance().post(AdLogEvents{info->data->event, reportText(*info)});
}
