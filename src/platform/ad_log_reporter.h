#pragma once

#include "platform/ad_splash_reporter.h"
#include "platform/adlog_info.h"

#include <memory>
#include <optional>

class AdConfigManager;

// Turns the native side's advertisement reports into usage events (AdLogEvents on the bus). A
// failed ad is held back until the ad's result says it did not recover, then reported 10 s later.
class AdLogReporter : public AdSplashReporter, public std::enable_shared_from_this<AdLogReporter> {
public:
    static constexpr int failureDelayMs = 10000;

    explicit AdLogReporter(std::shared_ptr<AdConfigManager> config);

    // Both throw std::invalid_argument for a report that does not read; the bridge call answers it.
    void showADSplashViewLogCallback(const QString &text) override;
    void showADSplashViewCallback(const QString &text) override;

    // The usage text of a report: "adg-<tag> pid-<vendor> adtype-<group> adid-<pos> ...".
    QString reportText(const AdlogInfo &info);
    // The group an ad type is reported under; "null" for an unknown type.
    static QString adTypeGroup(const QString &adType);

private:
    void report(const std::optional<AdlogInfo> &info);

    std::shared_ptr<AdConfigManager> m_config;
    std::optional<AdlogInfo> m_pendingFailure;
};
