/*
 * Maps the generation state to the generate button's text and look, without keeping any state.
 * Translated texts come through the lookup the caller passes in.
 */
#include "winkit/button_rules.h"

namespace ButtonRules {

QString generateText(const ButtonFacts &facts, const LangLookup &lang)
{
    switch (facts.state) {
    case EnumAIState::Normal:
        if (facts.operation == AIOperateKey::expand_pic)
            return QStringLiteral("开始扩图");
        if (facts.operation == AIOperateKey::art_fusion)
            return QStringLiteral("开始创作");
        return lang(QStringLiteral("generate"));
    case EnumAIState::GetImage:
        return lang(QStringLiteral("state_ai_get_image"));
    case EnumAIState::PushImage:
        return lang(QStringLiteral("state_ai_push_image"));
    case EnumAIState::Generating:
        return lang(QStringLiteral("generating"));
    case EnumAIState::Uploading:
        return lang(QStringLiteral("ai_processing"));
    case EnumAIState::Sorting:
        // A progress of exactly -1 selects the text with the queue length and wins over the engine
        // kind: a waitCount of 3 puts "3" in place of "%s". Otherwise the engine kind decides
        // between a translated text and one that starts with the engine's name.
        if (facts.progress == -1)
            return lang(QStringLiteral("sorting_p")).replace(QStringLiteral("%s"), QString::number(facts.waitCount));
        if (facts.engineKind == QStringLiteral("server"))
            return lang(QStringLiteral("ai_sorting"));
        return facts.engineName + QStringLiteral("排队中...");
    }
    return {};
}

ButtonLook buttonLook(EnumAIState state)
{
    switch (state) {
    case EnumAIState::Normal:
        return ButtonLook::active;
    case EnumAIState::Generating:
    case EnumAIState::Sorting:
        return ButtonLook::progress;
    case EnumAIState::GetImage:
    case EnumAIState::PushImage:
    case EnumAIState::Uploading:
        // These states leave the switch and share the inactive look with any value outside the
        // enumerators.
        break;
    }
    return ButtonLook::inactive;
}

} // namespace ButtonRules
