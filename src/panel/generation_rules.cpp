/*
 * Works out from its arguments and shared constants whether a size may be used, at what scale a
 * picture is repaired and what request a generation starts with. The size checks return an
 * optional that is empty when the size is accepted, while for the repair scale empty means
 * refused. A typed size is refused with a text key, and withEngineSideRange completes the text
 * found for it.
 */
#include "panel/generation_rules.h"

#include "engine/ai_utils.h"
#include "model/global_const.h"
#include "model/ps_config.h"

#include <cmath>

namespace GenerationRules {

const QString fixHdTooLargeMessage = QStringLiteral("当前选区过大,请选择小于\n4096像素*4096像素的区域");

bool isToolOperation(AIOperateKey key)
{
    return key == AIOperateKey::non_destructive || key == AIOperateKey::art_fusion || key == AIOperateKey::expand_pic
        || key == AIOperateKey::fix_hd;
}

std::optional<QString> selectionSizeMessage(AIOperateKey operation, QSizeF size)
{
    const QSizeF minimum = operation == AIOperateKey::expand_pic ? GlobalConst::minAreaSizeExtendPic
                                                                 : GlobalConst::minAreaSize;
    const QSizeF maximum = operation == AIOperateKey::non_destructive ? GlobalConst::maxAreaSize
                                                                      : GlobalConst::maxAreaSizeBig;
    auto number = [](double value) { return QString::number(value, 'f', 0); };
    // A side that is no number can be no picture: it is refused as too small.
    if (!(size.width() >= minimum.width()) || !(size.height() >= minimum.height()))
        return QStringLiteral("当前选区过小,\n请选择大于") + number(minimum.width()) + QStringLiteral("像素*")
            + number(minimum.height()) + QStringLiteral("像素的区域");
    // A side equal to the limit still passes, and one side beyond it is enough for a refusal.
    if (size.width() > maximum.width() || size.height() > maximum.height())
        return QStringLiteral("当前选区过大,\n请选择小于") + number(maximum.width()) + QStringLiteral("像素*")
            + number(maximum.height()) + QStringLiteral("像素的区域");
    return std::nullopt;
}

std::optional<QString> typedSizeRefusalKey(int width, int height)
{
    const auto fits = [](int side) { return side >= AIUtils::engineSideMinPx && side <= AIUtils::engineSideMaxPx; };
    if (!fits(width))
        return QStringLiteral("typed_width_out_of_range");
    if (!fits(height))
        return QStringLiteral("typed_height_out_of_range");
    return std::nullopt;
}

QString withEngineSideRange(QString text)
{
    for (const int bound : {AIUtils::engineSideMinPx, AIUtils::engineSideMaxPx}) {
        // Each pass fills the first "%s" still left, so the lower bound goes into the first and
        // the upper bound into the second. A text with a single placeholder gets the lower bound,
        // and one with none comes back unchanged.
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(bound));
    }
    return text;
}

std::optional<int> fixHdRate(QSizeF size)
{
    // The longer side alone decides: 1024 x 700 gives 4, 1025 x 700 gives 2 and 4097 x 700 gives
    // nothing.
    const double longSide = std::max(size.width(), size.height());
    if (longSide <= 1024)
        return 4;
    if (longSide <= fixHdMaxSide)
        return 2;
    return std::nullopt;
}

Json requestMap(const QString &folder, const PSConfig &config, const QString &prompt, const QString &negativePrompt,
                int upscaling)
{
    Json map = Json::object();
    // The names are appended without a separator, so `folder` must already end with one.
    map["img"] = (folder + QStringLiteral("ori.png")).toStdString();
    map["ai"] = (folder + QStringLiteral("ai.png")).toStdString();
    map["mask"] = (folder + QStringLiteral("mask.jpg")).toStdString();
    // Whole pixels: the services read the sizes as integers, and a task server refuses 512.0.
    map["w"] = std::lround(config.size_ai.value(0));
    map["h"] = std::lround(config.size_ai.value(1));
    map["prompt"] = prompt.toStdString();
    map["negative_prompt"] = (negativePrompt + QStringLiteral(", ") + GlobalConst::defaultNegativePrompt).toStdString();
    map["upscaling_resize"] = upscaling;
    map["upscaler_1"] = "SwinIR_4x";
    map["resize_mode"] = 0;
    map["upscale_rate"] = 0;
    return map;
}

QString cleanPrompt(const QString &filtered)
{
    // One comma goes and nothing else: ",,cat" becomes ",cat", and ", cat" keeps its space.
    return filtered.startsWith(QLatin1Char(',')) ? filtered.mid(1) : filtered;
}

} // namespace GenerationRules
