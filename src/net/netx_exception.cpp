/*
 * Builds the transport failures, each subclass fixing its type and passing code and message on.
 */
#include "net/netx_exception.h"

#include "core/redactor.h"

// The message is redacted for both the base class and m_msg, so what() and msg() alike are free of
// what Redactor removes.
NetXException::NetXException(NetXErrorType type, int code, const QString &msg)
    : std::runtime_error(Redactor::text(msg).toStdString())
    , m_type(type)
    , m_code(code)
    , m_msg(Redactor::text(msg))
{
}

NetXTimeoutError::NetXTimeoutError(int code, const QString &msg)
    : NetXException(NetXErrorType::timeout, code, msg)
{
}

NetXServerError::NetXServerError(int code, const QString &msg)
    : NetXException(NetXErrorType::incorrect, code, msg)
{
}

NetXUnknownError::NetXUnknownError(int code, const QString &msg)
    : NetXException(NetXErrorType::unknown, code, msg)
{
}

NetXInterruptError::NetXInterruptError(int code, const QString &msg)
    : NetXException(NetXErrorType::interrupt, code, msg)
{
}
