#include "panel/panel_sections.h"

#include "engine/enum_ai_state.h"
#include "photoshop/ps_code.h"

#include <QRegularExpression>

namespace PanelSections {

Visible forOperation(AIOperateKey operation)
{
    using K = AIOperateKey;
    const bool toolWindow = operation == K::expand_pic || operation == K::art_fusion;
    Visible shown;
    shown.target = operation != K::text_to_pic;
    shown.upscaling = operation == K::non_destructive;
    shown.prompt = !(operation == K::non_destructive || toolWindow || operation == K::fix_hd);
    shown.size = operation == K::text_to_pic;
    shown.promptDivider = shown.prompt;
    shown.advanced = operation == K::text_to_pic || operation == K::repaint || operation == K::similarity_graph
                     || operation == K::line_draft_coloring;
    shown.resultsDivider = !toolWindow;
    shown.generateAgain = !toolWindow;
    shown.results = !toolWindow;
    return shown;
}

QString targetKey(AIOperateKey operation)
{
    switch (operation) {
    case AIOperateKey::text_to_pic:
    case AIOperateKey::ai_matting:
        return {};
    case AIOperateKey::expand_pic:
        // The panel points on to the expand window, where the new borders are set.
        return QStringLiteral("expand_pic_target_context");
    default:
        return PSCode::selectionKey(operation);
    }
}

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
        break;
    }
    return ButtonLook::inactive;
}

bool showsTipStrip(const QString &engineKind, EnumAIState state)
{
    return engineKind == QStringLiteral("server") && (state == EnumAIState::Generating || state == EnumAIState::Sorting);
}

QString filterSizeText(const QString &text)
{
    static const QRegularExpression allowed(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const QRegularExpressionMatch match = allowed.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<int> sizeNumber(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace PanelSections
