/*
 * Checks the pure mapping from a button's facts to its text and look, one table row per
 * combination of state, operation, progress and kind.
 */
#include "winkit/button_rules.h"

#include <gtest/gtest.h>

TEST(ButtonRulesTest, generateButtonTextAndLookByState)
{
    using S = EnumAIState;
    using L = ButtonRules::ButtonLook;
    const struct {
        S state;
        AIOperateKey op;
        // While sorting, -1 gives the text with the queue number, and 0 gives a general text
        // chosen by kind.
        double progress;
        const char *kind;
        QString text;
        L look;
    } cases[] = {
        {S::Normal, AIOperateKey::text_to_pic, 0, "", "generate", L::active},
        {S::Normal, AIOperateKey::expand_pic, 0, "", "开始扩图", L::active},
        {S::Normal, AIOperateKey::art_fusion, 0, "", "开始创作", L::active},
        {S::GetImage, AIOperateKey::repaint, 0, "", "state_ai_get_image", L::inactive},
        {S::PushImage, AIOperateKey::repaint, 0, "", "state_ai_push_image", L::inactive},
        {S::Uploading, AIOperateKey::repaint, 0, "server", "ai_processing", L::inactive},
        {S::Generating, AIOperateKey::repaint, 0.5, "stable_diffusion", "generating", L::progress},
        {S::Sorting, AIOperateKey::repaint, -1, "server", "sorting_p 3", L::progress},
        {S::Sorting, AIOperateKey::repaint, 0, "server", "ai_sorting", L::progress},
        {S::Sorting, AIOperateKey::repaint, 0, "private", "Team GPU排队中...", L::progress},
    };
    // Echoes the key, so a row expecting "ai_sorting" proves which key was asked for. Only
    // "sorting_p" gets a pattern, whose %s must be filled with the 3 from the facts.
    const LangLookup lang = [](const QString &key) { return key == "sorting_p" ? QString("sorting_p %s") : key; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ButtonRules::ButtonFacts facts{c.state, c.op, c.progress, 3, c.kind, "Team GPU"};
        EXPECT_EQ(ButtonRules::generateText(facts, lang), c.text);
        // The look depends on the state alone, so all three sorting rows share one.
        EXPECT_EQ(ButtonRules::buttonLook(c.state), c.look);
    }
}
