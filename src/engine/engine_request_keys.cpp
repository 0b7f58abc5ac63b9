/*
 * Holds the list of request keys for each operation and cuts a caller's map down to it. The lookup
 * starts from the operation's full list and adjusts it to the engine, where
 * AIEngineKind::stable_diffusion is the web engine and the other kinds take tasks. The filter
 * passes that list to Utils::extractKeys, or returns nothing when there is no list.
 */
#include "engine/engine_request_keys.h"

#include "core/json.h"
#include "core/utils.h"

namespace EngineRequestKeys {

namespace {

// The cloud and private engines pass the export folder's id with their tasks and leave the resize
// mode to their servers.
QStringList taskKeys(QStringList keys)
{
    keys.removeAll(QStringLiteral("resize_mode"));
    return keys;
}

} // namespace

std::optional<QStringList> kept(AIEngineKind engine, AIOperateKey operation)
{
    const bool web = engine == AIEngineKind::stable_diffusion;
    switch (operation) {
    case AIOperateKey::repaint:
    case AIOperateKey::expand_pic: {
        QStringList keys = {"img", "mask", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode", "img1", "img1_mask"};
        if (!web)
            keys.append("folder_id");
        // The ten keys above grow to eleven for the web engine (need_upscale), eleven for the
        // private one (folder_id) and twelve for any other kind (both). resize_mode stays for all
        // of them, as taskKeys is not applied here.
        if (engine != AIEngineKind::private_server)
            keys.append("need_upscale");
        return keys;
    }
    case AIOperateKey::similarity_graph:
    case AIOperateKey::line_draft_coloring: {
        const QStringList keys = {"img", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
        // Seven keys for the web engine, six for the others, which lose resize_mode.
        return web ? keys : taskKeys(keys);
    }
    case AIOperateKey::text_to_pic: {
        const QStringList keys = {"ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
        return web ? keys : taskKeys(keys);
    }
    case AIOperateKey::non_destructive: {
        const QStringList keys = {"img", "ai", "upscaling_resize", "upscaler_1", "resize_mode"};
        return web ? keys : taskKeys(keys);
    }
    case AIOperateKey::fix_hd:
        if (engine == AIEngineKind::private_server)
            return std::nullopt;
        return QStringList{"img", "ai", "upscale_rate", "upscaler_1"};
    case AIOperateKey::art_fusion: {
        QStringList keys = {"w", "h", "img", "ai", "prompt", "negative_prompt", "upscaling_resize", "upscaler_1",
                            "threshold_a", "threshold_b", "module", "model", "weight"};
        // Added before img1 to keep the order: the list ends in weight, folder_id, img1 for task
        // engines and in weight, img1 for the web engine.
        if (!web)
            keys.append("folder_id");
        keys.append("img1");
        return keys;
    }
    case AIOperateKey::ai_matting:
        return std::nullopt;
    }
    // Reached only by a value without a case above. The switch has no default, so compilers that
    // warn about unhandled enumerators can point out a newly added operation.
    return std::nullopt;
}

std::optional<Json> filter(AIEngineKind engine, AIOperateKey operation, const Json &request)
{
    const std::optional<QStringList> keys = kept(engine, operation);
    if (!keys)
        return std::nullopt;
    return Utils::extractKeys(request, *keys);
}

} // namespace EngineRequestKeys
