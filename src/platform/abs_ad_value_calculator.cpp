/*
 * Adds each ad price to one of four sums kept under separate keys in SP and leaves the rounded
 * result in the matching member. A daily period is marked by a stored start time.
 * calculateDailyResetTime zeroes the stored daily sum, so a price meant for the new period has to
 * be added after that call.
 */
#include "platform/abs_ad_value_calculator.h"

#include "core/log_x.h"
#include "core/sp.h"
#include "core/timer_service.h"

#include <QDateTime>

namespace {

double addTo(const char *key, double price)
{
    const QString name = QString::fromLatin1(key);
    const double sum = SP::get<double>(name, 0.0) + price;
    // The unrounded sum is stored: three prices of 0.004 reach 0.012 and show as 0.01, while
    // rounding at every step would stay at 0.
    SP::set(name, sum);
    return sum;
}

} // namespace

AbsAdValueCalculator::AbsAdValueCalculator(QString tag)
    : m_tag(std::move(tag))
{
}

double AbsAdValueCalculator::round2(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

void AbsAdValueCalculator::calculateTargetADValue(double price)
{
    m_targetTotal = round2(addTo("corex_ad_target_total_price", price));
}

void AbsAdValueCalculator::calculateGlobalADValue(double price)
{
    m_globalTotal = round2(addTo("corex_ad_global_total_price", price));
}

void AbsAdValueCalculator::calculateSingleADValue(double price)
{
    m_singleTotal = round2(addTo("corex_ad_single_total_price", price));
}

void AbsAdValueCalculator::calculateDailyADValue(double price)
{
    m_dailyTotal = round2(addTo("corex_ad_daily_total_price", price));
}

void AbsAdValueCalculator::calculateDailyResetTime(qint64 periodMs)
{
    const qint64 now = TimerService::instance().nowMs();
    const qint64 started = SP::get<qint64>(QStringLiteral("corex_ad_daily_start_time"), 0);
    // An age of exactly periodMs still belongs to the running period. With no stored start the age
    // is the whole of now, which normally exceeds the period and starts the first one.
    if (now - started <= periodMs)
        return;
    SP::set(QStringLiteral("corex_ad_daily_start_time"), now);
    SP::set(QStringLiteral("corex_ad_daily_total_price"), 0.0);
    resetDailyAll();
    LogX::w(m_tag + QStringLiteral(" 每日广告价格估算 => 超出时间范围，重置每日历史估算记录。每日时间范围 : ")
            + QString::number(periodMs / 1000) + QStringLiteral("秒 , 上次起始时间 : ")
            + QDateTime::fromMSecsSinceEpoch(started).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}
