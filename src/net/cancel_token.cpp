/*
 * Keeps one cancelled state in two forms, a signal for the token's listeners and a shared flag
 * that can outlive the token.
 */
#include "net/cancel_token.h"

#include "core/cancel_flag.h"

CancelToken::CancelToken()
    : m_flag(std::make_shared<CancelFlag>())
{
}

CancelToken::~CancelToken() = default;

void CancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    // Set before the signal, so a slot that calls cancel() again returns at once.
    m_cancelled = true;
    m_reason = reason;
    m_flag->cancel(reason.isEmpty() ? QStringLiteral("the request was cancelled") : reason);
    emit cancelled();
}

std::shared_ptr<const CancelFlag> CancelToken::flag() const
{
    return m_flag;
}

#include "moc_cancel_token.cpp"
