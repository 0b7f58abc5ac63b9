#pragma once

#include "core/json.h"
#include "platform/abs_ad_value_calculator.h"
#include "platform/qm_gear_entity.h"

#include <optional>

class AdConfigManager;
struct AdlogInfo;

// The estimator of the ads' value: adds each shown ad's price to the totals, and when the target
// or a gear's threshold is reached posts "submit_task_ad_value" usage events. One report fires at
// most one kind: the target, else the single gears, else the daily gears.
class QMAdValueCalculatorImpl : public AbsAdValueCalculator {
public:
    explicit QMAdValueCalculatorImpl(AdConfigManager &config);

    // Throws std::invalid_argument when the configuration has a member of the wrong type.
    void calculateAdValue(const AdlogInfo &info);
    void extendLogParams(const AdlogInfo &info, QString &buffer);
    void resetDailyAll() override;

private:
    enum class GearKind { single, daily };

    bool targetCheck(double price);
    bool gearCheck(GearKind kind, double price);
    QList<QMGearEntity> loadGears(GearKind kind);
    void submit(const QList<Json> &events);

    AdConfigManager &m_config;
};
