/*
 * Runs the generation panel through its events against a web service double and a simulated
 * Photoshop, and checks what it shows, sends, stores and places. A typical test starts the
 * simulator if the operation needs a picture, builds the panel with makePanel, writes the
 * operation and parameters straight into holder(), then adds an event to the bloc or sends one on
 * the bus. Handlers finish later, so the test drains events or pumps the clock until the expected
 * state appears before it checks anything. The recorders (dialogs, usage, windows, engineSink, the
 * double's requests) keep growing, so loops clear them or compare with a count taken beforehand.
 * One test calls the rules of GenerationRules directly, without a panel.
 */
#include "panel_fixture.h"

#include "core/sp.h"
#include "core/sp_keys.h"
#include "model/prompt_manager.h"
#include "panel/generation_rules.h"
#include "sim_document.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <cmath>
#include <variant>

namespace {

// Reads a setting back from the SP store itself, so a check sees what the panel wrote there and
// not what the holder has in memory.
QString stored(const char *key)
{
    return SP::getString(QString::fromLatin1(key));
}

} // namespace

using IndexBlocTest = PanelFixture;

// Both sides are taken or neither is: "768_1024" gives 768 x 1024, but "abc_12" does not keep the
// 12 and "-5_300" does not keep the 300; each falls back to 512 x 512. A lone "768" and a zero
// size count as unreadable too.
TEST_F(IndexBlocTest, startUpTakesTheStoredSizeAndAnUnreadableOneGives512)
{
    const struct {
        const char *stored;
        int width;
        int height;
    } cases[] = {
        {"768_1024", 768, 1024},
        {nullptr, 512, 512},
        {"abc_12", 512, 512},
        {"768", 512, 512},
        {"0_0", 512, 512},
        {"-5_300", 512, 512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // The setting outlives a panel, so the case without a stored size has to remove the key;
        // otherwise it would start from the 768_1024 of the case before it.
        if (c.stored)
            SP::set(QString::fromLatin1(SpKeys::lastWidthHeight), QString::fromLatin1(c.stored));
        else
            SP::remove(QString::fromLatin1(SpKeys::lastWidthHeight));
        // The stored size is taken at start-up, so every case needs a panel of its own, made after
        // the setting is in place.
        makePanel();
        EXPECT_EQ(holder().aiParams.width, c.width);
        EXPECT_EQ(holder().aiParams.height, c.height);
        EXPECT_EQ(bloc->state().widthEditCtrl->text(), QString::number(c.width));
        EXPECT_EQ(bloc->state().connState, AIConnState::connected);
        // The check is on parity and not on a total: it fails as soon as one start-up adds an odd
        // number of reloads, however many cases ran before.
        EXPECT_EQ(lists->reloads % 2, 0);
    }
}

TEST_F(IndexBlocTest, sizeRefreshStoresTheTypedSizeAndShowsDashesWhileFollowingTheSelection)
{
    makePanel();
    holder().aiParams.width = 640;
    holder().aiParams.height = 480;
    bloc->add(RefreshSizeEvent{});
    TestSupport::drainEvents();
    EXPECT_EQ(stored(SpKeys::lastWidthHeight), "640_480");

    // While the size follows the selection the typed numbers don't count, so the refresh must
    // neither store nor show them. The width is changed to 100 to make a wrong store visible: it
    // would read 100_480 instead of the 640_480 kept from the first half.
    holder().aiParams.followSelection = true;
    holder().aiParams.width = 100;
    bloc->add(RefreshSizeEvent{});
    TestSupport::drainEvents();
    EXPECT_EQ(stored(SpKeys::lastWidthHeight), "640_480");
    EXPECT_EQ(bloc->state().widthEditCtrl->text(), "-");
    EXPECT_EQ(bloc->state().heightEditCtrl->text(), "-");
}

TEST_F(IndexBlocTest, operationChangesOnlyWhileIdleAndResetTheSelectionWithoutOne)
{
    makePanel();
    // Written directly, without an event, so that the first event below names the operation the
    // panel already has. That event must leave the usage log and showGenAgain untouched.
    holder().aiParams.operateKey = AIOperateKey::repaint;
    holder().hasPSRect = false;
    holder().showGenAgain = true;
    bloc->add(ChangeAIOperationEvent{"repaint"});
    TestSupport::drainEvents();
    EXPECT_TRUE(usage->sent.isEmpty());  // the same operation again changes nothing
    EXPECT_TRUE(holder().showGenAgain);

    // A real change does four things at once: it sets the operation, withdraws the offer to
    // generate again, sends one usage event and stores the name for later. Since hasPSRect is
    // false here, the selection size is also put back to 512 x 512.
    bloc->add(ChangeAIOperationEvent{"text_to_pic"});
    TestSupport::drainEvents();
    EXPECT_EQ(holder().aiParams.operateKey, AIOperateKey::text_to_pic);
    EXPECT_EQ(holder().aiParams.selectionSize, (QList<int>{512, 512}));
    EXPECT_FALSE(holder().showGenAgain);
    EXPECT_EQ(usage->sent, QStringList{"select:text_to_pic"});
    EXPECT_EQ(stored(SpKeys::lastAiOperate), "text_to_pic");

    // The state is set by hand and no generation runs; the handler decides by genState alone. The
    // refused change leaves text_to_pic in place and answers with a toast.
    holder().genState = EnumAIState::Generating;
    bloc->add(ChangeAIOperationEvent{"fix_hd"});
    TestSupport::drainEvents();
    EXPECT_EQ(holder().aiParams.operateKey, AIOperateKey::text_to_pic);
    EXPECT_EQ(dialogs->shown, QStringList{"toast:正在生成中，请稍后再试"});
}

TEST_F(IndexBlocTest, windowMessagesOfTheToolWindows)
{
    makePanel();
    // openFrom tells which window asked for the prompt words. The panel opens that window with
    // openFrom 1, so a reply marked 2 belongs to another window and must not touch this prompt.
    OnMultiWindowEvent ignored{50, "refresh_prompt", Json(R"({"openFrom": 2, "promptArr": [{"key": "cat"}]})")};
    sendEvent(ignored);
    TestSupport::drainEvents();
    EXPECT_TRUE(holder().aiParams.prompt.isEmpty());

    // The same message marked 1 is taken: the keys "cat" and "moon" are joined to "cat,moon",
    // which must reach both the parameters and the edit field. The message does not say it is
    // negative, so the negative prompt stays empty.
    OnMultiWindowEvent words{50, "refresh_prompt",
                             Json(R"({"openFrom": 1, "promptArr": [{"key": "cat"}, {"key": "moon"}]})")};
    sendEvent(words);
    TestSupport::drainEvents();
    EXPECT_EQ(holder().aiParams.prompt, "cat,moon");
    EXPECT_TRUE(holder().aiParams.negativePrompt.isEmpty());
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), "cat,moon");

    holder().showGenAgain = true;
    // Advanced settings changed in their own window also withdraw the offer to generate again; the
    // message carries no data, and none is needed for that.
    sendEvent(OnMultiWindowEvent{20, "advanced_changed", std::nullopt});
    TestSupport::drainEvents();
    EXPECT_FALSE(holder().showGenAgain);

    // A saved hot key set: the prompt generator's hint is read again.
    EXPECT_TRUE(bloc->state().promptHotkeyHint.isEmpty());
    // The hint is set after the panel has started and found it empty, so the new text can reach
    // the state only if the message makes the panel read it again.
    lists->hotkeyHint = QStringLiteral("按F1可快捷打开");
    sendEvent(OnMultiWindowEvent{70, "hotkey_update", std::nullopt});
    TestSupport::drainEvents();
    EXPECT_TRUE(dialogs->shown.contains("toast:保存成功"));
    EXPECT_EQ(bloc->state().promptHotkeyHint, "按F1可快捷打开");
}

// The panel takes the engine list's current entry anew at its start, on each focus gained and when
// a tool window asks for it, so a switch made in the engine list window is the engine it uses next.
TEST_F(IndexBlocTest, theCurrentEngineIsTakenAnewAtStartOnFocusAndWhenAToolWindowAsks)
{
    makePanel();
    using Taken = std::vector<std::pair<std::string, std::string>>;
    // Each entry of `taken` pairs what caused the take with the id of the engine taken, so the
    // checks below see both the reason and the result.
    EXPECT_EQ(engineSink->taken, (Taken{{"start", "1700000000000"}}));
    const AIEngineItemEntity first = engines->list().value(0);
    // The second entry names the same web service double as the first, so its connection test can
    // be answered as well; the two are told apart by their ids.
    const AIEngineItemEntity second = webServiceEntry(QStringLiteral("1700000000001"));

    // One step: a change to the list, the event that should make the panel notice it, and the
    // single entry this should add to `taken`.
    struct Step {
        std::function<void()> change;
        std::variant<OnFocusEvent, OnMultiWindowEvent> event;
        std::pair<std::string, std::string> taken;
    };
    // Each store is a window's own: the list is changed as another window would, through its file.
    const auto store = [this] { return AIEngineManager(AIEngineManager::filePathIn(usrPath)); };
    // The steps build on each other. Adding the second entry makes it current, so a focus takes
    // ...001; `use` puts the first one back, so the tool window's request takes ...000; with both
    // deleted, the next focus finds "none".
    const std::vector<Step> steps{
        {[&] { auto other = store(); ASSERT_TRUE(TestSupport::runTask(other.add(second))); }, OnFocusEvent{true},
         {"focus", "1700000000001"}},
        {[&] { auto other = store(); ASSERT_TRUE(TestSupport::runTask(other.use(first))); },
         OnMultiWindowEvent{10, "refresh_engine_connect", std::nullopt}, {"refresh_engine_connect", "1700000000000"}},
        {[&] {
             auto other = store();
             ASSERT_TRUE(TestSupport::runTask(other.del(first)));
             ASSERT_TRUE(TestSupport::runTask(other.del(second)));
         },
         OnFocusEvent{true}, {"focus", "none"}},
    };
    for (const Step &step : steps) {
        step.change();
        // Counted before the lost focus is sent, so that a take caused by it would be included and
        // break the check for exactly one more entry.
        const size_t before = engineSink->taken.size();
        // A focus lost takes nothing.
        sendEvent(OnFocusEvent{false});
        // Events are delivered by their concrete type, so the variant has to be unpacked; the
        // generic lambda sends whichever of the two it holds.
        std::visit([](const auto &event) { sendEvent(event); }, step.event);
        ASSERT_TRUE(pumpUntil([&] { return engineSink->taken.size() > before; })) << step.taken.first;
        // The connection test has to settle before the next step: a new take during a running test
        // would cancel it, and the steps would no longer be independent.
        ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState != AIConnState::connecting; }));
        EXPECT_EQ(engineSink->taken.size(), before + 1);
        EXPECT_EQ(engineSink->taken.back(), step.taken);
    }
    // With the list empty the state holds no engine entry at all, rather than the last one that
    // was deleted.
    EXPECT_EQ(bloc->state().curEngineCfg, std::nullopt);
}

// Two focus changes in a row (the window manager's, then the window host's as the last tool window
// goes): the second take cancels the first one's test, which ends unconnected, and generate is
// refused until the second test ends connected. The end of each test is told, so that a user's
// wait for the connection can be seen.
TEST_F(IndexBlocTest, aFocusWhileTheLastOneStillTests_isRefusedGenerateUntilItsOwnTestConnects)
{
    makePanel();
    using Tested = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(engineSink->tested, (Tested{{"start", true}}));
    // The start-up has already asked for the models, so the tests' requests are counted from here.
    const qsizetype testsBefore = sd.requests("/sdapi/v1/sd-models").size();
    // A held reply keeps the first test open for as long as needed, so the second focus surely
    // arrives while that test is still running.
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::held);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([&] { return sd.requests("/sdapi/v1/sd-models").size() == testsBefore + 1; }));
    sendEvent(OnFocusEvent{true});
    // Both conditions matter: the first test must have been reported as ended, and the request of
    // the second must have reached the service. After that, the last entry of `tested` is the
    // cancelled first test, hence "focus" with false.
    ASSERT_TRUE(pumpUntil([&] { return engineSink->tested.size() == 2 && sd.requests("/sdapi/v1/sd-models").size() == testsBefore + 2; }));
    EXPECT_EQ(engineSink->tested.back(), (std::pair<std::string, bool>{"focus", false}));

    // The second test is still waiting for its reply, so the panel is not connected and generate
    // has to be refused with a notice.
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ(dialogs->shown, QStringList{"toast:tip_engine_not_init"});

    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::none);
    // Clearing the fault is for requests still to come; the one already held got here under the
    // fault and has to be fed its reply before the second test can end.
    server.feedHeld(1 << 20);
    ASSERT_TRUE(pumpUntil([&] { return engineSink->tested.size() == 3; }));
    EXPECT_EQ(engineSink->tested.back(), (std::pair<std::string, bool>{"focus", true}));
    EXPECT_EQ(bloc->state().connState, AIConnState::connected);
}

TEST_F(IndexBlocTest, hotkeysOpenWindowsOnlyWhereTheOperationHasThem)
{
    makePanel();
    // The advanced key is pressed once for each of these operations, and the check after the loop
    // wants no window from any of them. Repaint then shows that the key does work where the
    // operation has such a window.
    for (AIOperateKey op : {AIOperateKey::non_destructive, AIOperateKey::art_fusion, AIOperateKey::expand_pic,
                            AIOperateKey::fix_hd, AIOperateKey::ai_matting}) {
        holder().aiParams.operateKey = op;
        sendEvent(OnHotkeyEvent{HotKeyEnum::advanced});
        TestSupport::drainEvents();
    }
    EXPECT_TRUE(windows->opened.isEmpty());
    holder().aiParams.operateKey = AIOperateKey::repaint;
    sendEvent(OnHotkeyEvent{HotKeyEnum::advanced});
    sendEvent(OnHotkeyEvent{HotKeyEnum::engine_list});
    TestSupport::drainEvents();
    ASSERT_EQ(windows->opened.size(), 2);
    EXPECT_EQ(windows->opened[0].first, "AI_SD_ADVANCE");
    // The window is told the current operation by its name, so it must be the one set just above
    // and not one left from the loop.
    EXPECT_EQ(windows->opened[0].second, Json::parse(R"({"currentOperate": "repaint"})"));
    EXPECT_EQ(windows->opened[1].first, "AI_ENGINE_LIST");

    // While Photoshop is being checked, the generate key is answered with this one toast and
    // nothing more.
    holder().checkPsState = true;
    sendEvent(OnHotkeyEvent{HotKeyEnum::generate});
    TestSupport::drainEvents();
    EXPECT_EQ(dialogs->shown, QStringList{"toast:Photoshop检测中"});
}

TEST(GenerationRulesTest, selectionLimitsAndTheScaleOfHighDefinitionRepair)
{
    using GenerationRules::selectionSizeMessage;
    const QString tooSmall = QStringLiteral("当前选区过小,\n请选择大于10像素*10像素的区域");
    const QString tooLarge = QStringLiteral("当前选区过大,\n请选择小于2048像素*2048像素的区域");
    // A single short side is enough: 9 x 200 and 10 x 9 are both refused, while 10 x 10 passes
    // further down.
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::repaint, {9, 200}), tooSmall);
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::text_to_pic, {0, 0}), tooSmall);
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::expand_pic, {10, 9}), tooSmall);
    // NaN makes every ordered comparison false, so a plain "side < 10" would let it through; it
    // has to be refused as too small all the same.
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::repaint, {std::nan(""), 50}), tooSmall);
    // The upper limit depends on the operation: the same 3000 x 1000 is too large for
    // non_destructive and accepted for similarity_graph.
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::non_destructive, {3000, 1000}), tooLarge);
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::similarity_graph, {3000, 1000}), std::nullopt);
    EXPECT_EQ(selectionSizeMessage(AIOperateKey::repaint, {10, 10}), std::nullopt);

    // The factor drops as the picture grows: a width of 1024 still gives 4 (4096 px), 1025 gives
    // 2, and so does 4096 (8192 px). From 4097 on there is no factor at all.
    EXPECT_EQ(GenerationRules::fixHdRate({1024, 800}), 4);
    EXPECT_EQ(GenerationRules::fixHdRate({1025, 800}), 2);
    EXPECT_EQ(GenerationRules::fixHdRate({4096, 10}), 2);
    EXPECT_EQ(GenerationRules::fixHdRate({4097, 10}), std::nullopt);

    // Just one leading comma is removed, so ",,sea" keeps its second one.
    EXPECT_EQ(GenerationRules::cleanPrompt(",moon,sea"), "moon,sea");
    EXPECT_EQ(GenerationRules::cleanPrompt(",,sea"), ",sea");
}

// A typed text-to-picture size is refused before anything is sent when a side lies outside what
// the engines make (8 to 8192 px): the message names that side (the width first) and the range,
// never the selection; sizes at the bounds are taken.
TEST_F(IndexBlocTest, aTypedSizeTheEnginesCannotMake_isRefusedNamingTheSideAndItsRange)
{
    makePanel();
    // Pairs with two bad sides fix the order of the checks: 0 x 0 and 99999 x 0 must both name the
    // width. The others have one bad side each, below 8 or above 8192.
    const struct {
        QSize size;
        const char *refusal;
    } cases[] = {
        {{0, 0}, "typed_width_out_of_range"},      {{7, 512}, "typed_width_out_of_range"},
        {{512, 5}, "typed_height_out_of_range"},   {{99999, 512}, "typed_width_out_of_range"},
        {{512, 8193}, "typed_height_out_of_range"}, {{99999, 0}, "typed_width_out_of_range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
        // Cleared for each case, because the wait below ends at the first notice it finds and
        // would otherwise end on the previous one.
        dialogs->shown.clear();
        holder().aiParams.width = c.size.width();
        holder().aiParams.height = c.size.height();
        bloc->add(AICreateEvent{});
        ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); }));
        EXPECT_EQ(dialogs->shown, QStringList{QStringLiteral("toast:") + QLatin1String(c.refusal)});
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
        EXPECT_TRUE(holder().imgList.isEmpty());
    }

    using GenerationRules::typedSizeRefusalKey;
    // The bounds themselves are checked on the rule alone, once for each side, without running a
    // generation of that size.
    EXPECT_EQ(typedSizeRefusalKey(8, 8192), std::nullopt);
    EXPECT_EQ(typedSizeRefusalKey(8192, 8), std::nullopt);
    // The first two placeholders take the range, lower bound first; the third is left for the
    // caller to fill.
    EXPECT_EQ(GenerationRules::withEngineSideRange(QStringLiteral("W %s~%s px, %s")), QStringLiteral("W 8~8192 px, %s"));
}

TEST_F(IndexBlocTest, generateAgainMakesTheSameChecksAsGenerate)
{
    makePanel();
    // Makes the panel look as if it had generated before, although no run has taken place; the
    // state on the next line then makes it look busy.
    holder().aiParams.pid = "1700000000001";
    holder().genState = EnumAIState::Generating;
    bloc->add(AICreateAgainEvent{});
    // That nothing is sent can be seen only by giving it time: the clock moves on 600 ms before
    // the requests are looked at.
    EXPECT_TRUE(pumpFor(600));
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
    EXPECT_EQ(holder().genState, EnumAIState::Generating);

    holder().genState = EnumAIState::Normal;
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    sd.setFault("/sdapi/v1/options", SdWebuiDouble::Fault::status500);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState == AIConnState::disconnected; }));
    // Drops anything shown while the engine was being tested, so the next notice can come only
    // from generating again.
    dialogs->shown.clear();
    bloc->add(AICreateAgainEvent{});
    ASSERT_TRUE(pumpUntil([this] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ(dialogs->shown, QStringList{"toast:tip_engine_not_init"});
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

// Whole generations on the web service double and the simulated Photoshop: the result lands in
// the document where the selection was, in the history and in the prompt history.
TEST_F(IndexBlocTest, wholeGenerationsEndWithThePictureInTheDocumentWhereTheSelectionWas)
{
    const QRect selection(200, 150, 320, 240);
    const struct {
        AIOperateKey op;
        const char *route;
    } cases[] = {
        {AIOperateKey::text_to_pic, "/sdapi/v1/txt2img"},
        // Repaint is ControlNet's inpainting on the text-to-picture route.
        {AIOperateKey::repaint, "/sdapi/v1/txt2img"},
        {AIOperateKey::non_destructive, "/sdapi/v1/extra-single-image"},
    };
    startPhotoshop(selection);
    makePanel();
    // The word is put first in every prompt below, so "gore,lighthouse,repaint" has to reach the
    // service as "lighthouse,repaint".
    lists->forbidden = {"gore"};
    int generations = 0;
    for (const auto &c : cases) {
        const QString op = AIOperateKeyExtension::name(c.op);
        SCOPED_TRACE(op.toStdString());
        holder().aiParams.operateKey = c.op;
        holder().aiParams.followSelection = true;
        // The operation's name at the end makes each prompt different, so the request and the
        // history entry can be matched to their case.
        holder().aiParams.prompt = "gore,lighthouse," + op;
        holder().aiParams.negativePrompt = "blurry";
        dialogs->shown.clear();
        // A fresh document for each, holding only the selection.
        if (generations > 0)
            startPhotoshop(selection, photoshop->port());
        // Text to picture and repaint share a route, so the check is that it grew by one request
        // and not that it has a certain total.
        const qsizetype before = sd.requests(c.route).size();
        ASSERT_TRUE(generate());
        ++generations;
        EXPECT_TRUE(dialogs->shown.contains("toast:tip_ai_complete")) << usage->sent.join("|").toStdString();
        ASSERT_EQ(holder().imgList.size(), generations);
        // New results go to the front of the list, so index 0 is the one just made.
        const ImageListItem &item = *holder().imgList[0];
        EXPECT_EQ(item.params.type, c.op);
        EXPECT_EQ(sd.requests(c.route).size(), before + 1);
        if (c.op != AIOperateKey::non_destructive) {
            const Json body = sd.bodies(c.route).last();
            EXPECT_EQ(body["prompt"], ("lighthouse," + op).toStdString());
        }
        // The push reached the plug-in and placed the result over the selection; an upscale
        // opened at its full size.
        if (c.op == AIOperateKey::non_destructive) {
            // The picture is pushed by a script in the simulator, so the test waits until that
            // call has ended and the simulator is idle before it takes the snapshot. The 320 x 240
            // selection must then have become a second, active document of 640 x 480.
            ASSERT_TRUE(pumpUntil([&] { return ranCall(QStringLiteral("RunPushImage")); }));
            ASSERT_TRUE(photoshop->waitIdle(10000));
            const SimPhotoshop after = photoshop->snapshot();
            ASSERT_EQ(after.documents().size(), 2u);
            EXPECT_EQ(after.active()->size(), selection.size() * 2);
        } else {
            ASSERT_NO_FATAL_FAILURE(expectPlacedOver(selection, item.aiImg()));
        }
        EXPECT_TRUE(usage->sent.contains("generate:success msg-" + op));
    }
    // Every prompt went into the prompt history, the newest first.
    const QList<HistoryListItem> history = PromptManager::instance().getList();
    ASSERT_EQ(history.size(), 3);
    // The operation's name is at index 1 only because the forbidden word was dropped before the
    // prompt was recorded; with "gore" kept it would be at index 2.
    EXPECT_EQ(history[0].promptArr.value(1).key, "non_destructive");
    EXPECT_EQ(history[0].negativePromptArr.value(0).key, "blurry");
}

// A result that could not be placed in Photoshop says why once it is made; the panel is idle
// again and the result stays in the history, from where its tile inserts it later.
TEST_F(IndexBlocTest, aResultPhotoshopDidNotTakeSaysWhyAndStaysInTheHistory)
{
    // `before` puts the simulator into the state that makes the push fail, and `notice` is what
    // the panel should say about it. The two notices differ, so the user learns whether a document
    // or Photoshop itself is missing.
    const struct {
        const char *name;
        std::function<void(PsSimulator &)> before;
        QString notice;
    } cases[] = {
        {"the document was closed",
         [](PsSimulator &sim) { sim.runScript("app.activeDocument.close(SaveOptions.DONOTSAVECHANGES);"); },
         "toast:tip_error_jsx_open_doc"},
        {"Photoshop stopped answering", [](PsSimulator &sim) { sim.stop(); }, "toast:tip_error_jsx_no_ps"},
    };
    startPhotoshop(QRect(100, 100, 300, 200));
    makePanel();
    // Text to picture at a typed size asks Photoshop nothing before it generates.
    holder().aiParams.operateKey = AIOperateKey::text_to_pic;
    holder().aiParams.prompt = "lighthouse";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has closed the document or stopped the simulator, so each one starts a
        // new simulator. It takes over the old port, where the panel's client, made once before
        // the loop, still looks for it.
        ASSERT_NO_FATAL_FAILURE(startPhotoshop(QRect(100, 100, 300, 200), photoshop->port()));
        c.before(*photoshop);
        // The closing script has to be finished before the generation starts, or the push might
        // still find the document open.
        ASSERT_TRUE(photoshop->waitIdle(10000));
        dialogs->shown.clear();
        const qsizetype results = holder().imgList.size();
        ASSERT_TRUE(generate());
        // The completion notice comes first and the reason for the failed push second, so the test
        // waits for both before it compares them in order.
        ASSERT_TRUE(pumpUntil([&] { return dialogs->shown.size() == 2; }));
        EXPECT_EQ(dialogs->shown, (QStringList{"toast:tip_ai_complete", c.notice}));
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_EQ(holder().imgList.size(), results + 1);
    }
}

TEST_F(IndexBlocTest, eachWebServiceFailureEndsNormalWithItsNotice)
{
    const struct {
        const char *name;
        std::function<void(SdWebuiDouble &)> fault;
        QString notice;
    } cases[] = {
        {"status 500", [](SdWebuiDouble &d) { d.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::status500); }, "ai_fail"},
        {"nonsense", [](SdWebuiDouble &d) { d.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::nonsense); }, "ai_fail"},
        {"dropped", [](SdWebuiDouble &d) { d.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::dropMidBody); }, "ai_fail"},
    };
    // One panel serves all cases, so a failed run must also leave it able to start the next one.
    makePanel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        c.fault(sd);
        ASSERT_TRUE(generate());
        EXPECT_EQ(dialogs->shown, QStringList{c.notice});
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_TRUE(holder().imgList.isEmpty());
        // A timer left running would keep acting for a run that is over, so the last run must have
        // none.
        EXPECT_FALSE(ticking(bloc->driver().current()));
    }
}

TEST_F(IndexBlocTest, cancelWhileTheWebServiceGeneratesEndsWithoutAResult)
{
    makePanel();
    // The delay keeps the answer away long enough for progress to be shown, so the cancel comes in
    // the middle of the request.
    sd.setGenerationDelayMs(3000);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genProgress > 0; }));
    EXPECT_EQ(holder().genState, EnumAIState::Generating);
    bloc->add(CancelAITaskEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    // The service's answer can no longer come once its connection is gone.
    EXPECT_TRUE(pumpUntil([this] { return server.openConnections() == 0; }, 10000));
    // Time passes after the cancel to show that nothing belated brings back the generation, a
    // result or a message.
    EXPECT_TRUE(pumpFor(2000));
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(holder().imgList.isEmpty());
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_FALSE(ticking(bloc->driver().current()));
}

// The cancel ends the request too: the service sees its connection closed, the usage log hears
// of the cancelled request, and the next generation does not wait behind the first.
TEST_F(IndexBlocTest, cancelClosesTheWebRequestAndTheNextGenerationIsAnsweredAtOnce)
{
    makePanel();
    // The service takes far longer than the test: only a closed connection ends this request.
    sd.setGenerationDelayMs(600000);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return sd.requests("/sdapi/v1/txt2img").size() == 1; }, 10000));
    // Exactly one connection is open and it carries the generation, so a count of zero after the
    // cancel means that this request was closed.
    ASSERT_EQ(server.openConnections(), 1);
    bloc->add(CancelAITaskEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    EXPECT_TRUE(pumpUntil([this] { return server.openConnections() == 0; }, 10000))
        << "the request to the web service is still open";
    // The usage event may come after the panel is already Normal, so it gets a wait of its own.
    EXPECT_TRUE(pumpUntil([this] { return usage->sent.contains("generate:fail msg-text_to_pic-cancel"); }, 30000))
        << usage->sent.join("|").toStdString();
    EXPECT_TRUE(dialogs->shown.isEmpty());

    sd.setGenerationDelayMs(0);
    ASSERT_TRUE(generate());
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 2);
    ASSERT_EQ(holder().imgList.size(), 1);
    EXPECT_TRUE(dialogs->shown.contains("toast:tip_ai_complete"));
    // The usage log is not cleared in this test, so the count covers the cancelled run and the
    // successful one after it.
    EXPECT_EQ(usage->sent.filter("generate:fail").size(), 1) << "the cancel is reported once";
}

TEST_F(IndexBlocTest, chineseTextIsSentOnlyOnceConfirmedAndUpscalingAsksNothing)
{
    makePanel();
    holder().aiParams.prompt = QStringLiteral("山水,lake");
    // The double answers the question with "no" first. The refusal must end the run as if it had
    // not begun: Normal, no progress, no request and the dialog flag down again.
    dialogs->confirmChinese = false;
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return dialogs->chineseQuestions == 1; }));
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
    EXPECT_EQ(holder().genProgress, 0);
    EXPECT_FALSE(holder().isOpenTipDialog);

    dialogs->confirmChinese = true;
    dialogs->shown.clear();
    ASSERT_TRUE(generate());
    // The counter runs through the whole test: one question for the refused run and one for the
    // confirmed run. It must still be 2 after the upscale below.
    EXPECT_EQ(dialogs->chineseQuestions, 2);
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 1);
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img").last()["prompt"], "山水,lake");

    // An operation without prompts asks nothing, whatever the prompt holds.
    startPhotoshop(QRect(100, 100, 200, 150));
    makePanel();
    holder().aiParams.operateKey = AIOperateKey::fix_hd;
    dialogs->shown.clear();
    ASSERT_TRUE(generate());
    EXPECT_EQ(dialogs->chineseQuestions, 2);
    // The 200 x 150 selection arrives as 212 x 162, 6 px more on each side; its longer side is
    // under 1024, which gives the factor of 4 checked next.
    ASSERT_EQ(sd.bodies("/sdapi/v1/extra-single-image").size(), 1);
    // A 212 x 162 picture is upscaled four times.
    EXPECT_EQ(sd.bodies("/sdapi/v1/extra-single-image").last()["upscaling_resize"], 4);
}

// For these two operations the panel only fetches the picture and opens the window with it: it
// ends Normal with no result of its own, no push and no request to the service.
TEST_F(IndexBlocTest, artFusionAndExpandAreHandedToTheirWindowsWithThePicturesOfTheSelection)
{
    startPhotoshop(QRect(100, 100, 200, 150));
    makePanel();
    const struct {
        AIOperateKey op;
        const char *window;
    } cases[] = {{AIOperateKey::art_fusion, "ART_MERGE"}, {AIOperateKey::expand_pic, "CROP_IMG"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        windows->opened.clear();
        dialogs->shown.clear();
        holder().aiParams.operateKey = c.op;
        bloc->add(AICreateEvent{});
        ASSERT_TRUE(pumpUntil([this] { return !windows->opened.isEmpty(); }));
        ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
        const auto &[window, args] = windows->opened[0];
        EXPECT_EQ(window, c.window);
        const QString img = QString::fromStdString(args["img"].get<std::string>());
        // The picture has a margin of 6 px on each side (200 + 12 by 150 + 12), while the bounds
        // below are those of the selection itself: left 100, top 100, right 100 + 200, bottom 100
        // + 150.
        EXPECT_EQ(QImage(img).size(), QSize(212, 162));
        EXPECT_EQ(args["params"]["type"], AIOperateKeyExtension::name(c.op).toStdString());
        EXPECT_EQ(args["psConfig"]["bounds"], Json::parse("[100.0, 100.0, 300.0, 250.0]"));
        EXPECT_TRUE(holder().imgList.isEmpty());
        // A push still on its way would be missing from the list of runs, so the simulator has to
        // be idle before the list is searched.
        ASSERT_TRUE(photoshop->waitIdle(5000));
        for (const PsSimulator::Run &run : photoshop->runs())
            EXPECT_FALSE(run.call.contains("RunPushImage"));
    }
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

TEST_F(IndexBlocTest, generateAgainReusesThePicturesOfTheLastGenerationWithoutAskingPhotoshop)
{
    const QRect selection(200, 150, 320, 240);
    startPhotoshop(selection);
    makePanel();
    holder().aiParams.operateKey = AIOperateKey::repaint;
    ASSERT_TRUE(generate());
    ASSERT_EQ(holder().imgList.size(), 1);
    ASSERT_TRUE(holder().showGenAgain);
    const QString firstPid = holder().aiParams.pid;
    // The push of the first result has to be over before this simulator is replaced further down.
    ASSERT_TRUE(photoshop->waitIdle(10000));
    // Counts the picture requests of the current simulator. A replacement starts with no runs, so
    // the count expected after generating again is 0 and not 1; the check for 1 just below shows
    // that the search text does match a real request.
    const auto imageFetches = [this] {
        int count = 0;
        for (const PsSimulator::Run &run : photoshop->runs())
            count += run.call.contains("RunGetImage") ? 1 : 0;
        return count;
    };
    ASSERT_EQ(imageFetches(), 1);
    // The insert left the document without a selection; the user selects again (elsewhere would
    // do: the old pictures are used).
    startPhotoshop(selection, photoshop->port());

    dialogs->shown.clear();
    bloc->add(AICreateAgainEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().imgList.size() == 2; }));
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    // Pictures are reused but the run is a new one: it gets its own pid, and the newest result
    // carries it.
    EXPECT_NE(holder().aiParams.pid, firstPid);
    EXPECT_EQ(holder().imgList[0]->pid, holder().aiParams.pid);
    EXPECT_EQ(imageFetches(), 0);
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 2);
    EXPECT_TRUE(QFile::exists(holder().imgList[0]->aiImg()));
}

TEST_F(IndexBlocTest, cancelWhileAskingPhotoshopForThePictureEndsTheGenerationThere)
{
    startPhotoshop(QRect(100, 100, 200, 150));
    makePanel();
    holder().aiParams.operateKey = AIOperateKey::similarity_graph;
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::GetImage; }));
    bloc->add(CancelAITaskEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    // The cancelled script may still run to its end in the simulator. The test lets it finish and
    // gives its answer time to arrive, to show that a late picture does not start the request.
    ASSERT_TRUE(photoshop->waitIdle(10000));
    EXPECT_TRUE(pumpFor(1000));
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(sd.requests("/sdapi/v1/img2img").isEmpty());
    EXPECT_TRUE(holder().imgList.isEmpty());
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(IndexBlocTest, smallHandlersOfThePanel)
{
    makePanel();
    // The factor: "4x" is stored once; the same factor again emits nothing.
    int emitted = 0;
    // Counts state changes, so that a repeated factor can be told from a new one even though the
    // stored value is 4 both times.
    QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] { ++emitted; });
    holder().showGenAgain = true;
    bloc->add(ChangeAmplifyEvent{"4x"});
    TestSupport::drainEvents();
    EXPECT_EQ(holder().aiParams.upscalingResize, 4);
    EXPECT_FALSE(holder().showGenAgain);
    const int afterChange = emitted;
    bloc->add(ChangeAmplifyEvent{"4x"});
    TestSupport::drainEvents();
    EXPECT_EQ(emitted, afterChange);

    // The prompt words window gets the prompt as words and learns who opened it.
    holder().aiParams.prompt = "cat,moon";
    bloc->add(PromptDialogEvent{});
    TestSupport::drainEvents();
    ASSERT_EQ(windows->opened.size(), 1);
    EXPECT_EQ(windows->opened[0].first, "PROMPT_WORD");
    // This number comes back in the window's reply, where the panel uses it to recognise its own
    // words.
    EXPECT_EQ(windows->opened[0].second["openFrom"], 1);
    EXPECT_EQ(windows->opened[0].second["isNegative"], false);
    EXPECT_EQ(windows->opened[0].second["promptArr"].size(), 2u);

    // Photoshop's focus on macOS.
    for (const char *text : {R"({"stat": 1})", R"({"stat": 0})", R"({"stat": 2})", R"({"stat": 3})", R"({"stat": 9})", "nonsense"})
        sendEvent(MacPsFocusEvent{QString::fromLatin1(text)});
    TestSupport::drainEvents();
    // Six messages give four calls: 1 is "top", 0 "not top", 2 "minimize" and 3 "restore"; the
    // unknown 9 and the text that is not JSON are ignored.
    EXPECT_EQ(windows->calls, (QStringList{"top", "not top", "minimize", "restore"}));

    // The panel's own hot key: minimise when shown, focus when minimised without the focus.
    windows->calls.clear();
    sendEvent(OnHotkeyEvent{HotKeyEnum::focus_pixvane});
    TestSupport::drainEvents();
    // The window's state is set by hand between the two key presses, so the second one meets a
    // minimised window without focus and has to bring it back.
    windows->minimized = true;
    windows->focused = false;
    sendEvent(OnHotkeyEvent{HotKeyEnum::focus_pixvane});
    TestSupport::drainEvents();
    EXPECT_EQ(windows->calls, (QStringList{"minimize", "focus"}));

    // An empty engine list on a focus: disconnected, the old engine kept.
    const auto engine = bloc->state().aiEngine;
    ASSERT_TRUE(engine);
    ASSERT_TRUE(TestSupport::runTask(engines->del(engines->list().value(0))));
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState == AIConnState::disconnected; }));
    // The engine object stays but the panel is disconnected, and generate goes by the connection:
    // it is refused even though an engine is still there.
    EXPECT_EQ(bloc->state().aiEngine, engine);
    dialogs->shown.clear();
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ(dialogs->shown, QStringList{"toast:tip_engine_not_init"});
}

// Photoshop's refusals and a web service without ControlNet end the generation with their notice:
// colouring, which asks for ControlNet's models, says ControlNet is missing; repaint, which does
// not ask, meets the service's refusal as any failed generation.
TEST_F(IndexBlocTest, refusalsOfPhotoshopAndOfTheWebServiceEndNormalWithTheirNotice)
{
    const struct {
        const char *name;
        AIOperateKey op;
        PsSimulator::Fault fault;
        bool controlNet;
        QString notice;
        QString usage;
    } cases[] = {
        {"no selection", AIOperateKey::repaint, PsSimulator::Fault::code1002, true, "toast:select_please_inpaint", {}},
        {"plug-in failure", AIOperateKey::repaint, PsSimulator::Fault::code1999, true, "toast:插件内部错误: the layer is locked",
         "generate:fail state-getConfig code--1999 msg-插件内部错误: the layer is locked"},
        {"no ControlNet", AIOperateKey::line_draft_coloring, PsSimulator::Fault::none, false, "no_controlnet",
         "generate:fail msg-line_draft_coloring-no controlnet"},
        {"repaint without ControlNet", AIOperateKey::repaint, PsSimulator::Fault::none, false, "ai_fail",
         "generate:fail msg-repaint-data is null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case has no simulator yet and takes a free port; later ones replace the
        // simulator on the same port. The fault is given at its start, so each case needs a new
        // one.
        startPhotoshop(QRect(100, 100, 200, 150), photoshop ? photoshop->port() : 0, c.fault);
        sd.setControlNet(c.controlNet ? SdControlNet::Version::current : SdControlNet::Version::missing);
        makePanel();
        holder().aiParams.operateKey = c.op;
        usage->sent.clear();
        dialogs->shown.clear();
        ASSERT_TRUE(generate());
        EXPECT_EQ(dialogs->shown, QStringList{c.notice});
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_TRUE(holder().imgList.isEmpty());
        // A missing selection is the user's to fix: no usage event, and the panel knows it has none.
        EXPECT_EQ(usage->sent.filter("generate:"), c.usage.isEmpty() ? QStringList{} : QStringList{c.usage});
        // Only the missing selection (code1002) clears the flag; a plug-in failure or a refusal by
        // the web service says nothing about the selection, so it stays set.
        EXPECT_EQ(holder().hasPSRect, c.fault != PsSimulator::Fault::code1002);
    }
}
