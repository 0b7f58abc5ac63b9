/*
 * Estimates the value of shown ads and reports when it passes configured limits. calculateAdValue
 * runs the inherited accumulation steps first, because the checks after them read the member
 * totals, then tries the target, the single gears and the daily gears until one of them reports. A
 * gear is a threshold with a submitted flag; the flags are kept in the preferences, so a gear that
 * has fired stays quiet until its flag is reset or the configured thresholds change. Reports leave
 * through submit as AdLogEvents on the event bus.
 */
#include "platform/qm_ad_value_calculator_impl.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "core/number_text.h"
#include "core/sp.h"
#include "platform/ad_config_manager.h"
#include "platform/adlog_info.h"

namespace {

const QString singleGearsKey = QStringLiteral("corex_ad_single_gears");
const QString dailyGearsKey = QStringLiteral("corex_ad_daily_gears");
const QString separator = QStringLiteral(" ， ");

QString number(double value)
{
    return NumberText::shortestDouble(value);
}

// Strings come out without their JSON quotes and floating-point numbers in the form number()
// gives; other values, such as integers, keep their JSON text.
QString memberText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_float())
        return number(value.get<double>());
    return QString::fromStdString(value.dump());
}

QString listText(const QList<Json> &items)
{
    Json list = Json::array();
    for (const Json &item : items)
        list.push_back(item);
    return QString::fromStdString(list.dump());
}

} // namespace

QMAdValueCalculatorImpl::QMAdValueCalculatorImpl(AdConfigManager &config)
    : AbsAdValueCalculator(QStringLiteral("【QMAdValueCalculator】"))
    , m_config(config)
{
}

void QMAdValueCalculatorImpl::calculateAdValue(const AdlogInfo &info)
{
    const double price = info.data ? info.data->price : 0.0;
    // Missing data counts as price 0, so it ends here with the zero and negative prices, before a
    // total or a gear has changed.
    if (!info.data || price <= 0 || !m_config.getAdConfig()) {
        LogX::w(m_tag + QStringLiteral(" 广告配置为空，不累计价格 price ") + number(price));
        return;
    }
    if (const std::optional<qint64> period = m_config.getSvT())
        calculateDailyResetTime(*period * 1000);
    calculateTargetADValue(price);
    calculateGlobalADValue(price);
    calculateSingleADValue(price);
    calculateDailyADValue(price);
    // The short circuit lets one kind report per ad. Daily gears passed over here keep their flags
    // unset, so a later ad can still fire them while the daily total reaches their thresholds.
    if (!targetCheck(price) && !gearCheck(GearKind::single, price))
        gearCheck(GearKind::daily, price);
}

void QMAdValueCalculatorImpl::extendLogParams(const AdlogInfo &info, QString &buffer)
{
    // Each field ends with a space, so the next one can be appended directly. A missing or
    // non-positive price is written as "adv-0 ".
    const double price = info.data ? info.data->price : 0.0;
    buffer += QStringLiteral("adv-") + (price > 0 ? number(price) : QStringLiteral("0")) + QLatin1Char(' ');
    buffer += QStringLiteral("val-") + number(m_singleTotal) + QLatin1Char(' ');
    buffer += QStringLiteral("dval-") + number(m_dailyTotal) + QLatin1Char(' ');
    buffer += QStringLiteral("tval-") + number(m_globalTotal) + QLatin1Char(' ');
}

void QMAdValueCalculatorImpl::resetDailyAll()
{
    // Going through loadGears stores the thresholds configured now, not old ones; without a usable
    // daily configuration an empty list is stored. The single gears keep their flags.
    QList<QMGearEntity> gears = loadGears(GearKind::daily);
    for (QMGearEntity &gear : gears)
        gear.submitted = false;
    SP::set(dailyGearsKey, QMGearEntity::listToText(gears));
}

bool QMAdValueCalculatorImpl::targetCheck(double price)
{
    const qint64 threshold = m_config.getEVal();
    // Reaching the threshold exactly is enough: with 100 configured, a total of 99.5 stops here
    // and 100 reports.
    if (m_targetTotal < double(threshold))
        return false;
    const Json event = {{"event", "ad_value"},
                        {"event_val", m_singleTotal},
                        {"daily_event_val", m_dailyTotal},
                        {"e_val", m_targetTotal},
                        {"e_t", "single"}};
    submit({event});
    SP::set(QStringLiteral("corex_ad_target_total_price"), 0.0);
    LogX::i(m_tag + QStringLiteral(" 目标广告价格估算 => 本次新增价格：") + number(price) + separator
            + QStringLiteral("单次累计总价：") + number(m_dailyTotal) + separator + QStringLiteral("总价格：")
            + number(m_globalTotal) + separator + QStringLiteral("是否上报：true") + separator
            + QStringLiteral("上报目标档位：eVal = ") + QString::number(threshold) + separator
            + QStringLiteral("上报事件：") + listText({event}));
    return true;
}

bool QMAdValueCalculatorImpl::gearCheck(GearKind kind, double price)
{
    const bool single = kind == GearKind::single;
    QList<QMGearEntity> gears = loadGears(kind);
    if (gears.isEmpty()) {
        LogX::w(m_tag + (single ? QStringLiteral(" 获取【单次广告】价格档位数组为空，不开启上报！")
                                : QStringLiteral(" 获取【每日价格】价格档位数组为空，不开启上报！")));
        return false;
    }
    const double total = single ? m_singleTotal : m_dailyTotal;
    QList<Json> events;
    QList<Json> fired;
    // One price can pass several gears, and each gets its own event. With gears 10, 20 and 50 and
    // a total of 25, the first two fire together and 50 waits; at a total of 30 nothing fires,
    // because both flags are set.
    for (QMGearEntity &gear : gears) {
        if (gear.submitted || gear.threshold > total)
            continue;
        gear.submitted = true;
        fired << Json(gear.threshold);
        // The event carries the totals but not the threshold, which appears only in the log line.
        Json event = {{"event", "ad_value"}, {"event_val", m_singleTotal}, {"daily_event_val", m_dailyTotal}};
        if (single)
            event["e_t"] = "total";
        events << event;
    }
    if (!events.isEmpty()) {
        submit(events);
        // The flags are saved only after something fired, as nothing changed otherwise. Without
        // this write the next loadGears would return the old flags and the same gears would fire
        // again.
        SP::set(single ? singleGearsKey : dailyGearsKey, QMGearEntity::listToText(gears));
    }
    QString line = m_tag + QLatin1Char(' ')
        + (single ? QStringLiteral("单次广告价格估算 => ") : QStringLiteral("每日广告价格估算 => "))
        + QStringLiteral("本次新增价格：") + number(price) + separator + QStringLiteral("单次累计总价：")
        + number(total) + separator + QStringLiteral("总价格：") + number(m_globalTotal) + separator
        + QStringLiteral("是否上报：") + (events.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"))
        + separator;
    if (!events.isEmpty())
        line += QStringLiteral("上报档位：") + listText(fired) + separator + QStringLiteral("上报事件：") + listText(events);
    LogX::i(line);
    return !events.isEmpty();
}

QList<QMGearEntity> QMAdValueCalculatorImpl::loadGears(GearKind kind)
{
    std::optional<QList<double>> configured;
    if (kind == GearKind::single) {
        configured = m_config.getSv();
        if (!configured)
            LogX::w(m_tag + QStringLiteral(" sv 参数为空，不开启单次广告价格档位上报"));
    } else {
        configured = m_config.getSvDaily();
        // Daily gears need the period as well as their thresholds, so without sv_t they count as
        // not configured.
        if (configured && !m_config.getSvT())
            configured.reset();
        if (!configured)
            LogX::w(m_tag + QStringLiteral(" sv_daily 参数为空或者 sv_t 参数值无效，不开启每日广告价格档位上报"));
    }
    if (!configured)
        return {};
    QList<QMGearEntity> fresh;
    for (double threshold : *configured)
        fresh << QMGearEntity{threshold, false};
    const QList<QMGearEntity> stored =
        QMGearEntity::listFromText(SP::getString(kind == GearKind::single ? singleGearsKey : dailyGearsKey));
    // A changed configuration starts its gears afresh: the stored flags belong to other thresholds.
    if (stored.size() != fresh.size())
        return fresh;
    // Thresholds are compared exactly and by position, so a reordered list also loses its flags.
    // Stored 10, 20 against configured 10, 30 restarts both gears, including the unchanged 10.
    for (int i = 0; i < stored.size(); ++i) {
        if (stored[i].threshold != fresh[i].threshold)
            return fresh;
    }
    return stored;
}

void QMAdValueCalculatorImpl::submit(const QList<Json> &events)
{
    for (const Json &event : events) {
        QString text;
        // Members are joined as key-value pairs, each followed by a space, as in "event-ad_value
        // event_val-1.5 ".
        for (auto it = event.begin(); it != event.end(); ++it)
            text += QString::fromStdString(it.key()) + QLatin1Char('-') + memberText(it.value()) + QLatin1Char(' ');
        // Every event passed in must have an "event" member: it names the task, and operator[] on
        // a const JSON object doesn't create a missing key.
        EventBus::instance().post(
            AdLogEvents{QStringLiteral("submit_task_") + memberText(event["event"]), text});
    }
}
