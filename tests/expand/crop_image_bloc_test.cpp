// The crop and expand window's logic with the real generation cycle, the plug-in simulator, the
// web service double and the main window's event service, on the virtual clock.
#include "crop_window_fixture.h"

#include "core/json.h"
#include "core/text_controller.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_utils.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "expand/edit_data.h"
#include "expand/extend_image_manager.h"
#include "model/export_folder.h"
#include "support/test_support.h"
#include "ui/loading/loading_manager.h"
#include "winkit/advanced_model_switch.h"
#include "winkit/sd_advance_events.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <optional>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every file of a folder with its hash.
QMap<QString, QByteArray> contentOf(const QString &folder)
{
    QMap<QString, QByteArray> content;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        content.insert(name, hashOf(folder + name));
    return content;
}

// The base64 pictures of a web service request's ControlNet units.
int controlNetPictures(const Json &body)
{
    int count = 0;
    for (const Json &unit : body["alwayson_scripts"]["controlnet"]["args"]) {
        for (const char *key : {"input_image", "mask"})
            if (unit.contains(key) && unit[key].is_string() && !unit[key].get<std::string>().empty())
                ++count;
    }
    return count;
}

// The steps the engine's configuration file holds for an operation; null when it holds none.
Json storedSteps(const QString &cfgFile, const char *operation)
{
    QFile file(cfgFile);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    const Json cfg = Json::parse(file.readAll().toStdString(), nullptr, false);
    return cfg.is_object() && cfg.contains("advanceds") && cfg["advanceds"].contains(operation)
        ? cfg["advanceds"][operation].value("sampling_step", Json())
        : Json();
}

} // namespace

class CropImageBlocTest : public CropWindowFixture {
protected:
    // The window regains the focus and tests the engine with a new engine object, until that
    // object has read its configuration and the service's models.
    void regainFocus()
    {
        const std::shared_ptr<AbsAIEngine> opened = state().aiEngine;
        sendEvent(OnFocusEvent{true});
        ASSERT_TRUE(pumpUntil([&] {
            const std::shared_ptr<AbsAIEngine> now = state().aiEngine;
            if (!now || now == opened || state().connState != AIConnState::connected)
                return false;
            for (const StableDiffusionModel &model : now->getConfig()->stableDiffusion.modelList)
                if (model.model_name == QStringLiteral("anything-v5-PrtRE"))
                    return true;
            return false;
        }));
    }
};

// The editor's geometry comes with the launch, before the first layout: a redraw while the engine
// is still being tested lays out the exported picture, not an empty one.
TEST_F(CropImageBlocTest, theEditorHasThePicturesGeometryBeforeTheWindowStarts)
{
    startPhotoshop(selection);
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices());
    const auto [params, config] = exportSelection();
    RouteSettings route{QStringLiteral("CROP_IMG"), Json{{"params", params.toJson()}, {"psConfig", config.toJson()}}};
    CropImageBloc fresh(route, window, collaborators());
    EditData &data = *fresh.cropState().editData;
    EXPECT_EQ(data.psConfig.size, config.size);
    data.initSize(QSizeF(965.6, 665.6));
    EXPECT_TRUE(data.hasFrame());
}

// Generate with nothing to fill sends nothing: with the frame on the picture the hint asks for the
// blue frame to be dragged; with no frame at all (the editor could not lay the picture out) there
// is none to drag, and the notice says so.
TEST_F(CropImageBlocTest, generateWithNothingToFill_saysWhyAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    bloc->onDoTaskAgain(false);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(ports->hints, 0);
    EXPECT_EQ(dialogs->shown, QStringList{"toast:extend_no_frame"});

    state().editData->initSize(QSizeF(965.6, 665.6));
    bloc->onDoTaskAgain(false);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(ports->hints, 1);
    EXPECT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

TEST_F(CropImageBlocTest, aGeneration_sendsTheExpandSizeAndThreePictures_andPutsTheResultFirstInTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    store->prompt = QStringLiteral("sea,sky");
    store->negativePrompt = QStringLiteral("blur");
    widenFrame();
    ASSERT_TRUE(generate()) << dialogs->shown.join(" | ").toStdString();
    ASSERT_EQ(holder().genState, EnumAIState::PushImage) << dialogs->shown.join(" | ").toStdString();

    const QList<Json> bodies = sd.bodies("/sdapi/v1/txt2img");
    ASSERT_EQ(bodies.size(), 1);
    const PSConfig &config = *state().psConfig;
    ASSERT_EQ(config.size_expend.size(), 2);
    EXPECT_EQ(bodies[0]["width"], qRound(config.size_expend[0]));
    EXPECT_EQ(bodies[0]["height"], qRound(config.size_expend[1]));
    EXPECT_GT(config.size_expend[0], config.size_expend[1]);
    EXPECT_EQ(controlNetPictures(bodies[0]), 3);
    EXPECT_EQ(bodies[0]["prompt"], "sea,sky");
    EXPECT_EQ(bodies[0]["negative_prompt"], "blur");

    // The result is the history's first item, shown on the history tab.
    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json history = Json::parse(file.readAll().toStdString());
    ASSERT_EQ(history["list"].size(), 1u);
    EXPECT_EQ(history["list"][0]["pid"], state().params.pid.toStdString());
    EXPECT_EQ(history["list"][0]["psConfig"]["size_expend"], Json(config.size_expend));
    EXPECT_EQ(state().selectedTab, 1);
    ASSERT_TRUE(state().selectedItem);
    EXPECT_EQ(state().selectedItem->pid, state().params.pid);
    EXPECT_TRUE(QFile::exists(state().selectedItem->aiImg()));
    EXPECT_TRUE(pumpUntil([this] { return mainWindowUsage().contains("generate:success msg-expand_pic"); }))
        << mainWindowUsage().join("|").toStdString();
    // The prompts went to the main window's prompt history.
    ASSERT_EQ(main.promptHistory->added.size(), 1);
    EXPECT_EQ(main.promptHistory->added[0]["promptArr"].size(), 2u);
}

// A service without ControlNet refuses the expand itself, which the window tells as any failed
// generation; ControlNet's model list is never asked for.
TEST_F(CropImageBlocTest, onAServiceWithoutControlNet_theGenerationEndsWithTheAIFailureNotice)
{
    sd.setControlNet(SdControlNet::Version::missing);
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    widenFrame();
    ASSERT_TRUE(generate());
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_EQ(dialogs->shown, QStringList{"ai_fail"});
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 1);
    EXPECT_TRUE(sd.requests("/controlnet/model_list").isEmpty());
    EXPECT_TRUE(store->getHistoryList().isEmpty());
}

// A folder whose result the history keeps is never written again: not by the next generation,
// not after a failed connection test cancelled into Normal, not by a window opened on it again.
TEST_F(CropImageBlocTest, aGenerationAfterAStoredResult_worksInANewFolder_andLeavesTheStoredOneByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    widenFrame();
    ASSERT_TRUE(generate());
    ASSERT_EQ(holder().genState, EnumAIState::PushImage);
    const Params first = state().params;
    const QMap<QString, QByteArray> firstFiles = contentOf(first.outputFolder);
    ASSERT_TRUE(firstFiles.contains(first.ai_file_name));

    // The next one, right after.
    ASSERT_TRUE(generate());
    const Params second = state().params;
    EXPECT_NE(second.outputFolder, first.outputFolder);
    EXPECT_EQ(contentOf(first.outputFolder), firstFiles);

    // A failed connection test turns PushImage back into Normal.
    sd.setFault(QString(), SdWebuiDouble::Fault::status500);
    ErrorGuard::spawn("focus", [this]() { return bloc->checkConnectionOnFocus(); });
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState == AIConnState::disconnected; }));
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    sd.setFault(QString(), SdWebuiDouble::Fault::none);
    const QMap<QString, QByteArray> secondFiles = contentOf(second.outputFolder);
    ASSERT_TRUE(generate());
    EXPECT_NE(state().params.outputFolder, second.outputFolder);
    EXPECT_EQ(contentOf(second.outputFolder), secondFiles);

    // A window opened on the folder of a stored result.
    const ImageListItem stored = store->getHistoryList().last();
    holder().setGenState(EnumAIState::Normal);
    ASSERT_NO_FATAL_FAILURE(openWindow(stored.params, stored.psConfig));
    widenFrame();
    ASSERT_TRUE(generate());
    EXPECT_EQ(holder().genState, EnumAIState::PushImage);
    EXPECT_NE(state().params.outputFolder, stored.params.outputFolder);
    EXPECT_EQ(contentOf(first.outputFolder), firstFiles);
}

TEST_F(CropImageBlocTest, aChinesePromptAsksFirst_andACancelLeavesTheWindowIdle)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    store->prompt = QStringLiteral("一只猫");
    ports->chineseAnswer = false;
    store->chineseDialog = true;
    widenFrame();
    bloc->onDoTaskAgain(false);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(ports->chineseQuestions, 1);
    EXPECT_FALSE(store->chineseDialog);
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

// The result lands in Photoshop and the window makes way for it; a second insert while one runs
// only says so, and a failed insert releases the guard as well.
TEST_F(CropImageBlocTest, anInsertPlacesTheResultAndMinimises_aSecondOneWhileItRunsOnlyToasts)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    widenFrame();
    ASSERT_TRUE(generate());
    ASSERT_TRUE(state().selectedItem);

    bool done = false;
    ErrorGuard::spawn("insert", [this, &done]() -> QCoro::Task<> {
        co_await bloc->insertHistoryToPS();
        done = true;
    });
    ErrorGuard::spawn("second insert", [this]() { return bloc->insertHistoryToPS(); });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(dialogs->shown.contains("centre:" + CropImageBloc::insertingText));
    EXPECT_EQ(window->minimised, 1);
    ASSERT_TRUE(photoshop->waitIdle(5000));
    EXPECT_TRUE(ranCall(QStringLiteral("RunPushImage")));

    // A picture gone since: the command is refused, the window stays, the next insert runs.
    const ImageListItem kept = *state().selectedItem;
    QFile::remove(kept.aiImg());
    done = false;
    ErrorGuard::spawn("failed insert", [this, &done]() -> QCoro::Task<> {
        co_await bloc->insertHistoryToPS();
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(window->minimised, 1);
    dialogs->shown.clear();
    done = false;
    ErrorGuard::spawn("insert again", [this, &done]() -> QCoro::Task<> {
        co_await bloc->insertHistoryToPS();
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(dialogs->shown.contains("centre:" + CropImageBloc::insertingText));
}

// A history file edited to point elsewhere must not make the plug-in read or write there.
TEST_F(CropImageBlocTest, aStoredFolderOutsideTheExportRoot_neverReachesAScript)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ImageListItem outside = storedExpandResult(QStringLiteral("1700000000009"));
    const QString elsewhere = TestSupport::dataDir() + "/elsewhere/";
    QDir().mkpath(elsewhere);
    QFile::copy(outside.aiImg(), elsewhere + outside.params.ai_file_name);
    QFile::copy(outside.configPath(), elsewhere + outside.params.config_file_name);
    outside.params.outputFolder = elsewhere;
    bloc->selectItem(outside);
    pumpUntil([this] { return state().selectedItem.has_value(); });
    bool done = false;
    ErrorGuard::spawn("insert", [this, &done]() -> QCoro::Task<> {
        co_await bloc->insertHistoryToPS();
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(photoshop->waitIdle(5000));
    EXPECT_FALSE(ranCall(QStringLiteral("RunPushImage")));
    EXPECT_EQ(window->minimised, 0);
}

TEST_F(CropImageBlocTest, aSaveReportsSuccessOnlyOnceThePictureIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const ImageListItem item = storedExpandResult(QStringLiteral("1700000000005"));
    struct Case {
        const char *what;
        std::optional<QString> target;
        QString toast;
        QString usage;
        bool written;
    };
    const QString good = TestSupport::dataDir() + "/saved.png";
    const QString unwritable = TestSupport::dataDir() + "/no/such/folder/saved.png";
    const Case cases[] = {
        {"cancelled", std::nullopt, QStringLiteral("save_pic_cancel"), QStringLiteral("save_pic:fail"), false},
        {"unwritable", unwritable, QStringLiteral("save_pic_fail"), QStringLiteral("save_pic:fail"), false},
        {"written", good, QStringLiteral("save_pic_succ"), QStringLiteral("save_pic:success"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The toast before has gone.
        pumpUntil([this] { return shownToast().isEmpty(); }, 10000, 100);
        main.usageLog->sent.clear();
        ports->saveTarget = c.target;
        bloc->add(DownloadPicEvent{{}, item});
        ASSERT_TRUE(pumpUntil([this] { return !shownToast().isEmpty(); }));
        EXPECT_EQ(shownToast(), c.toast);
        ASSERT_TRUE(pumpUntil([&] { return !mainWindowUsage().isEmpty(); }));
        EXPECT_EQ(mainWindowUsage(), QStringList{c.usage});
        if (c.target) {
            EXPECT_EQ(hashOf(*c.target) == hashOf(item.aiImg()), c.written);
        }
    }
    ASSERT_FALSE(ports->suggestedNames.isEmpty());
    EXPECT_TRUE(ports->suggestedNames[0].startsWith("pixvane_"));
    EXPECT_TRUE(ports->suggestedNames[0].endsWith(".png"));
}

TEST_F(CropImageBlocTest, deletingTheOnlyItemGoesBackToTheSettings_deletingTheSelectedOneSelectsTheNewHead)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const ImageListItem older = storedExpandResult(QStringLiteral("1700000000001"));
    const ImageListItem newer = storedExpandResult(QStringLiteral("1700000000002"));
    store->insertHistory(older);
    store->insertHistory(newer);
    bloc->add(SelectTabEvent{{}, 1});
    bloc->selectItem(newer);
    pumpUntil([this] { return state().selectedTab == 1 && state().selectedItem; });

    ErrorGuard::spawn("delete", [this, newer]() { return bloc->deleteImg(newer); });
    ASSERT_TRUE(pumpUntil([&] { return state().selectedItem && state().selectedItem->pid == older.pid; }));
    EXPECT_EQ(state().selectedTab, 1);

    ErrorGuard::spawn("delete", [this, older]() { return bloc->deleteImg(older); });
    ASSERT_TRUE(pumpUntil([&] { return !state().selectedItem; }));
    EXPECT_EQ(state().selectedTab, 0);
    EXPECT_TRUE(store->isEmpty());
}

// The advanced dialog's number rows: out of range is corrected with the range toast, the stored
// value is what the box shows, and the main window hears of each change.
TEST_F(CropImageBlocTest, theAdvancedRowsStoreWholeNumbersWithinTheirRange)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const auto settings = [this] { return state().globalCfg->advanced(AIOperateKey::expand_pic); };
    ASSERT_TRUE(settings());
    struct Case {
        const char *what;
        std::function<void()> act;
        AdvancedInputType type;
        qint64 stored;
        QString toast;
    };
    const AdvancedInputType steps = AdvancedInputType::sampling_step;
    const AdvancedInputType strength = AdvancedInputType::text_strength;
    const Case cases[] = {
        {"200 steps", [&] { bloc->add(InputChangedEvent{steps, "200", 1, 150}); }, steps, 150, "请输入1~150范围的数"},
        {"0 steps", [&] { bloc->add(InputChangedEvent{steps, "007", 1, 150}); }, steps, 7, ""},
        {"cleared strength", [&] { bloc->add(InputChangedEvent{strength, " ", 1, 30}); }, strength, 1, "请输入1~30范围的数"},
        {"slider", [&] { bloc->add(SliderEvent{strength, 12.7}); }, strength, 12, ""},
        {"down at 2", [&] {
             settings()->sampling_step = 2;
             bloc->add(UpDownButtonEvent{steps, false, 1, 150});
         }, steps, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pumpUntil([this] { return shownToast().isEmpty(); }, 10000, 100);
        link->calls.clear();
        c.act();
        ASSERT_TRUE(pumpUntil([&] { return !link->calls.isEmpty(); }));
        EXPECT_EQ(link->calls, QStringList{"0:advanced_changed"});
        const auto value = c.type == steps ? settings()->sampling_step : settings()->text_strength;
        EXPECT_EQ(value, c.stored);
        const auto &box = c.type == steps ? state().samplingStepEditCtrl : state().textStrengthEditCtrl;
        EXPECT_EQ(box->text(), QString::number(c.stored));
        EXPECT_EQ(shownToast(), c.toast);
    }
    // Up at the top changes nothing and tells nobody.
    settings()->sampling_step = 150;
    link->calls.clear();
    bloc->add(UpDownButtonEvent{steps, true, 1, 150});
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(settings()->sampling_step, 150);
    EXPECT_TRUE(link->calls.isEmpty());

    // The seed: only whole numbers are stored; only Enter tells the main window.
    bloc->seedTextChanged(QStringLiteral("-5"));
    EXPECT_EQ(settings()->random_seed, -5);
    bloc->seedTextChanged(QStringLiteral("-"));
    EXPECT_EQ(settings()->random_seed, -5);
    bloc->resetSeed();
    EXPECT_EQ(settings()->random_seed, -1);
    EXPECT_EQ(state().randomSeedCtrl->text(), QStringLiteral("-1"));
    EXPECT_TRUE(link->calls.isEmpty());
    bloc->seedEditingFinished();
    EXPECT_EQ(link->calls, QStringList{"0:advanced_changed"});
}

TEST_F(CropImageBlocTest, aModelSwitchWhileTheMainWindowGenerates_isRefusedAndKeepsTheModel)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    StableDiffusionAdvanceCfg *settings = state().globalCfg->advanced(AIOperateKey::expand_pic);
    ASSERT_TRUE(settings);
    const std::optional<QString> before = settings->model;
    link->generating = true;
    bloc->add(ModelOptionEvent{QStringLiteral("another.safetensors")});
    ASSERT_TRUE(pumpUntil([this] { return !shownToast().isEmpty(); }));
    EXPECT_EQ(shownToast(), QString::fromUtf8(AdvancedModelSwitch::generatingText));
    EXPECT_EQ(settings->model, before);
    EXPECT_FALSE(loading->showing());
    for (const RecordedRequest &request : sd.requests("/sdapi/v1/options"))
        EXPECT_NE(request.method, "POST") << "no model was loaded";
}

// The close icon writes the edited settings; a close request while the dialog shows closes only
// the dialog and leaves the file as it was, while the window keeps the edited values.
TEST_F(CropImageBlocTest, theCloseIconSavesTheSettings_aCloseRequestOnlyClosesTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const std::optional<QString> cfgFile = state().aiEngine->cfgFile();
    ASSERT_TRUE(cfgFile);
    const auto fileSteps = [&] { return storedSteps(*cfgFile, "expand_pic"); };

    sendEvent(HotkeyAdvance{});
    ASSERT_TRUE(pumpUntil([this] { return ports->dialogsOpened == 1; }));
    sendEvent(HotkeyAdvance{});
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(ports->dialogsOpened, 1);
    EXPECT_TRUE(store->dialogOpen);
    const Json savedBefore = fileSteps();
    bloc->add(InputChangedEvent{AdvancedInputType::sampling_step, "42", 1, 150});
    pumpUntil([this] { return state().samplingStepEditCtrl->text() == "42"; });

    // The close hot key's request, which the main window confirms.
    sendEvent(CloseSubWindow{});
    ASSERT_TRUE(pumpUntil([this] { return ports->dialogsClosed == 1; }));
    EXPECT_FALSE(store->dialogOpen);
    EXPECT_EQ(window->closed, 0);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(fileSteps(), savedBefore);
    EXPECT_EQ(state().globalCfg->advanced(AIOperateKey::expand_pic)->sampling_step, 42);

    sendEvent(HotkeyAdvance{});
    ASSERT_TRUE(pumpUntil([this] { return ports->dialogsOpened == 2; }));
    bloc->closeAdvancedDialogBySaving();
    EXPECT_EQ(ports->dialogsClosed, 2);
    ASSERT_TRUE(pumpUntil([&] { return fileSteps() == Json(42); }));
    EXPECT_FALSE(store->dialogOpen);

    // With the dialog gone, the next close request is the window's. The main window confirms
    // one close per half second of its clock, which the pumping above need not have passed on a
    // busy machine.
    moveClock(500);
    sendEvent(CloseSubWindow{});
    ASSERT_TRUE(pumpUntil([this] { return window->closed == 1; }));
    EXPECT_EQ(ports->dialogsClosed, 2);
}

// A focus tests the engine with a new engine object, which reads the configuration afresh; the
// close icon then saves this window's entry without undoing what another window saved meanwhile.
TEST_F(CropImageBlocTest, aSaveAfterAFocus_keepsTheSettingsAnotherWindowSavedSinceTheWindowOpened)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const std::shared_ptr<AbsAIEngine> opened = state().aiEngine;
    const std::optional<QString> cfgFile = opened->cfgFile();
    ASSERT_TRUE(cfgFile);
    const auto fileEntry = [&](const char *operation) { return storedSteps(*cfgFile, operation); };

    // The advanced settings window saves the text-to-picture steps.
    const std::shared_ptr<AbsAIEngine> elsewhere = factory->obtainEngine(*state().curEngineCfg);
    ASSERT_TRUE(elsewhere);
    ASSERT_NE(TestSupport::runTask(elsewhere->loadConfig(true)), nullptr);
    AdvanceCfgMap edited = elsewhere->getConfig()->advanceds;
    edited["text_to_pic"].sampling_step = 77;
    ASSERT_TRUE(TestSupport::runTask(elsewhere->setAdvanced(std::move(edited))));
    ASSERT_EQ(fileEntry("text_to_pic"), Json(77));

    ASSERT_NO_FATAL_FAILURE(regainFocus());
    sendEvent(HotkeyAdvance{});
    ASSERT_TRUE(pumpUntil([this] { return ports->dialogsOpened == 1; }));
    bloc->add(InputChangedEvent{AdvancedInputType::sampling_step, "42", 1, 150});
    pumpUntil([this] { return state().samplingStepEditCtrl->text() == "42"; });
    bloc->closeAdvancedDialogBySaving();

    ASSERT_TRUE(pumpUntil([&] { return fileEntry("expand_pic") == Json(42); }));
    EXPECT_EQ(fileEntry("text_to_pic"), Json(77));
}

// After a focus the engine is a new object reading its own configuration: a model chosen then is
// the model the service loads, and the window shows it.
TEST_F(CropImageBlocTest, aModelChosenAfterAFocus_isTheOneTheServiceLoads)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(regainFocus());

    bloc->add(ModelOptionEvent{QStringLiteral("anything-v5-PrtRE")});
    QStringList loaded;
    const auto loadedModels = [&] {
        loaded.clear();
        for (const RecordedRequest &request : sd.requests("/sdapi/v1/options"))
            if (request.method == "POST")
                loaded.append(QString::fromStdString(
                    Json::parse(request.body.toStdString())["sd_model_checkpoint"].get<std::string>()));
        return !loaded.isEmpty();
    };
    ASSERT_TRUE(pumpUntil([&] { return loadedModels() && !loading->showing(); }));
    EXPECT_EQ(loaded, QStringList{QStringLiteral("anything-v5-PrtRE.safetensors")});
    EXPECT_EQ(state().globalCfg->advanced(AIOperateKey::expand_pic)->model, QStringLiteral("anything-v5-PrtRE"));
}

// The close icon and a model chosen while a focus still tests the engine (the service has not
// answered the new engine object's model list yet). The save reaches the file. The model cannot
// be switched before the list is in: the switch fails, and the window keeps showing the model
// the service has, so that the user can choose it again.
TEST_F(CropImageBlocTest, aSaveAndAModelChoice_whileTheFocusStillTestsTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const std::shared_ptr<AbsAIEngine> opened = state().aiEngine;
    const std::optional<QString> cfgFile = opened->cfgFile();
    ASSERT_TRUE(cfgFile);
    sd.setFault(QStringLiteral("/sdapi/v1/sd-models"), SdWebuiDouble::Fault::held);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([&] { return state().aiEngine != opened && server.heldAnswers() > 0; }));

    sendEvent(HotkeyAdvance{});
    ASSERT_TRUE(pumpUntil([this] { return ports->dialogsOpened == 1; }));
    bloc->add(InputChangedEvent{AdvancedInputType::sampling_step, "42", 1, 150});
    pumpUntil([this] { return state().samplingStepEditCtrl->text() == "42"; });
    bloc->closeAdvancedDialogBySaving();
    EXPECT_TRUE(pumpUntil([&] { return storedSteps(*cfgFile, "expand_pic") == Json(42); })) << "the save was dropped";

    const std::string loadedBefore = sd.currentModel();
    const QString shownBefore = state().globalCfg->advanced(AIOperateKey::expand_pic)->model.value_or(QString());
    // The switch shows the loading layer for as long as it talks to the service, which can be
    // shorter than one look: wait for its request to arrive, then for the layer to go.
    const auto optionReads = [&] {
        int reads = 0;
        for (const RecordedRequest &request : sd.requests("/sdapi/v1/options"))
            reads += request.method == "GET" ? 1 : 0;
        return reads;
    };
    const int readsBefore = optionReads();
    bloc->add(ModelOptionEvent{QStringLiteral("anything-v5-PrtRE")});
    ASSERT_TRUE(pumpUntil([&] { return optionReads() > readsBefore; }));
    ASSERT_TRUE(pumpUntil([&] { return !loading->showing(); }, 20000));
    EXPECT_EQ(state().globalCfg->advanced(AIOperateKey::expand_pic)->model, shownBefore);
    EXPECT_EQ(sd.currentModel(), loadedBefore);
}

// An expand result lands over the frame the user drew, whatever size the editor first showed the
// picture at: grown (a picture under a third of the editor), its own, or shrunk (past the largest
// output). The selection is four colours, so a result shifted, scaled or flipped shows at once.
struct PlacementCase {
    const char *name;
    QSize document;
    QRect selection;
};

class CropPlacementTest : public CropWindowFixture, public testing::WithParamInterface<PlacementCase> {
protected:
    static constexpr QRgb quadrants[4] = {0xFFD02020, 0xFF20B040, 0xFF2040D0, 0xFFE0C020};

    static QImage background(QSize size, QRect selection)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        QPainter painter(&picture);
        const int halfW = selection.width() / 2, halfH = selection.height() / 2;
        const QPoint at = selection.topLeft();
        painter.fillRect(QRect(at, QSize(halfW, halfH)), QColor(quadrants[0]));
        painter.fillRect(QRect(at + QPoint(halfW, 0), QSize(selection.width() - halfW, halfH)), QColor(quadrants[1]));
        painter.fillRect(QRect(at + QPoint(0, halfH), QSize(halfW, selection.height() - halfH)), QColor(quadrants[2]));
        painter.fillRect(QRect(at + QPoint(halfW, halfH), selection.size() - QSize(halfW, halfH)), QColor(quadrants[3]));
        return picture;
    }

    static bool near(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40
            && std::abs(qBlue(a) - qBlue(b)) <= 40;
    }

    // Where the first pixel of `colour` lies, scanning row by row.
    static std::optional<QPoint> firstOf(const QImage &picture, QRgb colour)
    {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == colour)
                    return QPoint(x, y);
        return std::nullopt;
    }
};

TEST_P(CropPlacementTest, anInsertLaysTheResultExactlyOverThePicturesOwnPlace)
{
    const PlacementCase &c = GetParam();
    SimScene::Document document;
    document.size = c.document;
    document.selection = c.selection;
    document.background = background(c.document, c.selection);
    ASSERT_NO_FATAL_FAILURE(makeWindowOn(document));
    // A wider frame, and the picture moved off its centre: the offset is measured at the editor's
    // scale as well.
    widenFrame();
    EditData &data = *state().editData;
    const QSizeF out = data.getOutImgSize();
    data.setTargetSize(out.width() * 1.3, out.height() * 1.3);
    data.onImgMove(data.imgRect, QPointF(30, -20));
    const QRectF frame = *data.cropRect;
    const QRectF picture = data.imgRect;
    ASSERT_TRUE(generate());
    ASSERT_TRUE(state().selectedItem);

    // The engine's picture is what it was given: the frame with the picture where the user put it,
    // on the canvas padded to the engine's size. The result is cut from it as every run's is.
    const ImageListItem item = *state().selectedItem;
    const QImage given(item.params.outputFolder + item.params.extend_file_name);
    ASSERT_FALSE(given.isNull());
    const PSConfig &config = item.psConfig;
    ASSERT_EQ(given.size(), QSize(qRound(config.size_expend[0]), qRound(config.size_expend[1])));
    ASSERT_TRUE(given.save(item.params.outputFolder + QStringLiteral("temp_") + item.params.ai_file_name, "PNG"));
    ASSERT_TRUE(AIUtils::cropFile(item.params, config));
    ASSERT_EQ(QImage(item.aiImg()).size(), QSize(qRound(config.size_ai[0]), qRound(config.size_ai[1])));
    bool done = false;
    ErrorGuard::spawn("insert", [this, &done]() -> QCoro::Task<> {
        co_await bloc->insertHistoryToPS();
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(photoshop->waitIdle(60000));
    const SimPhotoshop after = photoshop->snapshot();
    const SimDocument &grown = *after.active();
    ASSERT_GE(grown.layers().size(), 2u);
    const SimLayer &placed = grown.layers().front();
    EXPECT_EQ(placed.name, QStringLiteral("Pixvane ") + item.pid);
    const QImage result = placed.pixels.withBits(8).withMode(SimColorMode::rgb).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage under = grown.layers().back().pixels.withBits(8).withMode(SimColorMode::rgb).toImage().convertToFormat(QImage::Format_RGB32);

    // The canvas may have grown left or up: the selection is found where its first colour now starts.
    const std::optional<QPoint> corner = firstOf(under, quadrants[0]);
    ASSERT_TRUE(corner);
    const QRect selection(*corner, c.selection.size());
    EXPECT_TRUE(placed.pixels.contentBounds().contains(selection));
    EXPECT_GT(placed.pixels.contentBounds().width(), selection.width());

    // The layer covers the frame: the exported area stands to the picture in the editor as the
    // frame does, and the canvas moved the area with the selection. Each edge lies under a pixel
    // from the frame's; where one pixel of the engine covers more than one of the document, the
    // result's own edge may lie half of that from it (the frame's cut is whole engine pixels).
    const QPointF area = QPointF(config.bounds[0] - config.pos_ui[0], config.bounds[1] - config.pos_ui[1])
        + QPointF(*corner - c.selection.topLeft());
    const double perUnit = config.size[0] / picture.width();
    const QRectF wanted(area + (frame.topLeft() - picture.topLeft()) * perUnit, frame.size() * perUnit);
    const double enginePixel = config.extraData["scale"].get<double>() / config.zoom;
    const double allowed = std::max(1.0, 0.5 + enginePixel / 2);
    const QRect bounds = placed.pixels.contentBounds();
    SCOPED_TRACE(testing::Message() << "one engine pixel is " << enginePixel << " px of the document");
    EXPECT_LT(std::abs(bounds.left() - wanted.left()), allowed);
    EXPECT_LT(std::abs(bounds.top() - wanted.top()), allowed);
    EXPECT_LT(std::abs(bounds.right() + 1 - wanted.right()), allowed);
    EXPECT_LT(std::abs(bounds.bottom() + 1 - wanted.bottom()), allowed);
    struct Probe {
        double x, y;
        int quadrant;
    };
    const Probe probes[] = {{0.04, 0.04, 0}, {0.96, 0.04, 1}, {0.04, 0.96, 2}, {0.96, 0.96, 3},
                            {0.45, 0.45, 0}, {0.55, 0.45, 1}, {0.45, 0.55, 2}, {0.55, 0.55, 3}};
    for (const Probe &p : probes) {
        const QPoint at(selection.left() + qRound(p.x * selection.width()), selection.top() + qRound(p.y * selection.height()));
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y << " (" << at.x() << "," << at.y() << ")");
        ASSERT_TRUE(result.rect().contains(at));
        EXPECT_TRUE(near(result.pixel(at), quadrants[p.quadrant]))
            << QColor(result.pixel(at)).name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayScales, CropPlacementTest,
                         testing::Values(PlacementCase{"grownSmallPicture", {1024, 768}, {420, 300, 160, 120}},
                                         PlacementCase{"ownSize", {1024, 768}, {200, 150, 640, 480}},
                                         PlacementCase{"shrunkPast2048", {3100, 2400}, {100, 80, 2900, 2200}}),
                         [](const testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });
