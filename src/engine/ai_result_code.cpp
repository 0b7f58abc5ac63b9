/*
 * Builds a result code's log text from a table that must follow the enum's order: fail, value 2,
 * gives "AIResultCode.fail".
 */
#include "engine/ai_result_code.h"

QString toString(AIResultCode code)
{
    static const char *const names[] = {
        "cancel", "suc", "fail", "no_controlnet", "no_controlnet_model", "upload_fail", "crop_fail",
    };
    return QStringLiteral("AIResultCode.") + QLatin1String(names[static_cast<int>(code)]);
}
