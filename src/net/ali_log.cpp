/*
 * Gathers client parameters in one JSON object and sends each log event as a GET whose query
 * carries them all. The constructor fills in the user, subscribes to user changes and log events,
 * loads the stored run time and only then starts the one-second timer. Each tick advances the
 * run-time record and copies it into the parameters, so an event picks up whatever values stand
 * there when it is sent.
 */
#include "net/ali_log.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/global_events.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/redactor.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "core/timer_service.h"
#include "net/account_manager.h"
#include "net/device_info.h"
#include "net/get_request.h"
#include "net/net_settings.h"

#include <QUrl>

AliLog::AliLog(std::shared_ptr<AccountManager> account)
    : m_account(std::move(account))
{
    updateUserInfo();
    m_userInfoSubscription = registerGlobalEvent<UpdateUserInfo>([this](const UpdateUserInfo &) { updateUserInfo(); });
    m_adLogSubscription = registerGlobalEvent<AdLogEvents>([this](const AdLogEvents &event) { SendLog(event); });
    initTimes();
    m_timer = TimerService::instance().start(1000, true, [this] { tick(); });
}

AliLog::~AliLog()
{
    // Both handlers capture this object, so they are cancelled before its members go away.
    m_userInfoSubscription.cancel();
    m_adLogSubscription.cancel();
}

QString AliLog::url()
{
    return NetSettings::logHost() + QStringLiteral("/logstores/log/track?APIVersion=0.6.0&");
}

QCoro::Task<> AliLog::UpdateAppInfo()
{
    // The constructor does not run this, so events sent before a caller does lack these
    // parameters.
    SetParam(QStringLiteral("wxscene"), NetSettings::platformName());
    SetParam(QStringLiteral("v"), QString::fromLatin1(Constants::versionName));
    SetParam(QStringLiteral("country"), QStringLiteral("CN"));
    SetParam(QStringLiteral("did"), DeviceInfo::productId());
    SetParam(QStringLiteral("useragent"), DeviceInfo::systemDescription());
    SetParam(QStringLiteral("gameid"), QStringLiteral("ps_pixvane"));
    co_return;
}

void AliLog::SetParam(const QString &key, const QString &value)
{
    m_params[key.toStdString()] = value.toStdString();
}

void AliLog::updateUserInfo()
{
    if (!m_account)
        return;
    const std::optional<LocalUserInfo> user = m_account->getUserInfo();
    // A user record without a uuid gives an empty uid, while no record at all gives "0".
    SetParam(QStringLiteral("uid"), user ? user->uuid.value_or(QString()) : QStringLiteral("0"));
    SetParam(QStringLiteral("ct"), user ? QString::number(user->createTime.value_or(0)) : QStringLiteral("0"));
}

QString AliLog::eventUrl(const QString &event, const QString &ev) const
{
    // Values are encoded: an "&" or "#" in an event text would otherwise rewrite the query.
    QString text = url();
    // Keys are appended as they are, so a key must already be fit for a query. Each value is read
    // back as a string, which holds because SetParam stores nothing else.
    for (const auto &[key, value] : m_params.items())
        text += QString::fromStdString(key) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value.get<std::string>())))
            + QLatin1Char('&');
    // Redaction comes before encoding, so it sees the plain text and not percent escapes. An event
    // named "a&b" ends up as "e=a%26b".
    text += QStringLiteral("e=") + QString::fromLatin1(QUrl::toPercentEncoding(event)) + QStringLiteral("&ev=")
        + QString::fromLatin1(QUrl::toPercentEncoding(Redactor::text(ev)));
    return text;
}

void AliLog::Send(const QString &event, const QString &ev)
{
    if (event.isEmpty())
        return;
    const QString target = eventUrl(event, ev);
    LogX::i(QStringLiteral("阿里日志：") + target);
    auto request = std::make_shared<GetRequest>(target);
    request->contentType = QString::fromLatin1(GetRequest::formContentType);
    request->printLog = false;
    // Nobody reads the answer: a larger one only ends the exchange sooner.
    request->maxReplyBytes = answerLimit;
    // The task takes its own copy of the sender and a share of the request, so it does not refer
    // to this object.
    ErrorGuard::spawn("usage log", [sender = m_sender, request]() -> QCoro::Task<> {
        co_await sender.sendBytes(request, false);
    });
}

void AliLog::SendLog(const AdLogEvents &event)
{
    if (!event.event.isEmpty())
        Send(event.event, event.text);
}

void AliLog::initTimes()
{
    // Leaving here keeps the record empty: tick then counts nothing, and dt and lt are not set.
    if (!SP::isOpen())
        return;
    const QString stored = SP::getString(QString::fromLatin1(SpKeys::aliLogExtraParams));
    if (!stored.isEmpty()) {
        const Json json = JsonReader::readText(stored.toUtf8()).value;
        try {
            m_record = AliLogExtraParamEntity::fromJson(json);
        } catch (const std::exception &e) {
            // A damaged counter must not stop the window from starting; counting starts over.
            LogX::e(QStringLiteral("运行时长记录无法读取：") + QString::fromUtf8(e.what()));
        }
    }
    if (!m_record)
        m_record = AliLogExtraParamEntity{};
    updateExtraParam();
}

void AliLog::tick()
{
    ++m_ticks;
    if (!m_record)
        return;
    // Zero means no start yet, so a start time loaded from an earlier run is kept.
    if (m_record->firstStartTime == 0)
        m_record->firstStartTime = TimerService::instance().nowMs() / 1000;
    ++m_record->totalGameTime;
    // The count goes 1 to 31, then back to 0, so up to 30 counted seconds may not be stored yet.
    if (m_ticks > 30) {
        m_ticks = 0;
        if (SP::isOpen())
            SP::set(QString::fromLatin1(SpKeys::aliLogExtraParams), QString::fromStdString(m_record->toJson().dump()));
    }
    updateExtraParam();
}

void AliLog::updateExtraParam()
{
    SetParam(QStringLiteral("dt"), m_record ? QString::number(m_record->firstStartTime) : QStringLiteral("0"));
    SetParam(QStringLiteral("lt"), m_record ? QString::number(m_record->totalGameTime) : QStringLiteral("0"));
}
