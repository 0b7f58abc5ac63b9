#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QMAdValueCalculatorImpl;
struct AdlogInfo;

enum class AdValueCalculatorImpl { QM };

// The advertisement configuration (the preference "corex_server_ad_config", written by a party
// outside this program) and the estimator of the ads' value. The configuration is read once and
// kept; an empty text is no configuration and is read again next time.
class AdConfigManager {
public:
    static constexpr int defaultEVal = 10;

    AdConfigManager();
    ~AdConfigManager();

    void init(AdValueCalculatorImpl kind);
    bool hasCalculator() const { return bool(m_calculator); }

    void calculatorAdValue(const AdlogInfo &info);
    void extendLogParams(const AdlogInfo &info, QString &buffer);

    // Throw std::invalid_argument when the stored text or a member has another type.
    std::optional<Json> getAdConfig();
    // Missing when absent or empty.
    std::optional<QList<double>> getSv();
    std::optional<QList<double>> getSvDaily();
    // Missing when absent or not above 0.
    std::optional<qint64> getSvT();
    // 10 when absent or not above 0.
    qint64 getEVal();

private:
    // The member `key` of the configuration; missing when absent or null.
    std::optional<Json> member(const char *key);
    std::optional<QList<double>> thresholds(const char *key);
    std::optional<qint64> positiveInteger(const char *key);

    std::unique_ptr<QMAdValueCalculatorImpl> m_calculator;
    std::optional<Json> m_config;
};
