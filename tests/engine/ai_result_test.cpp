/*
 * Pins the contract of the engine result type: what a new result holds, what each setter changes,
 * and how the codes are numbered and printed. A result starts as a failure with the message "def",
 * so an operation that sets nothing is not taken for a success.
 */
#include "engine/ai_result.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(AIResultTest, aNewResultIsAFailureWithTheDefaultMessage)
{
    const AIResult<QString> result;
    EXPECT_EQ(result.code, AIResultCode::fail);
    EXPECT_EQ(result.msg, "def");
    EXPECT_FALSE(result.isSuc());
    EXPECT_FALSE(result.data);
    EXPECT_FALSE(result.params);
    EXPECT_FALSE(result.body);
}

TEST(AIResultTest, eachSetterChangesCodeAndMessageAndKeepsTheData)
{
    struct Case {
        const char *name;
        std::function<void(AIResult<QString> &)> set;
        AIResultCode code;
        QString msg;
    };
    const Case cases[] = {
        {"setSuccess", [](auto &r) { r.setSuccess(); }, AIResultCode::suc, "ok"},
        {"setNullDataFail", [](auto &r) { r.setNullDataFail(); }, AIResultCode::fail, "data is null"},
        {"setFailReason", [](auto &r) { r.setFailReason("timed out"); }, AIResultCode::fail, "timed out"},
        {"setCancelFail", [](auto &r) { r.setCancelFail(); }, AIResultCode::cancel, "cancel"},
        {"setNoControlNetFail", [](auto &r) { r.setNoControlNetFail(); }, AIResultCode::no_controlnet, "no controlnet"},
        {"setNoControlNetModelFail", [](auto &r) { r.setNoControlNetModelFail(); }, AIResultCode::no_controlnet_model,
         "no controlnet model"},
    };
    for (const Case &c : cases) {
        AIResult<QString> result;
        // Data and params are filled before the setter runs, so a setter that cleared them, even
        // on failure or cancel, would be caught.
        result.data = QStringLiteral("model-a");
        result.params = Json{{"w", 512}};
        c.set(result);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.msg, c.msg) << c.name;
        EXPECT_EQ(result.data, QStringLiteral("model-a")) << c.name;
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(result.params, (Json{{"w", 512}})) << c.name;
        EXPECT_EQ(result.isSuc(), c.code == AIResultCode::suc) << c.name;
    }
}

TEST(AIResultTest, successDataReplacesTheData)
{
    AITaskResult result;
    // Starts from a failure so that the "ok" below shows the old message was replaced along with
    // the code.
    result.setFailReason("earlier");
    result.setSuccessData(AiTaskInfo{"t-1", "out.png"});
    EXPECT_TRUE(result.isSuc());
    EXPECT_EQ(result.msg, "ok");
    ASSERT_TRUE(result.data);
    EXPECT_EQ(std::get<AiTaskInfo>(*result.data).taskId, "t-1");
}

TEST(AIResultTest, codesKeepTheirIndexOrderAndTextForm)
{
    // The position in this list is the enumerator's number: cancel is 0, suc 1 and crop_fail 6.
    // Reordering the enum breaks the test, as does inserting a code before crop_fail.
    const QStringList names = {"cancel", "suc", "fail", "no_controlnet", "no_controlnet_model", "upload_fail", "crop_fail"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(toString(static_cast<AIResultCode>(i)), "AIResultCode." + names[i]);
}

} // namespace
