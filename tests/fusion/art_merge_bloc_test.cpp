// The art fusion window's logic on the shared generation cycle, against the doubles of Photoshop,
// the web service, the task servers and the main window, on the virtual clock.
#include "art_merge_fixture.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/timer_service.h"
#include "engine/ai_utils.h"
#include "fusion/art_merge_bloc.h"
#include "fusion/art_style_manager.h"
#include "model/model_events.h"
#include "photoshop/ps_client.h"
#include "winkit/save_path_chooser.h"
#include "hostile_pictures.h"
#include "sim_document.h"
#include "sim_photoshop.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrlQuery>

#include <memory>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using ArtMergeBlocTest = ArtMergeFixture;

} // namespace

// One fusion on the web service: the ControlNet units carry the model's module, the strengths and
// the style's prompt; the result is the export's size, recorded once in the history, logged once.
TEST_F(ArtMergeBlocTest, aFusionSendsTheModelsModuleAndStrengthsAndRecordsTheResult)
{
    const struct {
        ArtFusionModel model;
        int detail;
        const char *module;
        int thresholdB;
    } cases[] = {
        {ArtFusionModel::Canny, 200, "canny", 55},
        {ArtFusionModel::SoftEdge, 200, "softedge_pidinet", 55},
        {ArtFusionModel::Depth, 1, "depth", 254},
    };
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    int fused = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        styles->fusionModel = c.model;
        styles->detail = c.detail;
        main.usageLog->sent.clear();
        ASSERT_TRUE(fuse()) << said();
        ASSERT_EQ(holder().genState, EnumAIState::PushImage) << said();
        ++fused;
        const Json body = sd.bodies("/sdapi/v1/txt2img").last();
        EXPECT_EQ(body["prompt"], "ink wash");
        // Whole pixels, at the engine's size for the export.
        const PSConfig exported = art->state().psConfig.value();
        const QSize exportSize(qRound(exported.size_ai.value(0)), qRound(exported.size_ai.value(1)));
        const QSize engineSize = AIUtils::adapterAISizeOther(QSizeF(exportSize))->toSize();
        EXPECT_TRUE(body["width"].is_number_integer()) << body["width"].dump();
        EXPECT_EQ(body["width"], engineSize.width());
        EXPECT_EQ(body["height"], engineSize.height());
        const Json &units = body["alwayson_scripts"]["controlnet"]["args"];
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0]["weight"], 0.8);
        EXPECT_EQ(units[1]["module"], c.module);
        EXPECT_EQ(units[1]["threshold_b"], c.thresholdB);

        const Params params = art->state().params;
        EXPECT_EQ(QImage(params.outputFolder + params.ai_file_name).size(), exportSize);
        // The request's canvas was written beside the export, and its geometry with it.
        EXPECT_EQ(QImage(params.outputFolder + params.extend_ori_file_name).size(), engineSize);
        ASSERT_EQ(styles->getHistoryList().size(), fused);
        EXPECT_EQ(styles->getHistoryList().first().pid, params.pid);
        EXPECT_TRUE(pumpUntil([&] { return !mainWindowUsage().filter("generate:success msg-art_fusion-pid-custom_style").isEmpty(); }))
            << said();
        EXPECT_EQ(mainWindowUsage().filter("generate:success").size(), 1) << said();
    }
    // The history file holds every result, newest first, each in its own folder.
    ArtStyleManager::Collaborators reader;
    reader.historyPath = [this] { return ArtStyleManager::filePathIn(usrPath); };
    ArtStyleManager fromFile(reader);
    ASSERT_EQ(fromFile.getHistoryList().size(), 3);
    EXPECT_NE(fromFile.getHistoryList()[0].params.outputFolder, fromFile.getHistoryList()[1].params.outputFolder);
}

// The cloud road: the task's descriptor carries whole-pixel sizes (the machine refuses 512.0).
TEST_F(ArtMergeBlocTest, theCloudTaskCarriesWholePixelSizes)
{
    backend->setQueue(0, 1);
    machine->setRunSeconds(1);
    ASSERT_NO_FATAL_FAILURE(makeWindow(AIEngineKind::server));
    ASSERT_TRUE(fuse()) << said();
    ASSERT_EQ(holder().genState, EnumAIState::PushImage) << said();
    const QList<RecordedRequest> submits = backend->requests("api/aiTask/submit");
    ASSERT_FALSE(submits.isEmpty());
    // The task's fields travel base64-encoded in the form's "data".
    const QUrlQuery form(QString::fromUtf8(submits.last().body));
    const QByteArray data = QByteArray::fromBase64(form.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded).toUtf8());
    const Json task = Json::parse(data.toStdString(), nullptr, false);
    ASSERT_TRUE(task.is_object()) << data.toStdString();
    EXPECT_TRUE(task["width"].is_number_integer()) << task["width"].dump();
    EXPECT_TRUE(task["height"].is_number_integer()) << task["height"].dump();
    const PSConfig exported = art->state().psConfig.value();
    const QSize engineSize = AIUtils::adapterAISizeOther(QSizeF(exported.size_ai.value(0), exported.size_ai.value(1)))->toSize();
    EXPECT_EQ(task["width"], engineSize.width());
    EXPECT_EQ(task["height"], engineSize.height());
    EXPECT_EQ(styles->getHistoryList().size(), 1);
}

// The usage log names a backend style by its picture's file name; a picture the user picked from
// disk is a custom style, whatever its path looks like (its name is the user's own).
TEST(ArtMergeNamesTest, theStyleNameOfTheUsageLogAndTheSuggestedFileName)
{
    const struct {
        const char *img;
        bool picked;
        const char *name;
    } styles[] = {
        {"https://cdn.example/mix_style/abc.png?v=3", false, "abc"},
        {"plain", false, "plain"},
        {"C:\\pictures\\my.png", true, "custom_style"},
        {"/Users/me/my.png", true, "custom_style"},
        {"/home/me/holiday.v2.png", true, "custom_style"},
    };
    for (const auto &c : styles) {
        PicItem style;
        style.img = QString::fromUtf8(c.img);
        style.picked = c.picked;
        EXPECT_EQ(ArtMergeBloc::styleLogName(style), QString::fromUtf8(c.name)) << c.img;
    }
    EXPECT_EQ(ArtMergeBloc::suggestedName(QStringLiteral("/data/out.1/ai.png"), 17), QStringLiteral("pixvane_17.png"));
    EXPECT_EQ(ArtMergeBloc::suggestedName(QStringLiteral("/data/out/ai"), 0), QStringLiteral("pixvane_0"));
}

// With no style (the style list did not load and the user picked none) generate asks for a style
// and reaches no engine; a picture picked then is fused.
TEST_F(ArtMergeBlocTest, withoutAStyleGenerateAsksForOneAndReachesNoEngine)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow(AIEngineKind::stable_diffusion, false));
    art->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ(dialogs->shown, QStringList{"toast:choose_style_first"});
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(sd.bodies("/sdapi/v1/txt2img").isEmpty());
    EXPECT_TRUE(mainWindowUsage().filter("generate").isEmpty()) << said();

    // As the style browser does for a picture from disk.
    styles->weight = 1.0;
    sendEvent(ChangeMoreStylePic{pickedStyle()});
    ASSERT_TRUE(pumpUntil([&] { return art->artState().styleItem->picked; }));
    ASSERT_TRUE(fuse()) << said();
    EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img").size(), 1);
}

// The picked style is read again at each fusion: a file that changed on disk since the pick and is
// no longer a picture the program reads whole fails the fusion with a word of its own, and is
// never sent to the engine.
TEST_F(ArtMergeBlocTest, aPickedStyleThatNoLongerReads_failsTheFusionWithAWord_andReachesNoEngine)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_TRUE(art->artState().styleItem->picked);
    const QByteArray picked = bytesOf(stylePicture);
    ASSERT_GT(picked.size(), 53);
    const struct {
        const char *change;
        std::optional<QByteArray> bytes;
    } changes[] = {
        {"cut short after its header", picked.left(53)},
        {"grown past 8192 px", HostilePictures::bluePng(QSize(8193, 16))},
        {"removed", std::nullopt},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        QFile::remove(stylePicture);
        if (change.bytes) {
            QFile file(stylePicture);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(*change.bytes), change.bytes->size());
        }
        dialogs->shown.clear();
        main.usageLog->sent.clear();
        art->onDoTaskAgain(false);
        ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty() && ended(); })) << said();
        EXPECT_EQ(dialogs->shown, QStringList{"centre:custom_style_changed"});
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(sd.bodies("/sdapi/v1/txt2img").isEmpty());
        EXPECT_TRUE(pumpUntil([&] {
            return !mainWindowUsage().filter("generate:fail msg-art_fusion-custom style unreadable").isEmpty();
        })) << said();
        EXPECT_TRUE(styles->getHistoryList().isEmpty());
    }
}

// The style list may arrive after the user picked a picture while it loaded: the pick stands, and
// the fusion sends it (its prompt), not the list's first style.
TEST_F(ArtMergeBlocTest, aStyleListArrivingAfterTheUsersPickLeavesThePick)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow(AIEngineKind::stable_diffusion, false));
    styles->weight = 1.0;
    sendEvent(ChangeMoreStylePic{pickedStyle()});
    ASSERT_TRUE(pumpUntil([&] { return art->artState().styleItem->picked; }));
    PicItem first;
    first.img = QStringLiteral("oil_01.png");
    first.resVersion = 2;
    first.extraData = Json{{"prompt", "oil painting"}, {"weight", 0.6}};
    sendEvent(SetInitPic{QStringLiteral("https://cdn.invalid/mix_style/oil_01.png?v=2"), first});
    TestSupport::drainEvents();
    EXPECT_EQ(*art->artState().styleItem, pickedStyle());

    ASSERT_TRUE(fuse()) << said();
    ASSERT_FALSE(sd.bodies("/sdapi/v1/txt2img").isEmpty()) << said();
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img").last()["prompt"], "ink wash");
    EXPECT_TRUE(pumpUntil([&] { return !mainWindowUsage().filter("generate:success msg-art_fusion-pid-custom_style").isEmpty(); }))
        << said();
}

// Each flag follows the pointer's enter and leave: two toggles bring it back to 0.
TEST_F(ArtMergeBlocTest, eachHoverAndCompareFlagTogglesBetweenZeroAndOne)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    const struct {
        const char *name;
        std::function<void()> send;
        int ArtMergeState::*flag;
    } flags[] = {
        {"style", [this] { art->add(ChangeOnMouseStateEvent{}); }, &ArtMergeState::styleHover},
        {"compare", [this] { art->add(ChangeCompareStateEvent{}); }, &ArtMergeState::compareState},
        {"result layer", [this] { art->add(ChangeMergeResultLayerOnMouseStateEvent{}); }, &ArtMergeState::resultLayerHover},
    };
    for (const auto &f : flags) {
        SCOPED_TRACE(f.name);
        f.send();
        ASSERT_TRUE(pumpUntil([&] { return art->artState().*f.flag == 1; }));
        f.send();
        ASSERT_TRUE(pumpUntil([&] { return art->artState().*f.flag == 0; }));
    }
}

// An insert places the result as a layer of the simulated document and minimises the window; a
// second insert while one runs only shows the toast; Photoshop's refusal is only logged.
TEST_F(ArtMergeBlocTest, anInsertAddsALayerAndMinimisesTheWindowOnce)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_TRUE(fuse()) << said();
    const size_t layersBefore = photoshop->snapshot().documents().front()->layers().size();
    const Params result = art->state().params;
    bool first = false;
    ErrorGuard::spawn("test insert", [&]() -> QCoro::Task<> {
        co_await art->onDoInsertPsEvents(result);
        first = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return art->inserting(); }));
    ErrorGuard::spawn("test insert", [&]() -> QCoro::Task<> { co_await art->onDoInsertPsEvents(result); });
    ASSERT_TRUE(pumpUntil([&] { return dialogs->shown.contains("centre:" + ArtMergeBloc::insertingText); }));
    ASSERT_TRUE(pumpUntil([&] { return first; }, 60000, 20)) << said();
    EXPECT_EQ(window->minimized, 1);
    EXPECT_FALSE(art->inserting());
    EXPECT_EQ(photoshop->snapshot().documents().front()->layers().size(), layersBefore + 1);
    ASSERT_TRUE(pumpUntil([&] { return ownUsage().contains("insert:success"); })) << said();
    EXPECT_EQ(ownUsage().filter("insert:").size(), 1);
}

// A save writes a byte-identical copy under the suggested name and only then says so; a cancel
// and a copy that cannot be written are each reported as a failure.
TEST_F(ArtMergeBlocTest, aSaveIsReportedAsDoneOnlyOnceTheCopyIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_TRUE(fuse()) << said();
    const ImageListItem item = *art->state().resItem;
    const QString source = item.params.outputFolder + item.params.ai_file_name;
    const QString target = usrPath + "/saved/" + "copy.png";
    ASSERT_TRUE(QDir().mkpath(usrPath + "/saved"));
    const struct {
        const char *name;
        std::optional<QString> answer;
        const char *toast;
        const char *usage;
        bool written;
    } cases[] = {
        {"saved", target, "toast:save_pic_succ", "save_pic:success", true},
        {"cancelled", std::nullopt, "toast:save_pic_cancel", "save_pic:fail", false},
        {"unwritable", usrPath + "/missing/folder/copy.png", "toast:save_pic_fail", "save_pic:fail", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        const qsizetype saveEvents = mainWindowUsage().filter("save_pic").size();
        QFile::remove(target);
        saves->answer = c.answer;
        art->add(DownloadFusionPicEvent{{}, item});
        ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); })) << said();
        EXPECT_EQ(dialogs->shown, QStringList{c.toast}) << said();
        ASSERT_TRUE(pumpUntil([&] { return mainWindowUsage().filter("save_pic").size() > saveEvents; }));
        EXPECT_EQ(mainWindowUsage().filter("save_pic").last(), c.usage);
        EXPECT_EQ(QFile::exists(target), c.written);
        if (c.written) {
            EXPECT_EQ(bytesOf(target), bytesOf(source));
        }
    }
    EXPECT_EQ(saves->offered.first(), QStringLiteral("pixvane_4242.png"));
}

// The close-dialog hot key: an open advanced dialog closes alone; while a generation runs the
// cancel question decides; otherwise the window closes.
TEST_F(ArtMergeBlocTest, theCloseHotKeyClosesTheAdvancedDialogFirstAndAsksWhileGenerating)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    styles->dialogOpen = true;
    sendEvent(CloseSubWindow{});
    ASSERT_TRUE(pumpUntil([&] { return topDialogsClosed == 1; }));
    EXPECT_FALSE(styles->dialogOpen);
    EXPECT_EQ(window->closed, 0);

    // "Think more" keeps the window and the generation.
    sd.setGenerationDelayMs(3000);
    dialogs->answer = false;
    art->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([&] { return holder().genState == EnumAIState::Generating; }));
    sendEvent(CloseSubWindow{});
    ASSERT_TRUE(pumpUntil([&] { return dialogs->asked == 1; }));
    // Answered: the service need not take the rest of its time.
    EXPECT_TRUE(pumpUntil([&] {
        server.answerDelayedNow();
        return ended();
    }, 60000, 50));
    EXPECT_EQ(window->closed, 0);
    EXPECT_EQ(holder().genState, EnumAIState::PushImage);

    // The main window confirms at most one close in any 500 ms.
    ASSERT_TRUE(pumpFor(500, 50));
    sendEvent(CloseSubWindow{});
    ASSERT_TRUE(pumpUntil([&] { return window->closed == 1; }));
    EXPECT_EQ(topDialogsClosed, 1);
}

// The cancel question is still open as the picture arrives. The web service's picture dismisses
// it, which keeps the window; a task server's picture leaves it to the user. The result stays
// whatever the answer; a confirm closes the window, and otherwise the next close hot key closes
// it without a second question, as nothing runs any more.
TEST_F(ArtMergeBlocTest, aPictureArrivingWhileTheCloseQuestionIsOpenLeavesTheWindowClosable)
{
    machine->setRunSeconds(1);
    const struct {
        const char *name;
        AIEngineKind kind;
        bool confirm;
    } cases[] = {
        {"web service, dismissed by its picture", AIEngineKind::stable_diffusion, false},
        {"task server, think more after its picture", AIEngineKind::server, false},
        {"task server, confirmed after its picture", AIEngineKind::server, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeWindow(c.kind));
        window->closed = 0;
        dialogs->asked = 0;
        dialogs->dismissed = 0;
        dialogs->answer = c.confirm;
        // Open until the user answers or the window dismisses it; the flag outlives a case that
        // fails while the question waits.
        auto answered = std::make_shared<bool>(false);
        dialogs->hold = [answered, questions = dialogs.get()]() -> QCoro::Task<> {
            while (!*answered && questions->dismissed == 0)
                co_await TimerService::instance().sleep(10);
        };
        // The main window confirms at most one close in any 500 ms: each press here comes later
        // than that after the one before, as a user's would.
        ASSERT_TRUE(pumpFor(500, 50));

        // The picture waits until the question is open.
        sd.setGenerationDelayMs(30000);
        holdQueue();
        art->onDoTaskAgain(false);
        ASSERT_TRUE(pumpUntil([&] {
            return c.kind == AIEngineKind::server ? queuedAndPolled() : holder().genState == EnumAIState::Generating;
        })) << said();
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        ASSERT_TRUE(pumpUntil([&] { return dialogs->asked == 1; }));
        releaseQueue();
        ASSERT_TRUE(pumpUntil([&] {
            server.answerDelayedNow();
            return ended();
        }, 60000, 50));
        ASSERT_EQ(holder().genState, EnumAIState::PushImage) << said();
        EXPECT_EQ(dialogs->dismissed, c.kind == AIEngineKind::stable_diffusion ? 1 : 0);
        const Params result = art->state().params;
        *answered = true;

        if (c.confirm) {
            ASSERT_TRUE(pumpUntil([&] { return window->closed == 1; }));
            EXPECT_TRUE(deletes(c.kind).isEmpty());
        } else {
            ASSERT_TRUE(pumpFor(500, 50));
            EXPECT_EQ(window->closed, 0);
            sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
            ASSERT_TRUE(pumpUntil([&] { return window->closed == 1; }));
            EXPECT_EQ(dialogs->asked, 1);
        }
        ASSERT_TRUE(art->state().resItem);
        EXPECT_EQ(art->state().resItem->pid, result.pid);
        EXPECT_EQ(styles->getHistoryList().first().pid, result.pid);
        EXPECT_TRUE(QFile::exists(result.outputFolder + result.ai_file_name));
        dialogs->hold = nullptr;
    }
}

// A window opened without an export refuses to generate and reaches no engine.
TEST_F(ArtMergeBlocTest, withoutLaunchArgumentsTheWindowRefusesToGenerate)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    page.reset();
    ArtStyleManager::Collaborators with;
    with.historyPath = [this] { return ArtStyleManager::filePathIn(usrPath); };
    styles = std::make_shared<ArtStyleManager>(std::move(with));
    ArtMergeBloc::Collaborators c;
    c.cycle = collaborators;
    c.styles = styles;
    auto initial = ArtMergeBloc::stateFrom(std::nullopt);
    EXPECT_TRUE(initial->img.isEmpty());
    EXPECT_FALSE(initial->psConfig);
    art = std::make_unique<ArtMergeBloc>(std::move(initial), std::move(c));
    const qsizetype before = sd.bodies("/sdapi/v1/txt2img").size();
    art->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ(dialogs->shown, QStringList{"toast:tip_error_ps_config"});
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img").size(), before);
}
