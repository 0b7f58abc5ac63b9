/*
 * Joins code and message into the what() text and also keeps each separately.
 */
#include "fleet/fleet_error.h"

FleetError::FleetError(const QString &code, const QString &message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(code)
    , m_message(message)
{
}
