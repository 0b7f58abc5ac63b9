/*
 * Composes what() as "code: message" before the code moves into its member.
 */
#include "platform/method_channel.h"

MethodChannelError::MethodChannelError(QString code, const QString &message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code))
{
}
