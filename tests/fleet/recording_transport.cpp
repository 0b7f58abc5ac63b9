/*
 * Records each call before answering it, so a call whose scripted answer throws is still in the
 * list.
 */
#include "recording_transport.h"

RecordingTransport::RecordingTransport(Answer answer)
    : m_answer(std::move(answer))
{
}

QCoro::Task<Json> RecordingTransport::call(QString channel, QString method, Json arguments)
{
    calls.push_back({channel, method, arguments});
    // Without an answer function, each call gets null.
    co_return m_answer ? m_answer(calls.back()) : Json();
}
