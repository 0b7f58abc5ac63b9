#pragma once

#include "core/event_bus.h"
#include "core/json.h"
#include "net/ali_log_extra_param_entity.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AccountManager;
class TimerHandle;
struct AdLogEvents;

// Usage events to the cloud log service, one GET per event carrying the client parameters, and
// the program's run time, counted every second and stored on every 31st tick.
class AliLog {
public:
    static constexpr const char *serviceName = "AliLog";
    // The most of an event's answer that is read; the service answers with a few bytes.
    static constexpr qint64 answerLimit = 64 << 10;

    // `account` gives the user of every event (none: the user parameters stay unset).
    explicit AliLog(std::shared_ptr<AccountManager> account);
    ~AliLog();
    AliLog(const AliLog &) = delete;
    AliLog &operator=(const AliLog &) = delete;

    // Reads the machine's description into the client parameters.
    QCoro::Task<> UpdateAppInfo();
    // A parameter set again keeps its place.
    void SetParam(const QString &key, const QString &value);
    // Takes the user id and creation time of the stored user record ("0" without one).
    void updateUserInfo();
    // Sends one event; nothing for an empty name. The request is not awaited and its failure is
    // dropped. Values are percent-encoded and the event text is redacted.
    void Send(const QString &event, const QString &ev = {});
    void SendLog(const AdLogEvents &event);

    // The endpoint prefix, ending in "&".
    static QString url();
    // The URL Send would request for this event.
    QString eventUrl(const QString &event, const QString &ev) const;

    const Json &params() const { return m_params; }
    const std::optional<AliLogExtraParamEntity> &record() const { return m_record; }

private:
    void initTimes();
    void tick();
    void updateExtraParam();

    std::shared_ptr<AccountManager> m_account;
    // Events carry no common parameters and never show a toast, so they need a bare sender.
    NetX m_sender;
    Json m_params = Json::object();
    int m_ticks = 0;
    std::optional<AliLogExtraParamEntity> m_record;
    std::unique_ptr<TimerHandle> m_timer;
    Subscription m_userInfoSubscription;
    Subscription m_adLogSubscription;
};
