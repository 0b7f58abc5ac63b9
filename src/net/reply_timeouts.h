#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QNetworkReply;
class TimerHandle;

// The time-outs of one exchange, built from the reply's signals because Qt's own transfer
// time-out counts inactivity over the whole exchange:
//   connect  from the start until the connection carries the request (first upload progress or
//            the request sent), DNS and proxy included;
//   send     the longest pause while the request is written;
//   receive  the longest pause while waiting for and reading the answer: from the request sent
//            to the first answer byte, then between answer chunks;
//   overall  the whole exchange, from the start to the answer's last byte. The others count
//            pauses, so a peer that drips its answer a byte at a time outlasts them all.
// A value of 0 switches a time-out off. When one runs out the reply is aborted on the next turn
// of the event loop (never inside a signal of the reply) and expired() says which one.
class ReplyTimeouts : public QObject {
    Q_OBJECT
public:
    enum class Phase { none, connect, send, receive, overall };

    ReplyTimeouts(QNetworkReply *reply, int connectMs, int sendMs, int receiveMs, int overallMs);
    ~ReplyTimeouts() override;

    Phase expired() const { return m_expired; }
    static QString phaseName(Phase phase);

private:
    void arm(Phase phase, int ms);
    // Starts a timer that ends the reply as `phase` after `ms`.
    std::unique_ptr<TimerHandle> expireAfter(Phase phase, int ms);
    void onUploadProgress(qint64 sent);
    void onRequestSent();
    void onAnswerActivity();

    QPointer<QNetworkReply> m_reply;
    int m_sendMs;
    int m_receiveMs;
    Phase m_phase = Phase::connect;
    Phase m_expired = Phase::none;
    std::unique_ptr<TimerHandle> m_timer;
    std::unique_ptr<TimerHandle> m_overall;
};
