/*
 * Checks how a parsed configuration turns into a crop decision: a cut with its size, a plain copy,
 * or invalid. Each JSON text passes through Json::parse, PSConfig::fromJson and CropPlan::of, and
 * the resulting kind and cut are compared with the table. The cases pin the limits on scale and
 * size and the handling of missing or malformed keys.
 */
#include "engine/crop_plan.h"

#include "core/json.h"
#include "model/ps_config.h"

#include <gtest/gtest.h>

namespace {

TEST(CropPlanTest, readsTheCutFromConfigJsonAsThePluginWritesIt)
{
    struct Case {
        const char *json;
        CropPlan::Kind kind;
        QSize cut;
    };
    // The cut is size_ai times fixScale, which counts as 1 when absent: 512x682 at 2 gives
    // 1024x1364. Fractions are dropped, so 512.5x682.9 becomes 512x682. Scale 8 and a side of
    // 16384 still pass, while 9 and 16385 are invalid.
    const std::vector<Case> cases{
        {R"({"size_ai":[512,682],"size_expend":[512,688],"extra_data":{"fixScale":2}})", CropPlan::Kind::cut, {1024, 1364}},
        {R"({"size_ai":[512.5,682.9],"size_expend":[520,688]})", CropPlan::Kind::cut, {512, 682}},
        {R"({"size_ai":[512,682],"size_expend":[512,688],"extra_data":{}})", CropPlan::Kind::cut, {512, 682}},
        {R"({"size_ai":[512,682],"size_expend":[0,0]})", CropPlan::Kind::copy, {}},
        {R"({"size_ai":[512,682],"size_expend":[512.0,682.0]})", CropPlan::Kind::copy, {}},
        // A widened size of [0, 0] needs no selection size at all.
        {R"({"size_expend":[0,0]})", CropPlan::Kind::copy, {}},
        // The plug-in's own file: upscaling leaves the generation size unset.
        {R"({"size_ai":[512,682]})", CropPlan::Kind::copy, {}},
        {R"({"size_ai":[512,682],"size_expend":[512]})", CropPlan::Kind::invalid, {}},
        {R"({"size_ai":[512,682],"size_expend":[512,688],"extra_data":{"fixScale":9}})", CropPlan::Kind::invalid, {}},
        {R"({"size_ai":[512,682],"size_expend":[512,688],"extra_data":{"fixScale":8}})", CropPlan::Kind::cut, {4096, 5456}},
        {R"({"size_ai":[16384,8],"size_expend":[16384,16]})", CropPlan::Kind::cut, {16384, 8}},
        {R"({"size_ai":[16385,8],"size_expend":[16384,16]})", CropPlan::Kind::invalid, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CropPlan plan = CropPlan::of(PSConfig::fromJson(Json::parse(c.json)));
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.cut, c.cut);
    }
}

} // namespace
