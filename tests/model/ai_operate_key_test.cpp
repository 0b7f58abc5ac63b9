/*
 * Checks the names and labels of the AI operations, the constants of the panel and the parameter
 * record a generation starts from. Most label tests use a fake lookup that returns its key behind
 * a fixed prefix, so the expected text shows which language key was asked for. The last test swaps
 * in the language service over a fresh preferences file and maps each panel label back to its
 * operation.
 */
#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "support/test_support.h"

#include <QFile>

#include "model/ai_operate_key.h"
#include "model/ai_params_entity.h"
#include "model/global_const.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// With this lookup a label reveals its key: fix_hd becomes "label of fix_hd".
const LangLookup kLabels = [](const QString &key) { return QStringLiteral("label of ") + key; };

TEST(AIOperateKeyTest, namesAreStableInIndexOrderAndReadBack)
{
    const char *names[] = {"text_to_pic", "repaint", "ai_matting", "expand_pic", "line_draft_coloring",
                           "non_destructive", "similarity_graph", "art_fusion", "fix_hd"};
    // The index is cast straight to the enum, so adding an operation in the middle or reordering
    // them breaks this test even if the names stay the same.
    for (int i = 0; i < 9; ++i) {
        const auto key = static_cast<AIOperateKey>(i);
        EXPECT_EQ(AIOperateKeyExtension::name(key), names[i]);
        EXPECT_EQ(AIOperateKeyFromString(names[i]), key) << names[i];
    }
}

TEST(AIOperateKeyTest, unknownNamesReadAsRepaint)
{
    // Matching is exact: other case, a leading space and the empty string all fall back to
    // repaint. So does art_merge, which is the language key of art_fusion and not its name.
    for (const char *name : {"FIX_HD", "", "Text_to_pic", " repaint", "art_merge"})
        EXPECT_EQ(AIOperateKeyFromString(name), AIOperateKey::repaint) << name;
}

TEST(AIOperateKeyTest, labelsComeFromTheLanguageKeys)
{
    EXPECT_EQ(AIOperateKeyExtension::value(AIOperateKey::art_fusion, kLabels), "label of art_merge");
    EXPECT_EQ(AIOperateKeyExtension::value(AIOperateKey::fix_hd, kLabels), "label of fix_hd");
    EXPECT_EQ(AIOperateKeyExtension::labelKey(AIOperateKey::expand_pic), "expand_pic");
}

TEST(AIOperateKeyTest, labelLookupFindsOnlyOperationsThePanelOffers)
{
    EXPECT_EQ(getAIOperateIndex("label of art_merge", kLabels), AIOperateKey::art_fusion);
    EXPECT_EQ(getAIOperateIndex("label of similarity_graph", kLabels), AIOperateKey::similarity_graph);
    // ai_matting has a name but is not in the panel's list, so its label finds nothing.
    EXPECT_EQ(getAIOperateIndex("label of ai_matting", kLabels), std::nullopt);
    // The label of art_fusion is built from art_merge, so a text built from the operation's name
    // does not match.
    EXPECT_EQ(getAIOperateIndex("label of art_fusion", kLabels), std::nullopt);
    EXPECT_EQ(getAIOperateIndex("", kLabels), std::nullopt);
}

TEST(GlobalConstTest, panelListAndLimits)
{
    // List equality includes the order, which differs from the enum order: similarity_graph is
    // second here but has index 6.
    const QList<AIOperateKey> expected = {
        AIOperateKey::text_to_pic, AIOperateKey::similarity_graph, AIOperateKey::repaint,
        AIOperateKey::line_draft_coloring, AIOperateKey::non_destructive, AIOperateKey::expand_pic,
        AIOperateKey::art_fusion, AIOperateKey::fix_hd};
    EXPECT_EQ(GlobalConst::aiOperateList(), expected);
    EXPECT_EQ(GlobalConst::amplify(), QStringList({"2x", "4x"}));
    EXPECT_EQ(GlobalConst::maxAreaSize, QSizeF(2048, 2048));
    EXPECT_EQ(GlobalConst::minAreaSizeExtendPic, QSizeF(10, 10));
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::window);
}

TEST(AIParamsEntityTest, defaultsAndAFreshGenerationId)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const AIParamsEntity entity;
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The id is a millisecond time, so it is bracketed by two clock readings instead of being
    // compared with a fixed value.
    EXPECT_GE(entity.pid.toLongLong(), before);
    EXPECT_LE(entity.pid.toLongLong(), after);
    EXPECT_EQ(entity.operateKey, AIOperateKey::text_to_pic);
    EXPECT_EQ(entity.promptType, PromptType::prompt);
    EXPECT_EQ(entity.upscalingResize, 2);
}

TEST(AIParamsEntityTest, selectionNeedAndGeneratedSizeFollowTheOperation)
{
    struct Case {
        AIOperateKey key;
        bool follow;
        bool needRect;
        int width;
        int height;
    };
    // The selection is 300 x 200 and the panel's own size 512 x 512 in every case.
    const Case cases[] = {
        {AIOperateKey::text_to_pic, false, false, 512, 512},
        {AIOperateKey::text_to_pic, true, true, 300, 200},
        {AIOperateKey::expand_pic, false, false, 300, 200},
        {AIOperateKey::expand_pic, true, false, 300, 200},
        {AIOperateKey::repaint, false, true, 300, 200},
        {AIOperateKey::ai_matting, false, true, 300, 200},
        {AIOperateKey::fix_hd, true, true, 300, 200},
    };
    for (const Case &c : cases) {
        AIParamsEntity entity;
        entity.operateKey = c.key;
        entity.followSelection = c.follow;
        entity.selectionSize = {300, 200};
        const QString label = AIOperateKeyExtension::name(c.key) + (c.follow ? " following" : "");
        EXPECT_EQ(entity.needRect(), c.needRect) << label.toStdString();
        EXPECT_EQ(entity.generateWidth(), c.width) << label.toStdString();
        EXPECT_EQ(entity.generateHeight(), c.height) << label.toStdString();
    }
}

TEST(AIParamsEntityTest, shortSelectionListGivesZeroInsteadOfFailing)
{
    AIParamsEntity entity;
    entity.operateKey = AIOperateKey::repaint;
    // The size is a list that may hold fewer than two numbers; a missing one must read as 0.
    entity.selectionSize = {};
    EXPECT_EQ(entity.generateWidth(), 0);
    EXPECT_EQ(entity.generateHeight(), 0);
}

} // namespace

TEST(AIOperateLabels, labelsFromTheLanguageService_mapBackToTheirOperations_inEveryLanguage)
{
    // The store is closed before its file is removed, so init() opens it without preferences left
    // by earlier tests.
    SP::closeForTests();
    QFile::remove(AppPaths::preferencesFile());
    SP::init();
    I18N texts(std::make_shared<SP>());
    // Taken once and used through all three setLang calls, so it has to give the texts of the
    // language set last.
    const LangLookup lookup = texts.lookup();
    for (Lang lang : {Lang::zh_CN, Lang::zh_HK, Lang::en_US}) {
        TestSupport::runTask(texts.setLang(lang));
        for (AIOperateKey key : {AIOperateKey::text_to_pic, AIOperateKey::similarity_graph, AIOperateKey::repaint,
                                 AIOperateKey::line_draft_coloring, AIOperateKey::non_destructive,
                                 AIOperateKey::expand_pic, AIOperateKey::art_fusion, AIOperateKey::fix_hd}) {
            const QString label = AIOperateKeyExtension::value(key, lookup);
            // Getting the key itself back counts as having no text.
            EXPECT_NE(label, AIOperateKeyExtension::labelKey(key)) << "no text for " << label.toStdString();
            EXPECT_EQ(getAIOperateIndex(label, lookup), key) << label.toStdString();
        }
    }
    // Holds because en_US is the last language in the loop above; reordering that list changes the
    // expected text.
    EXPECT_EQ(AIOperateKeyExtension::value(AIOperateKey::art_fusion, lookup), QStringLiteral("Art fusion"));
    SP::closeForTests();
}
