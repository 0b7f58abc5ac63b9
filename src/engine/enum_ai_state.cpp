/*
 * Turns a generation state into the text "EnumAIState." plus the value's name, so Sorting reads
 * "EnumAIState.Sorting"; a value outside the enum keeps the initial "Normal", since the switch has
 * no default.
 */
#include "engine/enum_ai_state.h"

QString enumAIStateText(EnumAIState state)
{
    const char *name = "Normal";
    switch (state) {
    case EnumAIState::Normal:
        name = "Normal";
        break;
    case EnumAIState::GetImage:
        name = "GetImage";
        break;
    case EnumAIState::PushImage:
        name = "PushImage";
        break;
    case EnumAIState::Generating:
        name = "Generating";
        break;
    case EnumAIState::Uploading:
        name = "Uploading";
        break;
    case EnumAIState::Sorting:
        name = "Sorting";
        break;
    }
    return QStringLiteral("EnumAIState.") + QLatin1String(name);
}
