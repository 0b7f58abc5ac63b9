/*
 * Pins down which request keys each kind of engine keeps for each operation, and in which order.
 * The first two tests look the lists up directly, including the pairs that have none. The last one
 * sends a request through the filter and compares the resulting JSON text, so a changed order
 * fails as surely as a missing key. A change to a key list has to be made here as well.
 */
#include "engine/engine_request_keys.h"

#include "core/json.h"

#include <gtest/gtest.h>

namespace {

using Kind = AIEngineKind;
using Op = AIOperateKey;

// Serves failure messages only. Every kind other than the first two is shown as "private", so a
// new kind would need a branch of its own.
const char *kindName(Kind kind)
{
    return kind == Kind::stable_diffusion ? "stable_diffusion" : kind == Kind::server ? "server" : "private";
}

TEST(EngineRequestKeysTest, eachEngineKeepsItsKeysInOrder)
{
    struct Case {
        Kind kind;
        Op op;
        QStringList keys;
    };
    // The three lists differ only at the end: the cloud list has "folder_id" before
    // "need_upscale", and the private one has "folder_id" but no "need_upscale".
    const QStringList expandWeb = {"img", "mask", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode",
                                   "img1", "img1_mask", "need_upscale"};
    const QStringList expandCloud = {"img", "mask", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode",
                                     "img1", "img1_mask", "folder_id", "need_upscale"};
    const QStringList expandPrivate = {"img", "mask", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode",
                                       "img1", "img1_mask", "folder_id"};
    // For the picture, text and upscale operations the web list is the task list with
    // "resize_mode" added at the end.
    const QStringList pictureWeb = {"img", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    const QStringList pictureTask = {"img", "ai", "w", "h", "prompt", "negative_prompt"};
    const QStringList textWeb = {"ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    const QStringList textTask = {"ai", "w", "h", "prompt", "negative_prompt"};
    const QStringList upscaleWeb = {"img", "ai", "upscaling_resize", "upscaler_1", "resize_mode"};
    const QStringList upscaleTask = {"img", "ai", "upscaling_resize", "upscaler_1"};
    const QStringList fixHd = {"img", "ai", "upscale_rate", "upscaler_1"};
    // Here the size comes first and "img1" last; the task list puts "folder_id" just before
    // "img1".
    const QStringList fusionWeb = {"w", "h", "img", "ai", "prompt", "negative_prompt", "upscaling_resize", "upscaler_1",
                                   "threshold_a", "threshold_b", "module", "model", "weight", "img1"};
    const QStringList fusionTask = {"w", "h", "img", "ai", "prompt", "negative_prompt", "upscaling_resize", "upscaler_1",
                                    "threshold_a", "threshold_b", "module", "model", "weight", "folder_id", "img1"};
    // There is no row for fix_hd on the private server, since that pair keeps nothing; the next
    // test checks it.
    const Case cases[] = {
        {Kind::stable_diffusion, Op::repaint, expandWeb},      {Kind::stable_diffusion, Op::expand_pic, expandWeb},
        {Kind::server, Op::repaint, expandCloud},              {Kind::server, Op::expand_pic, expandCloud},
        {Kind::private_server, Op::repaint, expandPrivate},    {Kind::private_server, Op::expand_pic, expandPrivate},
        {Kind::stable_diffusion, Op::similarity_graph, pictureWeb},
        {Kind::server, Op::similarity_graph, pictureTask},     {Kind::private_server, Op::similarity_graph, pictureTask},
        {Kind::stable_diffusion, Op::line_draft_coloring, pictureWeb},
        {Kind::server, Op::line_draft_coloring, pictureTask},  {Kind::private_server, Op::line_draft_coloring, pictureTask},
        {Kind::stable_diffusion, Op::text_to_pic, textWeb},    {Kind::server, Op::text_to_pic, textTask},
        {Kind::private_server, Op::text_to_pic, textTask},
        {Kind::stable_diffusion, Op::non_destructive, upscaleWeb},
        {Kind::server, Op::non_destructive, upscaleTask},      {Kind::private_server, Op::non_destructive, upscaleTask},
        {Kind::stable_diffusion, Op::fix_hd, fixHd},           {Kind::server, Op::fix_hd, fixHd},
        {Kind::stable_diffusion, Op::art_fusion, fusionWeb},   {Kind::server, Op::art_fusion, fusionTask},
        {Kind::private_server, Op::art_fusion, fusionTask},
    };
    for (const Case &c : cases) {
        const auto keys = EngineRequestKeys::kept(c.kind, c.op);
        // The assertion must stop the test here, because the next line dereferences the result.
        ASSERT_TRUE(keys) << kindName(c.kind) << " " << AIOperateKeyExtension::name(c.op).toStdString();
        // Comparing string lists also compares their order, so the right keys in another order
        // fail.
        EXPECT_EQ(*keys, c.keys) << kindName(c.kind) << " " << AIOperateKeyExtension::name(c.op).toStdString();
    }
}

// Such a pair gives no value at all, which a caller can tell from a list that happens to be empty.
TEST(EngineRequestKeysTest, operationsWithoutARoutineKeepNothing)
{
    for (Kind kind : {Kind::stable_diffusion, Kind::server, Kind::private_server})
        EXPECT_FALSE(EngineRequestKeys::kept(kind, Op::ai_matting)) << kindName(kind);
    EXPECT_FALSE(EngineRequestKeys::kept(Kind::private_server, Op::fix_hd));
}

TEST(EngineRequestKeysTest, filterDropsExtraKeysKeepsOrderAndAddsNoMissingKey)
{
    // The list for this pair is ai, w, h, prompt, negative_prompt, resize_mode. "extra" and
    // "folder_id" are not on it and go; "w" and "h" are on it but not in the request, so they are
    // not made up. The null of "negative_prompt" stays, because the key itself is present.
    const Json request = {{"extra", 1},      {"prompt", "cat"}, {"ai", "/out/ai.png"}, {"negative_prompt", nullptr},
                          {"resize_mode", 0}, {"folder_id", "17"}};
    const auto kept = EngineRequestKeys::filter(Kind::stable_diffusion, Op::text_to_pic, request);
    ASSERT_TRUE(kept);
    // The request has "prompt" before "ai", the result has "ai" first: the order comes from the
    // key list, not from the request.
    EXPECT_EQ(kept->dump(), R"({"ai":"/out/ai.png","prompt":"cat","negative_prompt":null,"resize_mode":0})");
    EXPECT_EQ(request.size(), 6u) << "the caller's map is not changed";
}

} // namespace
