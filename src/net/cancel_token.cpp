#include "net/cancel_token.h"

void CancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_reason = reason;
    emit cancelled();
}

#include "moc_cancel_token.cpp"
