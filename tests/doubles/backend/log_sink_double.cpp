/*
 * Answers the tracking path with m_answer as it stands at each request; events are read back from
 * the server's own record, so none are stored here.
 */
#include "log_sink_double.h"

LogSinkDouble::LogSinkDouble(HttpDoubleServer &server)
    : QObject(&server)
    , m_server(server)
{
    server.route(QString::fromLatin1(trackPath), [this](const RecordedRequest &) { return m_answer; });
}

QList<RecordedRequest::Pairs> LogSinkDouble::events() const
{
    QList<RecordedRequest::Pairs> list;
    for (const RecordedRequest &request : m_server.requestsTo(QString::fromLatin1(trackPath)))
        list.append(request.query());
    return list;
}

#include "moc_log_sink_double.cpp"
