// The Stable Diffusion advanced settings window's logic and screen, against the web service double
// and a real engine configuration file.
#include "engine_window_fixture.h"

#include "core/i18n.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/text_controller.h"
#include "engine/ai_engine_manager.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "enginewin/sd_advance_page.h"
#include "enginewin/sd_advance_view.h"
#include "fleet/enum_window.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "support/language_switch.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "support/whole_texts.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/controls/valid_hit.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"
#include "winkit/advance_slider.h"
#include "winkit/advanced_model_switch.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using TestSupport::waitUntil;

namespace {

// The main window's answer to a close request.
class ClosingMainWindow : public IMainWindowLink {
public:
    // Notes the request before answering, so refused ones are counted too. An agreed close gives
    // back the window's id as text, a refused one an empty text.
    QCoro::Task<QString> closeSubWindowWindowId(int windowId) override
    {
        asked.push_back(windowId);
        co_return agree ? QString::number(windowId) : QString();
    }
    bool agree = true;
    std::vector<int> asked;
};

// Every test starts from a list whose current engine is "4711" and from that engine's settings
// file, both written in SetUp. A test may change the files, then calls open(), which builds the
// page as window 20 and waits for its settings. After that `state()` and `entry()` show what the
// page holds in memory, `stored()` what is on the disk, and `link` what was announced, so that the
// three can be told apart.
class SdAdvanceTest : public EngineWindowTest {
protected:
    void SetUp() override
    {
        // The hot keys another window's test registered in this process are not this window's.
        HotKeyTools::resetForTests();
        // The base comes first: the list and the settings file need its data folder and the
        // address its server listens on.
        EngineWindowTest::SetUp();
        writeList({trialEntry(false), sdEntry("4711", server.baseUrl(), true)});
        StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
        cfg.stableDiffusion.host = server.baseUrl();
        StableDiffusionAdvanceCfg &text = *cfg.advanced(AIOperateKey::text_to_pic);
        text.sampling = "Euler a";
        text.sampling_step = 25;
        // Left without a value on purpose: the opening test checks that the field then shows the
        // default, 7.
        text.text_strength.reset();
        text.random_seed = 1234;
        text.pic_diff = 0.5;
        writeFile(cfg.toJson());
    }
    void TearDown() override
    {
        // The page goes while the window and the services are still there, and settling lets work
        // it left behind run out before the base takes them away.
        page.reset();
        TestSupport::settle();
        HotKeyTools::resetForTests();
        EngineWindowTest::TearDown();
    }

    void writeFile(const Json &content)
    {
        ASSERT_TRUE(JsonFile::writeAtomic(engineFile("4711"), QByteArray::fromStdString(content.dump())));
    }
    // Reads the file again at each call, so an edit that lives only in the page does not show
    // here.
    Json stored() const { return JsonFile::read(engineFile("4711")).value; }

    // Opens the window for `args` and waits until its settings show.
    void open(Json args = Json{{"currentOperate", "text_to_pic"}}) { open(std::move(args), collaborators()); }
    void open(Json args, SdAdvanceBloc::Collaborators c)
    {
        build(std::move(args), std::move(c));
        // The state can be ready a turn before the widgets are redrawn, hence the settling after
        // the wait. Tests that use `entry()` or the inputs rely on both.
        ASSERT_TRUE(waitUntil([this] { return state().viewStat == ViewStat::INITED; }));
        TestSupport::settle();
    }
    // The page, started but not yet waited for.
    void build(Json args, SdAdvanceBloc::Collaborators c)
    {
        // The arguments name the operation to show. The controller's id, 20, is the one the events
        // in these tests must carry to reach this page.
        page = std::make_unique<SdAdvancePage>(controller, RouteSettings{"AI_SD_ADVANCE", std::move(args)}, std::move(c),
                                               window.get());
        page->resize(window->size());
        page->show();
    }
    SdAdvanceBloc::Collaborators collaborators() const
    {
        // The base's services come without a main window. This one is added so that a close
        // request has someone to ask.
        SdAdvanceBloc::Collaborators c = windowServices();
        c.mainWindow = mainWindow;
        return c;
    }

    const SdAdvanceState &state() const { return page->bloc().state(); }
    SdAdvanceView &view() const { return *page->view(); }
    // Dereferences the settings of the current operation, so it is for use after open(), not
    // straight after build().
    const StableDiffusionAdvanceCfg &entry() const { return *state().entry(); }
    // Counts announcements to the main window, window 0, since the start of the test. Tests with
    // several cases therefore compare with the count taken before the step.
    int advancedChanged() const
    {
        int count = 0;
        for (const auto &call : link->calls)
            count += call.windowId == 0 && call.method == "advanced_changed";
        return count;
    }
    // Types `text` into an input that was emptied without a message; an empty text is a deletion.
    void type(QLineEdit *input, const QString &text)
    {
        // QLineEdit::clear() does not emit textEdited, while key presses do. A deletion that the
        // page should hear is therefore made with Backspace on the selected text, and clear() only
        // prepares the field for the typed keys.
        input->setFocus();
        if (text.isEmpty()) {
            input->selectAll();
            QTest::keyClick(input, Qt::Key_Backspace);
        } else {
            input->clear();
            QTest::keyClicks(input, text);
        }
        TestSupport::settle();
    }
    // Picks an item of a drop-down as the user does: open it, tap the row.
    void pick(DropdownBtn *dropdown, const QString &item)
    {
        // The menu of the previous pick shrinks shut first.
        ASSERT_TRUE(waitUntil([dropdown] { return !dropdown->menu(); }));
        // The guard time of the last tap must have passed, or opening the menu could be taken for
        // a double tap.
        clock.advance(ValidHit::guardMs + 1);
        dropdown->openMenu();
        ASSERT_TRUE(dropdown->menu());
        const int row = dropdown->menu()->items().indexOf(item);
        // indexOf gives -1 for an item the menu lacks; stopping here keeps that from being chosen
        // as a row and names the missing item.
        ASSERT_GE(row, 0) << item.toStdString();
        dropdown->menu()->chooseRow(row);
        TestSupport::settle();
    }
    qsizetype optionPosts() const
    {
        qsizetype posts = 0;
        // Counts only the writes to this path, so a read of the options is not mistaken for a
        // model switch.
        for (const RecordedRequest &request : sd.requests(QStringLiteral("/sdapi/v1/options")))
            posts += request.method == "POST";
        return posts;
    }

    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>(20);
    std::shared_ptr<ClosingMainWindow> mainWindow = std::make_shared<ClosingMainWindow>();
    std::unique_ptr<SdAdvancePage> page;
};

TEST_F(SdAdvanceTest, opensWithTheOperationsSettingsAndTheModelTheServiceHasLoaded)
{
    open();
    EXPECT_EQ(state().curOperate, AIOperateKey::text_to_pic);
    EXPECT_EQ(view().input(AdvancedInputType::sampling_step)->text(), "25");
    EXPECT_EQ(view().input(AdvancedInputType::text_strength)->text(), "7") << "a missing strength shows its default";
    EXPECT_EQ(view().input(AdvancedInputType::pic_diff)->text(), "0.5");
    EXPECT_EQ(view().seedInput()->text(), "1234");
    // The slider's stops 0 to 150 are spread over the values 1 to 150, so 25 steps lie at (25 - 1)
    // / 149 * 150 = 24.16, which is stop 24.
    EXPECT_EQ(view().slider(AdvancedInputType::sampling_step)->value(), 24);
    EXPECT_EQ(view().samplerDropdown()->value(), "Euler a");
    // SetUp stores no model for this operation. The name comes from the service, and the page has
    // put it into the entry itself.
    EXPECT_EQ(entry().model, "v1-5-pruned-emaonly");
    EXPECT_EQ(view().modelDropdown()->value(), "v1-5-pruned-emaonly");
    view().modelDropdown()->openMenu();
    EXPECT_EQ(view().modelDropdown()->menu()->items(),
              (QStringList{"v1-5-pruned-emaonly", "anything-v5-PrtRE", "sdxl_juggernautXL_v9"}));
    EXPECT_EQ(advancedChanged(), 0) << "opening is no edit";
}

// Without an answer of the service, the model is the first one the file knows, or "NULL".
TEST_F(SdAdvanceTest, aServiceThatDoesNotAnswerLeavesTheFirstStoredModelOrNull)
{
    // Set before the page opens, because the service is asked for its models while the page
    // starts.
    sd.setFault({}, SdWebuiDouble::Fault::status500);
    const std::pair<Json, const char *> cases[] = {
        {Json::array({Json{{"title", "a.ckpt"}, {"model_name", "a"}, {"sha256", ""}}}), "a"},
        {Json::array(), "NULL"},
    };
    for (const auto &[models, model] : cases) {
        // Only the model list is replaced; the rest of the file stays as SetUp wrote it. The page
        // is dropped after each case, so that the next open() reads the changed file.
        Json file = stored();
        file["stable_diffusion"]["modelList"] = models;
        writeFile(file);
        open();
        EXPECT_EQ(entry().model, model) << models.dump();
        EXPECT_EQ(view().modelDropdown()->value(), model);
        page.reset();
    }
}

TEST_F(SdAdvanceTest, theThirdRowShowsWhatTheOperationUses)
{
    struct Case {
        Json args;
        AIOperateKey operation;
        bool seed;
        bool difference;
    };
    // The last two cases open without arguments and with an unknown operation. Both fall back to
    // repaint, which uses the seed as well as the difference.
    const Case cases[] = {
        {Json{{"currentOperate", "repaint"}}, AIOperateKey::repaint, true, true},
        {Json{{"currentOperate", "similarity_graph"}}, AIOperateKey::similarity_graph, true, true},
        {Json{{"currentOperate", "text_to_pic"}}, AIOperateKey::text_to_pic, true, false},
        {Json{{"currentOperate", "line_draft_coloring"}}, AIOperateKey::line_draft_coloring, true, false},
        {Json{{"currentOperate", "art_fusion"}}, AIOperateKey::art_fusion, false, false},
        {Json(), AIOperateKey::repaint, true, true},
        {Json{{"currentOperate", "no_such"}}, AIOperateKey::repaint, true, true},
    };
    // Holds the seed's place from the first case that shows it. There value_or compares the place
    // with itself; each later case with a seed is compared with the one before.
    std::optional<QPoint> seedPlace;
    for (const Case &c : cases) {
        open(c.args);
        const std::string label = c.args.dump();
        EXPECT_EQ(state().curOperate, c.operation) << label;
        // isVisibleTo asks whether the panel would show if the page did, so the answer depends on
        // the panel and not on the state of the test window.
        EXPECT_EQ(view().seedPanel()->isVisibleTo(page.get()), c.seed) << label;
        EXPECT_EQ(view().picDiffPanel()->isVisibleTo(page.get()), c.difference) << label;
        if (c.seed) {
            // A hidden neighbour keeps its space: the seed stays where it is.
            const QPoint place = view().seedPanel()->mapTo(page.get(), QPoint());
            EXPECT_EQ(place, seedPlace.value_or(place)) << label;
            seedPlace = place;
        }
        page.reset();
    }
}

TEST_F(SdAdvanceTest, theSlidersStoreTheirStopsAsTheFieldsTakeThem)
{
    open(Json{{"currentOperate", "repaint"}});
    struct Case {
        AdvancedInputType type;
        int stop;
        double stored;
        const char *shown;
    };
    // A stop stands for least + stop / stops * (greatest - least), with 150 stops for the steps
    // and 100 for the other two. Stop 1 of the steps gives 1 + 149 / 150 = 1.99, and stop 50 of
    // the strength 1 + 0.5 * 29 = 15.5; both are cut to whole numbers, 1 and 15. Stop 36 of the
    // difference gives 0.01 + 0.36 * 0.99 = 0.3664, which is rounded to two places, 0.37.
    const Case cases[] = {
        {AdvancedInputType::sampling_step, 1, 1, "1"},  // 1.99...
        {AdvancedInputType::sampling_step, 150, 150, "150"},
        {AdvancedInputType::text_strength, 50, 15, "15"},  // 15.5
        {AdvancedInputType::pic_diff, 36, 0.37, "0.37"},   // 0.3664
        {AdvancedInputType::pic_diff, 100, 1.0, "1.0"},
    };
    for (const Case &c : cases) {
        const int before = advancedChanged();
        view().slider(c.type)->setValue(c.stop);
        TestSupport::settle();
        EXPECT_EQ(AdvancedInputTypes::value(entry(), c.type), c.stored) << c.stop;
        EXPECT_EQ(view().input(c.type)->text(), c.shown) << c.stop;
        // Exactly one announcement for each move: writing the new value into the input must not
        // count as a second edit.
        EXPECT_EQ(advancedChanged(), before + 1) << c.stop;
    }
}

TEST_F(SdAdvanceTest, aTypedNumberIsStoredWithinItsRangeAndTheInputKeepsWhatWasTyped)
{
    open(Json{{"currentOperate", "repaint"}});
    struct Case {
        AdvancedInputType type;
        QString typed;
        double stored;
        QString toast;
    };
    // A number outside the range is stored as the nearest end: "200" steps become 150, and a
    // difference of "0" becomes 0.01. An emptied field stores the least value, 1. In these cases
    // the toast names the range, while numbers inside it, such as "42", bring none.
    const Case cases[] = {
        {AdvancedInputType::sampling_step, "200", 150, "请输入1~150范围的数"},
        {AdvancedInputType::sampling_step, "", 1, "请输入1~150范围的数"},
        {AdvancedInputType::sampling_step, "42", 42, ""},
        {AdvancedInputType::text_strength, "0", 1, "请输入1~30范围的数"},
        {AdvancedInputType::pic_diff, "0", 0.01, "请输入0.01~1.0范围的数"},
        {AdvancedInputType::pic_diff, ".999", 0.999, ""},
    };
    for (const Case &c : cases) {
        // Lets the toast of the previous case run out; otherwise a case that expects none would
        // still read the old one.
        clock.advance(UIX::toastDisplayMs + 1);
        TestSupport::settle();
        type(view().input(c.type), c.typed);
        const std::string label = c.typed.toStdString();
        EXPECT_EQ(AdvancedInputTypes::value(entry(), c.type), c.stored) << label;
        EXPECT_EQ(view().input(c.type)->text(), c.typed) << label;
        // The slider follows the stored number, not the typed one: after "200" it stands at the
        // stop of 150.
        EXPECT_EQ(view().slider(c.type)->value(), view().slider(c.type)->stopOf(c.stored)) << label;
        EXPECT_EQ(toastText(), c.toast) << label;
    }
    // The hint is not the current value: by now 42 steps are stored, and it still says 30.
    EXPECT_EQ(view().input(AdvancedInputType::sampling_step)->placeholderText(), "30");
}

TEST_F(SdAdvanceTest, typingTheDifferenceKeyByKeyWarnsAtZeroAndStoresTheNumberAtTheEnd)
{
    open(Json{{"currentOperate", "repaint"}});
    QLineEdit *input = view().input(AdvancedInputType::pic_diff);
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    std::vector<QString> toasts;
    // After "0" and after "0." the field reads as zero, below the least value 0.01, so both warn.
    // Only the third key makes it 0.5, which is in range and brings no toast.
    for (const char key : std::string("0.5")) {
        clock.advance(UIX::toastDisplayMs + 1);
        TestSupport::settle();
        QTest::keyClicks(input, QString(QLatin1Char(key)));
        TestSupport::settle();
        toasts.push_back(toastText());
    }
    EXPECT_EQ(toasts, (std::vector<QString>{"请输入0.01~1.0范围的数", "请输入0.01~1.0范围的数", ""}));
    EXPECT_EQ(entry().pic_diff, 0.5);

    // A lone point is no number: nothing changes and nothing is sent.
    type(input, ".");
    // type() empties the field without textEdited, so the 0.5 from before was still stored when
    // the point arrived.
    EXPECT_EQ(entry().pic_diff, 0.5);
    // The inputs take only their characters, and no more of them than the field holds.
    type(view().input(AdvancedInputType::sampling_step), "1234");
    EXPECT_EQ(view().input(AdvancedInputType::sampling_step)->text(), "123");
    type(view().input(AdvancedInputType::text_strength), "7a");
    EXPECT_EQ(view().input(AdvancedInputType::text_strength)->text(), "7");
}

TEST_F(SdAdvanceTest, theArrowsStepWithinTheRangeAndDoNothingAtItsEnds)
{
    open(Json{{"currentOperate", "repaint"}});
    struct Case {
        AdvancedInputType type;
        QString from;
        bool up;
        std::optional<double> stored;  // none: nothing happens
    };
    // A step is one unit of the field, 0.01 for the difference and 1 for the others. It is held to
    // the range: from .999 the arrow up gives 1.0 and not 1.009. A value already at the end it
    // would pass is left alone, without an announcement.
    const Case cases[] = {
        {AdvancedInputType::pic_diff, "0.35", true, 0.36},
        {AdvancedInputType::pic_diff, ".999", true, 1.0},
        {AdvancedInputType::pic_diff, "1", true, std::nullopt},
        {AdvancedInputType::pic_diff, "0.01", false, std::nullopt},
        {AdvancedInputType::sampling_step, "30", true, 31},
        {AdvancedInputType::sampling_step, "150", true, std::nullopt},
        {AdvancedInputType::text_strength, "1", false, std::nullopt},
        {AdvancedInputType::text_strength, "7", false, 6},
    };
    for (const Case &c : cases) {
        type(view().input(c.type), c.from);
        const double before = *AdvancedInputTypes::value(entry(), c.type);
        // Taken after the typing, so that whatever the typing announced is not counted as the
        // arrow's.
        const int calls = advancedChanged();
        tap(view().arrow(c.type, c.up));
        const std::string label = c.from.toStdString() + (c.up ? " up" : " down");
        EXPECT_EQ(AdvancedInputTypes::value(entry(), c.type), c.stored.value_or(before)) << label;
        EXPECT_EQ(advancedChanged(), calls + (c.stored ? 1 : 0)) << label;
        if (c.stored) {
            EXPECT_EQ(view().input(c.type)->text(), AdvancedInputTypes::text(c.type, *c.stored)) << label;
        }
    }
}

TEST_F(SdAdvanceTest, aSamplerPickIsStoredAndAnnouncedOnlyWhenItChangesSomething)
{
    open();
    // "Euler a" is the sampler SetUp stored, so this pick changes nothing and must stay silent.
    pick(view().samplerDropdown(), "Euler a");
    EXPECT_EQ(advancedChanged(), 0);
    pick(view().samplerDropdown(), "DPM2");
    EXPECT_EQ(entry().sampling, "DPM2");
    EXPECT_EQ(view().samplerDropdown()->value(), "DPM2");
    EXPECT_EQ(advancedChanged(), 1);
}

TEST_F(SdAdvanceTest, aModelPickSwitchesTheServicesModel_unlessTheMainWindowGenerates_andRollsBackWhenItFails)
{
    open();
    pick(view().modelDropdown(), "v1-5-pruned-emaonly");
    EXPECT_EQ(optionPosts(), 0) << "the model already set";

    pick(view().modelDropdown(), "anything-v5-PrtRE");
    // The page redraws on a later turn than the toast shows: on a slow machine a look at the first
    // alone finds the drop-down not yet redrawn.
    ASSERT_TRUE(waitUntil([&] {
        return toastText() == texts->text(LangKey::model_change_suc) && view().modelDropdown()->value() == "anything-v5-PrtRE";
    }));
    ASSERT_EQ(optionPosts(), 1);
    // The menu shows the bare model name, but the service is sent the file name with its
    // extension.
    EXPECT_EQ(sd.bodies(QStringLiteral("/sdapi/v1/options")).last()["sd_model_checkpoint"], "anything-v5-PrtRE.safetensors");
    EXPECT_TRUE(QString::fromStdString(sd.currentModel()).startsWith("anything-v5-PrtRE.safetensors"));
    EXPECT_EQ(entry().model, "anything-v5-PrtRE");
    EXPECT_EQ(advancedChanged(), 1);
    EXPECT_FALSE(loading->showing());

    link->generating = true;
    // The toast of the successful switch has to be gone, so that the next one read belongs to this
    // pick.
    clock.advance(UIX::toastDisplayMs + 1);
    pick(view().modelDropdown(), "sdxl_juggernautXL_v9");
    ASSERT_TRUE(waitUntil([&] { return toastText() == AdvancedModelSwitch::generatingText; }));
    EXPECT_EQ(optionPosts(), 1) << "nothing is posted while the main window generates";
    EXPECT_EQ(entry().model, "anything-v5-PrtRE");
    // The refused pick must not stay in the drop-down either, which goes on showing the model in
    // use.
    EXPECT_EQ(view().modelDropdown()->value(), "anything-v5-PrtRE");

    link->generating = false;
    // Now the main window is idle and the pick goes ahead, but the service keeps its settings, so
    // the switch itself fails. Entry and drop-down have to show the former model, and the loading
    // layer has to go in this case too.
    sd.setFreezeSettings(true);
    clock.advance(UIX::toastDisplayMs + 1);
    pick(view().modelDropdown(), "sdxl_juggernautXL_v9");
    ASSERT_TRUE(waitUntil([&] { return toastText() == texts->text(LangKey::model_change_fail); }));
    EXPECT_EQ(entry().model, "anything-v5-PrtRE");
    EXPECT_EQ(view().modelDropdown()->value(), "anything-v5-PrtRE");
    EXPECT_EQ(advancedChanged(), 1) << "a failed switch is not announced";
    EXPECT_FALSE(loading->showing());
}

TEST_F(SdAdvanceTest, theSeedKeepsWholeNumbersOnly_resetsToRandom_andIsAnnouncedOnEnter)
{
    open();
    type(view().seedInput(), "-");
    // A lone minus is no whole number yet, so the seed from the file stays.
    EXPECT_EQ(entry().random_seed, 1234);
    type(view().seedInput(), "42");
    EXPECT_EQ(entry().random_seed, 42);
    // Typed key by key this stores 4, then 42, and the last key leaves 42 as it is: the text is
    // kept in the input but no longer reads as a whole number.
    type(view().seedInput(), "42-");
    EXPECT_EQ(view().seedInput()->text(), "42-");
    EXPECT_EQ(entry().random_seed, 42);
    EXPECT_EQ(advancedChanged(), 0) << "typing is not announced";
    QTest::keyClick(view().seedInput(), Qt::Key_Return);
    TestSupport::settle();
    EXPECT_EQ(advancedChanged(), 1);

    tap(view().resetButton());
    EXPECT_EQ(view().seedInput()->text(), "-1");
    EXPECT_EQ(entry().random_seed, -1);
    // The reset stores -1 without an announcement, so the count stays at the one from Enter.
    EXPECT_EQ(advancedChanged(), 1);
}

TEST_F(SdAdvanceTest, theCloseIconWritesTheSettings_escClosesWithoutWriting)
{
    open();
    view().slider(AdvancedInputType::sampling_step)->setValue(150);
    TestSupport::settle();
    // Taken with the slider's edit already made in the page, so that the comparison after both Esc
    // presses shows that they wrote nothing.
    const std::string before = stored().dump();

    // Esc, a hot key the window registers as it starts, asks the main window; refused, the window
    // stays open.
    ASSERT_TRUE(waitUntil([] { return HotKeyTools::registered(); }));
    TestSupport::settle();
    mainWindow->agree = false;
    // The key goes in at the native window, as one from the keyboard does, and not into a chosen
    // input.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return mainWindow->asked.size() == 1; }));
    TestSupport::settle();
    EXPECT_EQ(controller->closed, 0);
    mainWindow->agree = true;
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return controller->closed == 1; }));
    // Both presses asked for window 20, the refused one included.
    EXPECT_EQ(mainWindow->asked, (std::vector<int>{20, 20}));
    EXPECT_EQ(stored().dump(), before) << "the hot key saves nothing";

    // The recording controller only counts closes, so the page is still there after Esc and its
    // close icon can be tried as well.
    tap(view().toolbar()->findChild<QWidget *>("closeIcon"));
    ASSERT_TRUE(waitUntil([&] { return controller->closed == 2; }));
    // What is written joins three sources: the steps from the edit, the model from the service and
    // the seed from the file.
    const Json written = stored();
    EXPECT_EQ(written["advanceds"]["text_to_pic"]["sampling_step"], 150);
    EXPECT_EQ(written["advanceds"]["text_to_pic"]["model"], "v1-5-pruned-emaonly");
    EXPECT_EQ(written["advanceds"]["text_to_pic"]["random_seed"], 1234);
}

TEST_F(SdAdvanceTest, advancedChangedForThisWindowStartsItAgainWithTheFile_forAnotherWindowItIsIgnored)
{
    open();
    view().slider(AdvancedInputType::sampling_step)->setValue(150);
    TestSupport::settle();
    const int tests = sdModelRequests();

    // Both events come with the same first number, 10. What decides is the "windowId" in the
    // arguments: 10 here, this window's own 20 below.
    sendEvent(OnMultiWindowEvent{10, "advanced_changed", Json{{"windowId", 10}}});
    TestSupport::settle();
    EXPECT_EQ(sdModelRequests(), tests);
    EXPECT_EQ(entry().sampling_step, 150);

    const auto engineBefore = state().aiEngine;
    sendEvent(OnMultiWindowEvent{10, "advanced_changed", Json{{"windowId", 20}}});
    // The view is still INITED from the first start, so that alone would end the wait too early. A
    // different engine object shows that the restart has really taken place.
    ASSERT_TRUE(waitUntil([&] { return state().aiEngine != engineBefore && state().viewStat == ViewStat::INITED; }));
    EXPECT_EQ(sdModelRequests(), tests + 1);
    EXPECT_EQ(entry().sampling_step, 25) << "the edit that was not saved is dropped";
    EXPECT_EQ(view().input(AdvancedInputType::sampling_step)->text(), "25");
}

TEST_F(SdAdvanceTest, theMainWindowsLanguageAndFocusCallsReachTheWindow)
{
    open();
    sendEvent(OnMultiWindowEvent{0, "sub_window_focus", Json{{"windowId", 20}}});
    ASSERT_TRUE(waitUntil([&] { return controller->focused == 1; }));

    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 20}, {"lang", "en_US"}}});
    ASSERT_TRUE(waitUntil([&] {
        // The toolbar and its title are looked up again at every try, because the language change
        // rebuilds widgets and a pointer kept from before could be left dangling.
        const QLabel *title = view().toolbar() ? view().toolbar()->findChild<QLabel *>("title") : nullptr;
        return title && title->text() == "Advanced settings";
    }));
    EXPECT_EQ(view().seedInput()->placeholderText(), "Enter a seed");
    EXPECT_EQ(view().input(AdvancedInputType::sampling_step)->text(), "25") << "the rebuilt inputs show the values";
}

// A language switch draws every text of the window again in the new language: the window then
// shows what a window opened in that language shows.
TEST_F(SdAdvanceTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    // Runs in two ways: with no language named it shows a window opened in the current one,
    // otherwise a window opened first and then switched. The texts painted in the two ways are
    // compared.
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        // Repaint is the operation to use here because it shows both the seed and the difference
        // panel, whose titles are among the texts looked for.
        open(Json{{"currentOperate", "repaint"}});
        if (!switchTo.isEmpty()) {
            LanguageSwitch::send(20, switchTo);
            TestSupport::settle();
        }
        // The texts are gathered while the page is still there; dropping it afterwards lets the
        // next call open a new one.
        QList<PaintedTexts> seen{PaintedTexts(window.get())};
        page.reset();
        TestSupport::settle();
        return seen;
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"settings",
          {LangKey::advanced, LangKey::model, LangKey::sampling_method, LangKey::sampling_steps, LangKey::text_strength,
           LangKey::random_seed, LangKey::pic_diff, LangKey::advance_introduction}}},
        shown);
}

// The number boxes at display scales 1, 1.0227 (1920 x 1080) and 1.5, in each language, in a
// window of its least size: every value of each box's range shows whole, and its hint, in a box of
// its design width.
TEST_F(SdAdvanceTest, everyNumberBoxShowsEveryValueOfItsRangeWhole)
{
    // Every value from `first` to `last` units, `perOne` units to 1, as the box shows it.
    const auto range = [](AdvancedInputType type, int first, int last, double perOne) {
        QStringList values;
        // Counts in whole units and divides each one, so no rounding error adds up along the way:
        // unit 37 at 100 to 1 is 0.37.
        for (int units = first; units <= last; ++units)
            values.append(AdvancedInputTypes::text(type, units / perOne));
        return values;
    };
    WholeTexts::acrossScalesAndLanguages(*texts, [&](double scale) {
        // Sized before open(), because the page takes over the window's size as it is built.
        window->resize((EnumWindow::AI_SD_ADVANCE.designSize() * scale).toSize());
        // A failed ASSERT inside open() leaves only open(). This wrapper ends the round as well,
        // before the inputs of a page that is not ready are used.
        ASSERT_NO_FATAL_FAILURE(open(Json{{"currentOperate", "repaint"}}));
        // The inputs belong to this round's page, so the table is made anew at each scale. The
        // seed has no short range to run through; it is tried with -1 and with two numbers of ten
        // characters, one of them with a minus.
        const struct {
            const char *box;
            QLineEdit *input;
            QStringList values;
        } boxes[] = {
            {"steps", view().input(AdvancedInputType::sampling_step), range(AdvancedInputType::sampling_step, 1, 150, 1)},
            {"text strength", view().input(AdvancedInputType::text_strength), range(AdvancedInputType::text_strength, 1, 30, 1)},
            {"difference", view().input(AdvancedInputType::pic_diff), range(AdvancedInputType::pic_diff, 1, 100, 100)},
            {"seed", view().seedInput(), {QStringLiteral("-1"), QStringLiteral("9999999999"), QStringLiteral("-999999999")}},
        };
        for (const auto &box : boxes) {
            SCOPED_TRACE(box.box);
            EXPECT_EQ(WholeTexts::cut(*box.input, box.values), "");
        }
        // The number boxes' design width holds their values: none grows.
        for (const AdvancedInputType type : {AdvancedInputType::sampling_step, AdvancedInputType::text_strength,
                                             AdvancedInputType::pic_diff})
            EXPECT_EQ(view().input(type)->parentWidget()->width(), DesignPixels::d(84)) << int(type);
        page.reset();
        TestSupport::settle();
    });
}

// Without a current engine the window makes the cloud trial engine the current one.
TEST_F(SdAdvanceTest, withoutACurrentEngineTheTrialEngineIsCreatedAndUsed)
{
    // Replaces the list SetUp wrote. build() is used instead of open(), because the test waits for
    // the new list file and not for the settings to show.
    writeList({});
    build(Json{{"currentOperate", "repaint"}}, collaborators());
    ASSERT_TRUE(waitUntil([this] {
        const Json list = storedList();
        // is_object() comes first: a try that finds the file missing or unreadable gets no object,
        // and its keys must not be looked up.
        return list.is_object() && list["list"].size() == 1 && list["list"][0]["id"] == "-9" && list["list"][0]["curUse"] == true;
    }));
}

// Moves and resizes of the window's own redraw it only where its edges can be dragged.
TEST_F(SdAdvanceTest, windowMovesRedrawOnlyWithDragResize)
{
    for (const bool dragResize : {false, true}) {
        SdAdvanceBloc::Collaborators c = collaborators();
        c.dragResizeEnabled = dragResize;
        open(Json(), std::move(c));
        int redraws = 0;
        // Connected after open(), so the state changes of the start are not counted. The lambda
        // refers to the local counter, and the page is dropped before that goes out of scope.
        QObject::connect(&page->bloc(), &BlocBase::stateChanged, [&redraws] { ++redraws; });
        view().onWindowMove();
        view().onWindowResized();
        TestSupport::settle();
        // With drag resizing each of the two calls brings one state change; without it neither
        // does.
        EXPECT_EQ(redraws, dragResize ? 2 : 0) << dragResize;
        page.reset();
    }
}

} // namespace
