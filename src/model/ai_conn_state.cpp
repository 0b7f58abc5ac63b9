/*
 * Builds the text from the state's integer, 0 to 2: 1 gives "AIConnState.disconnected".
 */
#include "model/ai_conn_state.h"

QString aiConnStateText(AIConnState state)
{
    static const char *const names[] = {"connected", "disconnected", "connecting"};
    return QStringLiteral("AIConnState.") + QLatin1String(names[int(state)]);
}
