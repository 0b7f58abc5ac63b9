/*
 * Drives AdLogReporter with JSON reports and checks both the events it posts and the price totals
 * and gear flags it keeps in SP. A shown ad with a price goes through the estimate, which adds to
 * the totals and posts submit_task_ad_value for newly reached gears or a reached target, and then
 * the ad itself is reported; clicks skip the estimate. The fixture empties SP before each test,
 * collects the events in posted and runs on a virtual clock. Events are seen only after
 * drainEvents.
 */
#include "core/app_paths.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/sp.h"
#include "platform/ad_config_manager.h"
#include "platform/ad_log_reporter.h"
#include "platform/adlog_info.h"
#include "platform/qm_gear_entity.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QFile>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

struct Posted {
    QString event;
    QString text;
};

// Builds a report that reads without error. Entries of extra are set at the top level, beside code
// and data, so they can't change a field inside data; tests that need that edit the parsed text
// instead.
QString report(const char *event, double price, const char *adType = "SPLASH", Json extra = Json::object())
{
    Json json = {{"code", "0"},
                 {"data",
                  {{"price", price},
                   {"adTag", "tag1"},
                   {"adType", adType},
                   {"adVendor", "v9"},
                   {"event", event},
                   {"posId", "p7"},
                   {"slot", "s3"}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return QString::fromStdString(json.dump());
}

struct AdReporterTest : testing::Test {
    VirtualTimerService clock;
    std::shared_ptr<AdConfigManager> config = std::make_shared<AdConfigManager>();
    std::shared_ptr<AdLogReporter> reporter = std::make_shared<AdLogReporter>(config);
    std::vector<Posted> posted;
    Subscription sub;

    void SetUp() override
    {
        clock.install();
        // SP is closed before its file is removed and then opened again, so totals and gear flags
        // of an earlier test don't count here.
        SP::closeForTests();
        QFile::remove(AppPaths::preferencesFile());
        SP::init();
        config->init(AdValueCalculatorImpl::QM);
        sub = registerGlobalEvent<AdLogEvents>([this](const AdLogEvents &e) { posted.push_back({e.event, e.text}); });
    }
    void TearDown() override
    {
        sub.cancel();
        SP::closeForTests();
    }
    // Tests call this after config->init has run in SetUp, so the expected results rely on the
    // reporter picking up a configuration stored later.
    void configure(const char *json) { SP::set(QStringLiteral("corex_server_ad_config"), QString::fromUtf8(json)); }
    std::vector<QString> valueEvents() const
    {
        std::vector<QString> texts;
        for (const Posted &p : posted)
            if (p.event == QLatin1String("submit_task_ad_value"))
                texts.push_back(p.text);
        return texts;
    }
};

TEST_F(AdReporterTest, singleGearsFireOnceEach_andTheTargetIsNotReached)
{
    // A price of 6 passes the gears 1 and 5 in one step, giving two value events, while the target
    // of 100 stays out of reach.
    configure(R"({"sv": [1, 5], "e_val": 100})");
    reporter->showADSplashViewLogCallback(report("showadsuc", 6));
    drainEvents();
    EXPECT_EQ(SP::get<double>("corex_ad_global_total_price", 0), 6.0);
    EXPECT_EQ(SP::get<double>("corex_ad_target_total_price", 0), 6.0);
    EXPECT_EQ(SP::get<double>("corex_ad_daily_total_price", 0), 6.0);
    const auto fired = valueEvents();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], QStringLiteral("event-ad_value event_val-6.0 daily_event_val-6.0 e_t-total "));
    const auto gears = QMGearEntity::listFromText(SP::getString("corex_ad_single_gears"));
    ASSERT_EQ(gears.size(), 2);
    EXPECT_TRUE(gears[0].submitted && gears[1].submitted);
    // The shown ad itself is reported with the estimate's values.
    ASSERT_FALSE(posted.empty());
    // The ad's own event comes last, after the value events of its estimate.
    EXPECT_EQ(posted.back().event, QStringLiteral("showadsuc"));
    EXPECT_EQ(posted.back().text, QStringLiteral("adg-tag1 pid-v9 adtype-splash adid-p7 adv-6.0 val-6.0 dval-6.0 "
                                                 "tval-6.0 slotid-s3 "));

    posted.clear();
    reporter->showADSplashViewLogCallback(report("showadsuc", 6));
    drainEvents();
    // The total is now 12, but both gears are already marked as submitted, so nothing fires.
    EXPECT_TRUE(valueEvents().empty());

    // A changed configuration clears the flags: both gears are below 12 and fire again.
    SP::closeForTests();
    SP::init();
    configure(R"({"sv": [1, 6], "e_val": 100})");
    auto fresh = std::make_shared<AdConfigManager>();
    fresh->init(AdValueCalculatorImpl::QM);
    // The new price of 1 would not reach gear 6 alone. Both gears fire only because the earlier
    // total of 12 was kept when SP was closed and opened again.
    AdLogReporter(fresh).showADSplashViewLogCallback(report("showadsuc", 1));
    drainEvents();
    EXPECT_EQ(valueEvents().size(), 2u);
}

TEST_F(AdReporterTest, targetWithoutEVal_firesAtTen_andStartsAgainFromZero)
{
    // Without e_val the target is 10: 4 + 4 = 8 stays below it, and 2.5 more gives 10.5. The gear
    // at 100 is never reached, so the single event comes from the target.
    configure(R"({"sv": [100]})");
    reporter->showADSplashViewLogCallback(report("showadsuc", 4));
    reporter->showADSplashViewLogCallback(report("showadsuc", 4));
    drainEvents();
    EXPECT_TRUE(valueEvents().empty());
    reporter->showADSplashViewLogCallback(report("showadsuc", 2.5));
    drainEvents();
    const auto fired = valueEvents();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], QStringLiteral("event-ad_value event_val-10.5 daily_event_val-10.5 e_val-10.5 e_t-single "));
    // The default of -1 tells a stored zero from a missing key. Only the target total restarts;
    // the global total keeps 10.5.
    EXPECT_EQ(SP::get<double>("corex_ad_target_total_price", -1), 0.0);
    EXPECT_EQ(SP::get<double>("corex_ad_global_total_price", 0), 10.5);
}

TEST_F(AdReporterTest, dailyGears_needAPeriod_andANewPeriodClearsThem)
{
    // sv_t is the period in seconds: 30'000 ms later the same period still runs, 61'000 ms after
    // the start it is over.
    configure(R"({"sv_daily": [3], "sv_t": 60, "e_val": 100})");
    reporter->showADSplashViewLogCallback(report("showadsuc", 4));
    drainEvents();
    ASSERT_EQ(valueEvents().size(), 1u);
    EXPECT_EQ(valueEvents()[0], QStringLiteral("event-ad_value event_val-4.0 daily_event_val-4.0 "));
    EXPECT_EQ(SP::get<qint64>("corex_ad_daily_start_time", 0), clock.nowMs());

    posted.clear();
    clock.advance(30'000);
    reporter->showADSplashViewLogCallback(report("showadsuc", 4));
    drainEvents();
    // The daily total has grown to 8, but gear 3 has already fired in this period.
    EXPECT_TRUE(valueEvents().empty());

    // Past the period the daily total starts over with this price and the gear fires again.
    clock.advance(31'000);
    reporter->showADSplashViewLogCallback(report("showadsuc", 3));
    drainEvents();
    ASSERT_EQ(valueEvents().size(), 1u);
    // A total of exactly 3 is enough for gear 3. The single total ignores the period and goes on:
    // 4 + 4 + 3 = 11.
    EXPECT_EQ(SP::get<double>("corex_ad_daily_total_price", 0), 3.0);
    EXPECT_EQ(SP::get<double>("corex_ad_single_total_price", 0), 11.0);
}

TEST_F(AdReporterTest, withoutConfigurationOrPrice_nothingIsCounted)
{
    LogCapture log;
    reporter->showADSplashViewLogCallback(report("showadsuc", 6));
    configure(R"({"sv": [1]})");
    reporter->showADSplashViewLogCallback(report("showadsuc", 0));
    drainEvents();
    EXPECT_TRUE(log.contains(QStringLiteral("广告配置为空，不累计价格 price ")));
    EXPECT_TRUE(valueEvents().empty());
    // Reading back the default of -1 shows that the total was never written, neither without a
    // configuration nor with a price of 0.
    EXPECT_EQ(SP::get<double>("corex_ad_global_total_price", -1), -1.0);
}

TEST_F(AdReporterTest, reportPieces_followTheEventAndTheReport)
{
    // The adtype piece is derived from adType, and NATIVE comes out as null. The error and msg
    // pieces appear only when the report has a msg; error then carries the report's code.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        // A click is reported at once, without an estimate.
        {report("clickad", 6, "RENDER_DIALOG"), "adg-tag1 pid-v9 adtype-dialog adid-p7 slotid-s3 "},
        {report("clickad", 6, "NATIVE"), "adg-tag1 pid-v9 adtype-null adid-p7 slotid-s3 "},
        {report("clickad", 6, "BANNER", {{"msg", "boom"}}),
         "adg-tag1 pid-v9 adtype-banner adid-p7 slotid-s3 error-0 msg-boom"},
    };
    for (const auto &c : cases) {
        posted.clear();
        reporter->showADSplashViewLogCallback(c.text);
        drainEvents();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].event, QStringLiteral("clickad"));
        EXPECT_EQ(posted[0].text, c.expected);
    }
    Json withPlatform = Json::parse(report("clickad", 0, "INSERT_POP").toStdString());
    // platformId adds a posid piece, whereas the report's posId is what appears as adid.
    withPlatform["data"]["platformId"] = "pf";
    posted.clear();
    reporter->showADSplashViewLogCallback(QString::fromStdString(withPlatform.dump()));
    drainEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, QStringLiteral("adg-tag1 pid-v9 adtype-pop adid-p7 posid-pf slotid-s3 "));
    EXPECT_EQ(SP::get<double>("corex_ad_global_total_price", -1), -1.0);
}

TEST_F(AdReporterTest, failure_isReportedTenSecondsAfterAFailedResult_only)
{
    // The showadfail report is held back. A result with code "1" doesn't release it even after 20
    // seconds; code "0" starts the wait of 10'000 ms, checked here one millisecond before its end
    // and at its end.
    reporter->showADSplashViewLogCallback(report("showadfail", 0));
    reporter->showADSplashViewCallback(QStringLiteral(R"({"code": "1"})"));
    clock.advance(20'000);
    drainEvents();
    EXPECT_TRUE(posted.empty());

    reporter->showADSplashViewCallback(QStringLiteral(R"({"code": "0"})"));
    clock.advance(9'999);
    drainEvents();
    EXPECT_TRUE(posted.empty());
    clock.advance(1);
    drainEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, QStringLiteral("showadfail"));
}

TEST_F(AdReporterTest, reportsThatDoNotRead_areRefused)
{
    // Three kinds of unreadable report throw: text that isn't JSON, a missing field in data, and a
    // price given as text. None of them posts an event.
    EXPECT_THROW(reporter->showADSplashViewLogCallback(QStringLiteral("not json")), std::invalid_argument);
    Json missing = Json::parse(report("clickad", 1).toStdString());
    missing["data"].erase("slot");
    EXPECT_THROW(reporter->showADSplashViewLogCallback(QString::fromStdString(missing.dump())), std::invalid_argument);
    Json textPrice = Json::parse(report("clickad", 1).toStdString());
    textPrice["data"]["price"] = "1.5";
    EXPECT_THROW(reporter->showADSplashViewLogCallback(QString::fromStdString(textPrice.dump())), std::invalid_argument);
    drainEvents();
    EXPECT_TRUE(posted.empty());

    // The price is kept to two decimals, and a report without data is accepted with data left
    // empty.
    EXPECT_EQ(AdlogInfo::fromText(report("clickad", 1.234)).data->price, 1.23);
    EXPECT_FALSE(AdlogInfo::fromText(QStringLiteral(R"({"code": "0"})")).data);
}

TEST_F(AdReporterTest, configurationOfTheWrongType_failsTheEstimate)
{
    // The report itself is valid; the number where sv needs a list makes the estimate throw, and
    // the exception reaches the caller.
    configure(R"({"sv": 5})");
    EXPECT_THROW(reporter->showADSplashViewLogCallback(report("showadsuc", 6)), std::invalid_argument);
}

} // namespace
