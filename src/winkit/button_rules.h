#pragma once

#include "engine/enum_ai_state.h"
#include "model/ai_operate_key.h"
#include "model/lang_lookup.h"

#include <QString>

// What the generate button of every window that generates says and how it looks, apart from its
// widget so it is read and tested without a window.
namespace ButtonRules {

// What the generate button's text is made of.
struct ButtonFacts {
    EnumAIState state = EnumAIState::Normal;
    AIOperateKey operation = AIOperateKey::text_to_pic;
    double progress = 0;
    int waitCount = 0;
    // The current engine's kind ("server" for the cloud engine) and display name; empty without
    // an engine.
    QString engineKind;
    QString engineName;
};
QString generateText(const ButtonFacts &facts, const LangLookup &lang);

// The button's look by generation state.
enum class ButtonLook { active, inactive, progress };
ButtonLook buttonLook(EnumAIState state);

} // namespace ButtonRules
