// The expand panel on the crop and expand window's real logic: the prompt box against the expand
// store the generation reads, the prompt words window's launch and answer, the history strip.
#include "crop_window_fixture.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/text_controller.h"
#include "engine/ai_panel_manager.h"
#include "expand/extend_history_strip.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_page.h"
#include "expand/extend_prompt_box.h"
#include "model/prompt_util.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/insert_btn.h"
#include "ui/controls/valid_hit.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

Json word(int id, const char *key, int level = 0)
{
    return Json{{"id", id}, {"level", level}, {"key", key}, {"name", ""}};
}

} // namespace

class ExtendImagePanelTest : public CropWindowFixture {
protected:
    void SetUp() override
    {
        CropWindowFixture::SetUp();
        // A tap of an earlier case must not swallow this case's first tap.
        ValidHit::resetForTests();
        ASSERT_NO_FATAL_FAILURE(makeWindow());
        ExtendImagePanelBloc::Collaborators with;
        with.openPromptWords = [this](Json arguments) { launches.push_back(std::move(arguments)); };
        panel = std::make_unique<ExtendImagePanelPage>(*bloc, with, ExtendImagePanelView::Services{});
        panel->resize(1200, 147);
        panel->show();
        ASSERT_TRUE(pumpUntil([this] { return panel->bloc().state().viewStat == ViewStat::INITED; }));
    }
    void TearDown() override
    {
        panel.reset();
        CropWindowFixture::TearDown();
    }

    ExtendImagePanelBloc &logic() { return panel->bloc(); }
    ExtendImagePanelView &view() { return *panel->view(); }
    QPlainTextEdit &field() { return *view().promptBox()->field(); }
    void type(const QString &text)
    {
        field().setPlainText(text);
        pumpUntil([] { return false; }, 50);
    }
    void tapTab(bool negative)
    {
        QWidget *tab = view().promptBox()->tab(negative);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        pumpUntil([] { return false; }, 50);
    }
    void answer(int from, std::optional<Json> arguments)
    {
        sendEvent(OnMultiWindowEvent{from, QStringLiteral("refresh_prompt"), std::move(arguments)});
        pumpUntil([] { return false; }, 50);
    }

    std::unique_ptr<ExtendImagePanelPage> panel;
    std::vector<Json> launches;
};

// What is typed goes to the store the generation reads, full-width commas made plain; each tab
// shows its own text, and the field keeps what was typed.
TEST_F(ExtendImagePanelTest, typedPromptsGoToTheStore_eachTabShowsItsOwn)
{
    type(QStringLiteral("a，b"));
    EXPECT_EQ(store->prompt, QStringLiteral("a,b"));
    EXPECT_EQ(field().toPlainText(), QStringLiteral("a，b"));

    tapTab(true);
    EXPECT_TRUE(logic().state().isNegative);
    EXPECT_EQ(field().toPlainText(), QString());
    type(QStringLiteral("blurry，dark"));
    EXPECT_EQ(store->negativePrompt, QStringLiteral("blurry,dark"));
    EXPECT_EQ(store->prompt, QStringLiteral("a,b"));

    tapTab(false);
    EXPECT_EQ(field().toPlainText(), QStringLiteral("a,b"));
    tapTab(false);
    EXPECT_FALSE(logic().state().isNegative);
    EXPECT_EQ(field().toPlainText(), QStringLiteral("a,b"));
    EXPECT_TRUE(launches.empty());
}

// While a picture is fetched or generated the prompt cannot change: the field is disabled and the
// clear icon does nothing; once the result is there both work again.
TEST_F(ExtendImagePanelTest, whileGenerating_thePromptIsLocked_afterwardsItClears)
{
    type(QStringLiteral("sky"));
    for (EnumAIState locked : {EnumAIState::GetImage, EnumAIState::Generating, EnumAIState::Uploading, EnumAIState::Sorting}) {
        holder().genState = locked;
        logic().refresh();
        pumpUntil([] { return false; }, 30);
        EXPECT_FALSE(field().isEnabled());
        logic().clearPrompt();
        EXPECT_EQ(store->prompt, QStringLiteral("sky"));
    }
    holder().genState = EnumAIState::PushImage;
    logic().refresh();
    pumpUntil([] { return false; }, 30);
    EXPECT_TRUE(field().isEnabled());
    QWidget *clear = view().promptBox()->clearIcon();
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    pumpUntil([] { return false; }, 30);
    EXPECT_EQ(store->prompt, QString());
    EXPECT_EQ(field().toPlainText(), QString());
    EXPECT_FALSE(clear->isVisible());
}

// The prompt words window opens on the texts as they stand, rebuilt into words that keep the
// weights the lists already had; the hot key opens it as the icon does.
TEST_F(ExtendImagePanelTest, thePromptWordsWindowOpensOnTheCurrentTexts_fromTheIconAndTheHotkey)
{
    answer(50, Json(Json{{"promptArr", Json::array({word(7, "cat", 2)})}, {"negativePromptArr", Json::array()}}.dump()));
    type(QStringLiteral("cat,dog"));
    tapTab(true);
    type(QStringLiteral("blurry"));

    QWidget *icon = view().promptBox()->promptWordsIcon();
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    ASSERT_TRUE(pumpUntil([this] { return launches.size() == 1; }));
    const Json &sent = launches[0];
    EXPECT_EQ(sent["isNegative"], true);
    EXPECT_EQ(sent["openFrom"], 2);
    ASSERT_EQ(sent["promptArr"].size(), 2u);
    EXPECT_EQ(sent["promptArr"][0]["key"], "cat");
    EXPECT_EQ(sent["promptArr"][0]["level"], 2);
    EXPECT_EQ(sent["promptArr"][1]["key"], "dog");
    ASSERT_EQ(sent["negativePromptArr"].size(), 1u);
    EXPECT_EQ(sent["negativePromptArr"][0]["key"], "blurry");
    EXPECT_EQ(store->promptArr.size(), 2);
    EXPECT_EQ(store->negativePromptArr.size(), 1);

    sendEvent(OnHotkeyEvent{HotKeyEnum::prompt_generator});
    sendEvent(OnHotkeyEvent{HotKeyEnum::text2pic});
    ASSERT_TRUE(pumpUntil([this] { return launches.size() == 2; }));
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(launches.size(), 2u);
}

// The prompt words window's answer replaces both prompts; only that window's answer, as a JSON
// object, counts.
TEST_F(ExtendImagePanelTest, refreshPrompt_takenOnlyFromThePromptWordsWindow_asAJsonObject)
{
    type(QStringLiteral("keep"));
    const Json good{{"promptArr", Json::array({word(1, "(cat)"), word(2, "sun")})},
                    {"negativePromptArr", Json::array({word(3, "blurry")})}};
    struct Case {
        const char *what;
        int from;
        std::optional<Json> arguments;
    };
    const Case ignored[] = {
        {"another window", 0, Json(good.dump())},
        {"the expand window itself", 60, Json(good.dump())},
        {"no argument", 50, std::nullopt},
        {"not JSON", 50, Json("{promptArr: [")},
        {"not an object", 50, Json("[1,2]")},
    };
    for (const Case &c : ignored) {
        answer(c.from, c.arguments);
        EXPECT_EQ(store->prompt, QStringLiteral("keep")) << c.what;
        EXPECT_EQ(field().toPlainText(), QStringLiteral("keep")) << c.what;
    }

    answer(50, Json(good.dump()));
    EXPECT_EQ(store->prompt, QStringLiteral("(cat),sun"));
    EXPECT_EQ(store->negativePrompt, QStringLiteral("blurry"));
    EXPECT_EQ(store->promptArr.size(), 2);
    EXPECT_EQ(logic().state().negativePromptArr.size(), 1);
    EXPECT_EQ(field().toPlainText(), QStringLiteral("(cat),sun"));

    // On the negative tab, an answer without negative words empties that prompt.
    tapTab(true);
    EXPECT_EQ(field().toPlainText(), QStringLiteral("blurry"));
    answer(50, Json(Json{{"promptArr", Json::array({word(2, "sun")})}}.dump()));
    EXPECT_EQ(store->negativePrompt, QString());
    EXPECT_EQ(field().toPlainText(), QString());
    EXPECT_EQ(store->prompt, QStringLiteral("sun"));
}

// The arrows: near an end a tap goes to that end, elsewhere it moves 600.
TEST(ExtendHistoryArrows, targetsOfATap)
{
    struct Case {
        bool left;
        double offset;
        double maxExtent;
        double target;
    };
    const Case cases[] = {
        {false, 970, 1000, 1000},   // 30 from the end: to the end
        {false, 100, 1000, 700},
        {false, 950, 1000, 1550},   // exactly 50 left still steps (the strip stops at its end)
        {true, 20, 1000, 0},        // 20 from the start: to 0
        {true, 700, 1000, 100},
        {true, 50, 1000, -550},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtendImagePanelBloc::arrowTarget(c.left, c.offset, c.maxExtent), c.target)
            << (c.left ? "left " : "right ") << c.offset;
}

// The tabs follow the history: only the settings tab while it is empty; a generation puts the
// generating tile first, ringed while nothing is selected, and a tap on it clears the selection.
TEST_F(ExtendImagePanelTest, theStripFollowsTheHistoryAndTheGeneration)
{
    EXPECT_EQ(view().tabBar()->titles().size(), 1);
    EXPECT_EQ(view().shownBody(), 0);

    store->insertHistory(storedExpandResult(QStringLiteral("20260101000001")));
    store->insertHistory(storedExpandResult(QStringLiteral("20260101000002")));
    bloc->selectItem(store->getHistoryList().first());
    bloc->add(SelectTabEvent{{}, 1});
    ASSERT_TRUE(pumpUntil([this] { return view().shownBody() == 1; }));
    EXPECT_EQ(view().tabBar()->titles().size(), 2);
    EXPECT_EQ(view().strip()->tiles().size(), 2);
    EXPECT_TRUE(view().insertButton()->enabledLook());

    holder().genState = EnumAIState::Generating;
    bloc->refresh();
    ASSERT_TRUE(pumpUntil([this] { return view().strip()->tiles().size() == 3; }));
    QWidget *generating = view().strip()->tiles().first();
    EXPECT_EQ(generating->objectName(), QStringLiteral("generatingTile"));
    QTest::mouseClick(generating, Qt::LeftButton, {}, generating->rect().center());
    ASSERT_TRUE(pumpUntil([this] { return !state().selectedItem; }));
    EXPECT_TRUE(pumpUntil([this] { return !view().insertButton()->enabledLook(); }));
    holder().genState = EnumAIState::Normal;
}

// The delete mark shows on the hovered tile only, and goes when the pointer leaves.
TEST_F(ExtendImagePanelTest, theDeleteMarkFollowsTheHoveredTile)
{
    store->insertHistory(storedExpandResult(QStringLiteral("20260101000001")));
    store->insertHistory(storedExpandResult(QStringLiteral("20260101000002")));
    bloc->selectItem(store->getHistoryList().first());
    bloc->add(SelectTabEvent{{}, 1});
    ASSERT_TRUE(pumpUntil([this] { return view().strip()->tiles().size() == 2; }));
    logic().add(ExtendImagePanelHoverEvent{{}, 0});
    ASSERT_TRUE(pumpUntil([this] { return view().strip()->deleteMark(0) != nullptr; }));
    EXPECT_EQ(view().strip()->deleteMark(1), nullptr);
    logic().add(ExtendImagePanelHoverEvent{{}, -1});
    ASSERT_TRUE(pumpUntil([this] { return view().strip()->deleteMark(0) == nullptr; }));
}
