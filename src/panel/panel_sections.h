#pragma once

#include "engine/enum_ai_state.h"
#include "model/ai_operate_key.h"

#include <QString>

#include <optional>

// The generation panel's rules of what it shows, apart from its widgets so they are read and
// tested without a window.
namespace PanelSections {

// The sections of the panel's list that the current operation shows; the engine panel, the
// operation panel and their dividers always show.
struct Visible {
    bool target = false;
    bool upscaling = false;
    bool prompt = false;
    bool size = false;
    bool promptDivider = false;
    bool advanced = false;
    bool resultsDivider = false;
    bool generateAgain = false;
    bool results = false;
    bool operator==(const Visible &) const = default;
};
Visible forOperation(AIOperateKey operation);

// The language key of the target line: what to select in Photoshop, the please-select text of
// a Photoshop refusal but for expand_pic. Empty for text_to_pic, which shows no target panel.
QString targetKey(AIOperateKey operation);

// The slow-generation strip shows for the cloud engine while it generates or queues.
bool showsTipStrip(const QString &engineKind, EnumAIState state);

// What a size field keeps of a new text: its leading part that matches ^\d+\.?\d{0,2}.
QString filterSizeText(const QString &text);
// The whole number a size text stands for; nothing for a text that is not one (empty, decimals, a
// trailing point, too large).
std::optional<int> sizeNumber(const QString &text);

} // namespace PanelSections
