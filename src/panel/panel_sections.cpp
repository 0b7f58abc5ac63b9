/*
 * Answers from plain values what the generation panel shows and what its size fields accept. No
 * result depends on an earlier call, so a caller has to ask again when the operation, engine or
 * state changes. A size text meets two rules: filterSizeText() cuts it to a number's form, and
 * sizeNumber() decides whether that is a whole number.
 */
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

bool showsTipStrip(const QString &engineKind, EnumAIState state)
{
    return engineKind == QStringLiteral("server") && (state == EnumAIState::Generating || state == EnumAIState::Sorting);
}

QString filterSizeText(const QString &text)
{
    // Anchored at the start only: "12.345" keeps "12.34", "12a" keeps "12", and ".5" leaves
    // nothing.
    static const QRegularExpression allowed(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const QRegularExpressionMatch match = allowed.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<int> sizeNumber(const QString &text)
{
    bool ok = false;
    // toInt() takes no decimal point, so "512." and "512.5" pass the filter yet give no number
    // here.
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace PanelSections
