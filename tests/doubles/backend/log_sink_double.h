#pragma once

#include "http_double_server.h"

#include <QObject>

// The cloud log service's web-tracking endpoint on loopback: it takes every event and answers
// with an empty 200, or fails as told.
class LogSinkDouble : public QObject {
    Q_OBJECT
public:
    static constexpr const char *trackPath = "/logstores/log/track";

    explicit LogSinkDouble(HttpDoubleServer &server);

    // The query of every event received, decoded, in arrival order.
    QList<RecordedRequest::Pairs> events() const;
    void setAnswer(HttpDoubleServer::Answer answer) { m_answer = std::move(answer); }

private:
    HttpDoubleServer &m_server;
    HttpDoubleServer::Answer m_answer{200, "text/plain", {}};
};
