#pragma once

#include "core/json.h"
#include "model/ai_operate_key.h"

#include <QSizeF>
#include <QString>

#include <optional>

class PSConfig;

// The pure rules of the panel's generation: the selection size limits, the scale of
// high-definition repair and the request map handed to the engine.
namespace GenerationRules {

// The operations that hand the picture to a tool (upscaling, art fusion, expand, high-definition
// repair) and take no prompt.
bool isToolOperation(AIOperateKey key);

// The long side high-definition repair accepts.
constexpr double fixHdMaxSide = 4096;

// The message refusing a selection of `size` for `operation`; nothing when it fits. A size that
// is not a number, or below the minimum, is too small.
std::optional<QString> selectionSizeMessage(AIOperateKey operation, QSizeF size);

// The text key that refuses a typed text-to-picture size: the width's when the width (looked at
// first) lies outside the sides the engines make (AIUtils::engineSideMinPx..engineSideMaxPx),
// else the height's; nothing when both lie within them.
std::optional<QString> typedSizeRefusalKey(int width, int height);
// A refusal's text with its two "%s" filled with that range's bounds, in order.
QString withEngineSideRange(QString text);

// The upscaling of high-definition repair for a picture of `size`: 4 up to 1024 px on the long
// side, 2 up to 4096 px; nothing above (refused with fixHdTooLargeMessage).
std::optional<int> fixHdRate(QSizeF size);
extern const QString fixHdTooLargeMessage;

// The request map every operation starts with, in the export folder `folder`.
Json requestMap(const QString &folder, const PSConfig &config, const QString &prompt, const QString &negativePrompt,
                int upscaling);

// The prompt with its forbidden pieces emptied by `filtered` and one leading "," removed.
QString cleanPrompt(const QString &filtered);

} // namespace GenerationRules
