/*
 * Holds the values the windows share: the changeable window mode, the fixed negative prompt and
 * the panel's two lists. The lists are built on the first call and returned by reference, so
 * callers see the same object.
 */
#include "model/global_const.h"

WindowMode GlobalConst::windowMode = WindowMode::window;

const QString GlobalConst::defaultNegativePrompt = QStringLiteral(
    "easynegative, NSFW, nude, naked, porn, (worst quality:1.4), (low quality:1.4), deformed iris, "
    "deformed pupils,(deformed, distorted, disfigured:1.3),cropped, out of frame, poorly drawn, "
    "bad anatomy, wrong anatomy, extra limb, missing limb, floating limbs, cloned face, "
    "(mutated hands and fingers:1.4), disconnected limbs, extra legs, fused fingers, too many fingers, "
    "long neck, mutation, ugly, disgusting, amputation, blurry, jpeg artifacts, watermark, watermarked, "
    "text, Signature");

// This order differs from the enum's: repaint has the value 1 but stands at position 2 here, so a
// position in this list must not be cast to AIOperateKey.
const QList<AIOperateKey> &GlobalConst::aiOperateList()
{
    static const QList<AIOperateKey> list = {
        AIOperateKey::text_to_pic,     AIOperateKey::similarity_graph, AIOperateKey::repaint,
        AIOperateKey::line_draft_coloring, AIOperateKey::non_destructive, AIOperateKey::expand_pic,
        AIOperateKey::art_fusion,      AIOperateKey::fix_hd,
    };
    return list;
}

const QStringList &GlobalConst::amplify()
{
    static const QStringList choices = {QStringLiteral("2x"), QStringLiteral("4x")};
    return choices;
}
