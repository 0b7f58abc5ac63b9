#include "net/reply_timeouts.h"

#include "core/timer_service.h"

#include <QNetworkReply>

ReplyTimeouts::ReplyTimeouts(QNetworkReply *reply, int connectMs, int sendMs, int receiveMs, int overallMs)
    : m_reply(reply)
    , m_sendMs(sendMs)
    , m_receiveMs(receiveMs)
{
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) { onUploadProgress(sent); });
    connect(reply, &QNetworkReply::requestSent, this, &ReplyTimeouts::onRequestSent);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyTimeouts::onAnswerActivity);
    connect(reply, &QNetworkReply::downloadProgress, this, &ReplyTimeouts::onAnswerActivity);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyTimeouts::onAnswerActivity);
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_timer.reset();
        m_overall.reset();
        m_phase = Phase::none;
    });
    if (overallMs > 0)
        m_overall = expireAfter(Phase::overall, overallMs);
    arm(Phase::connect, connectMs);
}

ReplyTimeouts::~ReplyTimeouts() = default;

QString ReplyTimeouts::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::connect:
        return QStringLiteral("connect time-out");
    case Phase::send:
        return QStringLiteral("send time-out");
    case Phase::receive:
        return QStringLiteral("receive time-out");
    case Phase::overall:
        return QStringLiteral("overall time-out");
    case Phase::none:
        break;
    }
    return {};
}

void ReplyTimeouts::arm(Phase phase, int ms)
{
    m_phase = phase;
    m_timer.reset();
    if (ms <= 0)
        return;
    m_timer = expireAfter(phase, ms);
}

std::unique_ptr<TimerHandle> ReplyTimeouts::expireAfter(Phase phase, int ms)
{
    return TimerService::instance().start(ms, false, [this, phase] {
        if (m_expired != Phase::none || !m_reply || m_reply->isFinished())
            return;
        m_expired = phase;
        // Aborting here would finish the reply inside this timer's callback and let the waiting
        // coroutine destroy the timer under our feet.
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

void ReplyTimeouts::onUploadProgress(qint64 sent)
{
    if (sent <= 0 || m_expired != Phase::none)
        return;
    if (m_phase == Phase::connect || m_phase == Phase::send)
        arm(Phase::send, m_sendMs);
}

void ReplyTimeouts::onRequestSent()
{
    if (m_expired != Phase::none)
        return;
    if (m_phase == Phase::connect || m_phase == Phase::send)
        arm(Phase::receive, m_receiveMs);
}

void ReplyTimeouts::onAnswerActivity()
{
    if (m_expired != Phase::none || m_phase == Phase::none)
        return;
    arm(Phase::receive, m_receiveMs);
}

#include "moc_reply_timeouts.cpp"
