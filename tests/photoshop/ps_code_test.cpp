/*
 * Checks how a plug-in result becomes a message. One table pins the message key for each result
 * code, and a second covers code -1002, whose key depends on the current operation. The last test
 * checks the final text, which is either the key run through a language lookup or the plug-in's
 * own message.
 */
#include "photoshop/ps_code.h"

#include <gtest/gtest.h>

namespace {

// The message stays empty unless a test gives one, so in the key tables the result rests on the
// code alone.
std::optional<PSCmdResponseEntity> answer(int code, const QString &msg = {})
{
    return PSCmdResponseEntity{code, msg, QStringLiteral("time_1")};
}

} // namespace

TEST(PSCode, everyResultHasItsMessageKey)
{
    // Both -2001 and -2002 map to the timeout key. Codes without a key of their own, here 0 and
    // -1004, get the same general key as no response at all.
    const std::pair<std::optional<PSCmdResponseEntity>, const char *> cases[] = {
        {answer(1), "tip_ai_complete"},
        {answer(-1001), "tip_error_jsx_open_doc"},
        {answer(-1003), "tip_error_jsx_visible_layer"},
        {answer(-1005), "tip_error_jsx_mode_bitmap"},
        {answer(-1006), "tip_error_jsx_bad"},
        {answer(-2000), "tip_error_jsx_no_ps"},
        {answer(-2001), "tip_error_jsx_timeout"},
        {answer(-2002), "tip_error_jsx_timeout"},
        {answer(-2003), "tip_error_miss_data"},
        {answer(0), "tip_error_jsx"},
        {answer(-1004), "tip_error_jsx"},
        {std::nullopt, "tip_error_jsx"},
    };
    for (const auto &[response, key] : cases)
        EXPECT_EQ(PSCode::langKey(response, AIOperateKey::repaint), QString::fromLatin1(key));
}

TEST(PSCode, noSelectionNamesWhatTheCurrentOperationNeeds)
{
    // Each row sends -1002, so the key can differ only through the operation.
    const std::pair<AIOperateKey, const char *> cases[] = {
        {AIOperateKey::expand_pic, "target_tip"},
        {AIOperateKey::text_to_pic, "select_please_text2img"},
        {AIOperateKey::similarity_graph, "select_please_similar"},
        {AIOperateKey::repaint, "select_please_inpaint"},
        {AIOperateKey::line_draft_coloring, "select_please_shetch"},
        {AIOperateKey::art_fusion, "select_please_merge"},
        {AIOperateKey::non_destructive, "select_please_upscale"},
        {AIOperateKey::fix_hd, "select_please_fix"},
        {AIOperateKey::ai_matting, "select_please"},
    };
    for (const auto &[operation, key] : cases)
        EXPECT_EQ(PSCode::langKey(answer(-1002), operation), QString::fromLatin1(key));
}

TEST(PSCode, messagesComeInTheCurrentLanguageAndThePluginsOwnTextStays)
{
    // The prefix shows which texts went through the lookup: a key comes back with it, the
    // plug-in's own message without it.
    const LangLookup lookup = [](const QString &key) { return QStringLiteral("T:") + key; };
    EXPECT_EQ(PSCode::getMsg(answer(-1999, QStringLiteral("图层已锁定")), lookup), QStringLiteral("图层已锁定"));
    EXPECT_EQ(PSCode::getMsg(answer(-1999, QStringLiteral("图层已锁定")), lookup, AIOperateKey::fix_hd),
              QStringLiteral("图层已锁定"));
    EXPECT_EQ(PSCode::getMsg(std::nullopt, lookup), QStringLiteral("T:tip_error_jsx"));
    // Without a generation state the operation is text to picture.
    EXPECT_EQ(PSCode::getMsg(answer(-1002), lookup), QStringLiteral("T:select_please_text2img"));
    EXPECT_EQ(PSCode::getMsg(answer(-1002), lookup, AIOperateKey::fix_hd), QStringLiteral("T:select_please_fix"));
    // Without a language table the key itself.
    EXPECT_EQ(PSCode::getMsg(answer(-2000), LangLookup()), QStringLiteral("tip_error_jsx_no_ps"));
}
