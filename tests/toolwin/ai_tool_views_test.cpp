/*
 * Checks that the shared views of the AI tool windows follow the generation state. The fixture
 * joins a bloc without a working engine to a panel manager, recorded dialogs and a virtual clock.
 * A test writes a state into the manager, has the bloc emit, lets queued work run, and then
 * compares the views' texts, visibility and grabbed pixels. Taps go the other way, from a widget
 * through the bloc to the recorded dialogs, counters or window controller. Since time stands still
 * between steps, repeated taps need the clock moved past the hit guard first.
 */
#include "core/event_bus.h"
#include "core/i18n.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "platform/screen_adapter2.h"
#include "support/recording_window_controller.h"
#include "support/language_switch.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "toolwin/ai_loading_ui.h"
#include "toolwin/ai_tool_view_rules.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/arrow.h"
#include "toolwin/base_ai_bloc.h"
#include "toolwin/insert_btn.h"
#include "toolwin/render_image.h"
#include "toolwin/uix_ai_tool_dialogs.h"
#include "toolwin/win_widget_util.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "winkit/generate_button.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

// Notes each notice in `shown` with a prefix or word for its kind, so that one list comparison
// proves both what was shown and that nothing else was. The cancel question gets `answer` without
// suspending, no unless a test says otherwise.
struct RecordedDialogs : IAIToolDialogs {
    void toast(const QString &text) override { shown.append("toast:" + text); }
    void centerToast(const QString &text) override { shown.append("centre:" + text); }
    void showAIFailDialog() override { shown.append("ai_fail"); }
    void showNoControlNetDialog() override { shown.append("no_controlnet"); }
    void showUploadFailDialog() override { shown.append("upload_fail"); }
    QCoro::Task<bool> askCancelGeneration() override
    {
        ++asked;
        co_return answer;
    }
    // The question is answered in the moment it is asked, so there is no open one to close.
    void dismissCancelQuestion() override {}
    QStringList shown;
    int asked = 0;
    bool answer = false;
};

class ViewState : public StateBase<ViewState, BaseAIState> {};
// Carries no data: what changed lies in the panel manager, and the emission it causes is what
// makes the views read it again.
struct RefreshViews {};

// A tool page whose state the tests set by hand: no engine is asked anything.
class ViewsBloc : public BaseAIBloc {
public:
    explicit ViewsBloc(Collaborators c)
        : BaseAIBloc(std::make_unique<ViewState>(), std::move(c))
    {
        on<RefreshViews>([this](const RefreshViews &) { emitClone(); });
    }
    void refresh() override { add(RefreshViews{}); }
    // Engine and entry change together before the one emission, so no view is drawn with the
    // engine of one kind and the entry of another.
    void setEngine(std::shared_ptr<AbsAIEngine> engine, std::optional<AIEngineItemEntity> entry)
    {
        current().aiEngine = std::move(engine);
        current().curEngineCfg = std::move(entry);
        emitClone();
    }
    void setLongTimeTip(bool on)
    {
        current().longTimeTip = on;
        emitClone();
    }
    // Counts the calls of checkEnv(), not finished generations.
    int created = 0;

protected:
    // The count shows that a tap got as far as asking for a generation; the answer false goes with
    // it, as there is no environment behind this bloc.
    QCoro::Task<bool> checkEnv() override
    {
        ++created;
        co_return false;
    }
};

// The shared views of the AI tool windows, offscreen: what they draw for each generation state.
class AIToolViewsTest : public testing::Test {
protected:
    // The clock goes in first, so that what is built after it takes its time from there. ValidHit
    // is reset because its state belongs to the process while each case's clock starts again at
    // the same moment: a tap remembered from an earlier case could lie ahead of the new clock.
    void SetUp() override
    {
        clock.install();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        BaseAIBloc::Collaborators c;
        c.holder = holder;
        c.dialogs = dialogs;
        c.lang = [this](const QString &key) { return texts->textSpecial(key); };
        // Reloaded on the main window's language switch, as an art fusion window's are.
        c.texts = texts;
        // The same id that the language switch test sends its switch to.
        c.windowId = windowId;
        bloc = std::make_unique<ViewsBloc>(std::move(c));
    }
    // The views a test makes are locals of its body and have gone by now, so the bloc they refer
    // to can go too.
    void TearDown() override { bloc.reset(); }

    // The manager's fields are written directly, after setGenState(), so the progress and count
    // given here stand whatever that call does to them. A progress of -1 while Sorting is the
    // queue's case: the state text then names `waitCount`.
    void setState(EnumAIState state, double progress, int waitCount = 0)
    {
        holder->setGenState(state);
        holder->genProgress = progress;
        holder->waitCount = waitCount;
        bloc->refresh();
        drainEvents();
    }
    AIEngineItemEntity entry(AIEngineKind kind, const QString &name = {})
    {
        AIEngineItemEntity e = AIEngineItemEntity::newDefEntity(true, AIEngineKindExtension::name(kind), "1700000000000");
        if (!name.isEmpty())
            e.nickname = name;
        return e;
    }
    // Every kind but the server gets a StableDiffusionEngine; the entry handed over with it
    // carries the kind that was asked for.
    void useEngine(AIEngineKind kind, const QString &name = {})
    {
        const AIEngineItemEntity e = entry(kind, name);
        std::shared_ptr<AbsAIEngine> engine;
        if (kind == AIEngineKind::server)
            engine = std::make_shared<ServerEngine>(e, AIEngineContext{}, NetX(),
                                                    std::make_shared<EngineFileGate>(QStringList{}));
        else
            engine = std::make_shared<StableDiffusionEngine>(e, AIEngineContext{});
        bloc->setEngine(engine, e);
    }
    // An empty path gives the view no picture. Links are recorded in `opened` and reported as
    // opened, so no browser starts.
    std::unique_ptr<AILoadingUI> loadingView(const QString &path = {}, QSizeF picture = {682, 682})
    {
        AILoadingUI::Collaborators c;
        c.texts = texts;
        c.web = std::make_shared<WebLinkOpener>(nullptr, texts, [this](const QString &url) {
            opened.append(QUrl(url));
            return true;
        });
        auto view = std::make_unique<AILoadingUI>(*bloc, c, QSizeF(800, 800), path, picture);
        view->show();
        drainEvents();
        return view;
    }
    QString text(LangKey key) const { return texts->text(key); }

    static constexpr int windowId = 40;
    // The first of the object's own members here, so it is destroyed after the others, which may
    // still hold its timers.
    VirtualTimerService clock;
    std::shared_ptr<I18N> texts;
    std::shared_ptr<AIPanelManager> holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{},
                                                                              AIPanelManager::JsxSender{});
    std::shared_ptr<RecordedDialogs> dialogs = std::make_shared<RecordedDialogs>();
    std::unique_ptr<ViewsBloc> bloc;
    QList<QUrl> opened;
};

} // namespace

// The local engine's progress shows as a bar with its percentage; the cloud engine has none.
TEST_F(AIToolViewsTest, theProgressBarOfTheLocalEngineFillsToItsPercentage)
{
    useEngine(AIEngineKind::stable_diffusion);
    setState(EnumAIState::Generating, 0.375);
    auto view = loadingView();
    ProgressPill *bar = view->progressBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), "37.5%");
    EXPECT_EQ(view->stateText(), text(LangKey::art_generating));
    EXPECT_TRUE(view->cancelLink()->isVisible());
    const QImage drawn = bar->grab().toImage();
    // The row through the middle of the bar, looked at four pixels to either side of the edge,
    // away from its smoothing: a bar 400 wide has its edge at 150 and is read at 146 and 154.
    const int y = drawn.height() / 2;
    const int edge = qRound(drawn.width() * 0.375);
    // Filled up to three eighths (the percentage's text lies in the middle, right of it).
    EXPECT_GT(drawn.pixelColor(edge - 4, y).blue(), 200) << "filled";
    EXPECT_EQ(drawn.pixelColor(edge + 4, y), ProgressPill::track) << "track";
    // One bar height in from the right, clear of the bar's end.
    EXPECT_EQ(drawn.pixelColor(drawn.width() - drawn.height(), y), ProgressPill::track);

    // Only the engine changes, under the same open view and state, so the bar's going is the
    // engine's doing alone.
    useEngine(AIEngineKind::server);
    drainEvents();
    EXPECT_FALSE(view->progressBar()->isVisible());
    EXPECT_EQ(view->stateText(), text(LangKey::art_generating));
}

// The state text in the queue and while uploading; the cancel link only while something can be
// cancelled; the slow banner only once the generation takes long.
TEST_F(AIToolViewsTest, theStateTextFollowsTheQueueAndTheUpload)
{
    useEngine(AIEngineKind::server);
    auto view = loadingView();
    // The first two rows differ only in progress: with -1 the text names the 3 waiting, with 0 it
    // is the general one although the count is still 3. The third shows that a private server is
    // called by its nickname. Uploading is the one row without a cancel link.
    const struct {
        EnumAIState state;
        double progress;
        int waitCount;
        AIEngineKind kind;
        QString name;
        QString expected;
        bool cancel;
    } cases[] = {
        {EnumAIState::Sorting, -1, 3, AIEngineKind::server, {}, text(LangKey::sorting_p).replace("%s", "3"), true},
        {EnumAIState::Sorting, 0, 3, AIEngineKind::server, {}, text(LangKey::ai_sorting), true},
        {EnumAIState::Sorting, 0, 0, AIEngineKind::private_server, QStringLiteral("Studio GPU"),
         QStringLiteral("Studio GPU排队中..."), true},
        {EnumAIState::Uploading, 0, 0, AIEngineKind::server, {}, text(LangKey::ai_processing), false},
        {EnumAIState::Generating, 0.4, 0, AIEngineKind::server, {}, text(LangKey::art_generating), true},
    };
    // One view goes through all the rows, so a text or link left over from the row before would
    // show.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        if (c.kind == AIEngineKind::private_server)
            bloc->setEngine(std::make_shared<StableDiffusionEngine>(entry(c.kind, c.name), AIEngineContext{}), entry(c.kind, c.name));
        else
            useEngine(c.kind);
        setState(c.state, c.progress, c.waitCount);
        EXPECT_EQ(view->stateText(), c.expected);
        EXPECT_EQ(view->cancelLink()->isVisible(), c.cancel);
        EXPECT_FALSE(view->progressBar()->isVisible());
        EXPECT_FALSE(view->banner()->isVisible());
    }
    // The last row's state, a generation on the server, still stands; only the tip is switched on.
    bloc->setLongTimeTip(true);
    drainEvents();
    ASSERT_TRUE(view->banner()->isVisible());
    // Found by object name, as the link is a child of the banner; the click ends in the recorded
    // list of addresses.
    QWidget *link = view->banner()->findChild<QWidget *>(QStringLiteral("fasterLink"));
    ASSERT_TRUE(link);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].fragment(), "faster-generation");
}

// A language switch during a long generation draws the generation view's texts again: the state,
// the cancel link and the banner's link, as a view opened in the language shows them.
TEST_F(AIToolViewsTest, aLanguageSwitchDrawsTheGenerationViewsTextsInTheNewLanguage)
{
    useEngine(AIEngineKind::server);
    setState(EnumAIState::Generating, 0.4);
    bloc->setLongTimeTip(true);
    // Makes a view and answers the texts it paints. With a language given, the view opens in the
    // present one and is switched while it is open; with none it is read as it opened. The texts
    // are taken before the view goes at the end of the call.
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        auto view = loadingView();
        if (!switchTo.isEmpty()) {
            LanguageSwitch::send(windowId, switchTo);
            drainEvents();
        }
        return QList<PaintedTexts>{PaintedTexts(view.get())};
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts, {{"generation view", {LangKey::art_generating, LangKey::cancel, LangKey::click_to_know}}}, shown);
}

// Without a picture the box shows a grey placeholder of 512 x 682 in its middle.
TEST_F(AIToolViewsTest, withoutAPictureTheViewShowsTheGreyPlaceholder)
{
    setState(EnumAIState::Generating, 0.2);
    auto view = loadingView();
    // The view was given a picture size of 682 x 682 but no path, so the size expected here is the
    // placeholder's own.
    const QRect placeholder = view->pictureRect();
    EXPECT_EQ(placeholder.size(), QSize(qRound(sd(512)), qRound(sd(682))));
    EXPECT_EQ(placeholder.center(), view->rect().center());
    const QImage drawn = view->grab().toImage();
    const QColor grey = QColor::fromRgba(AILoadingUI::placeholderColour);
    const QColor box = QColor::fromRgba(AILoadingUI::boxColour);
    // Two pixels inside the corners must be grey and three outside must be the box, which pins the
    // painted area to the rectangle within a few pixels without reading its very edge.
    EXPECT_EQ(drawn.pixelColor(placeholder.left() + 2, placeholder.top() + 2), grey);
    EXPECT_EQ(drawn.pixelColor(placeholder.right() - 2, placeholder.bottom() - 2), grey);
    EXPECT_EQ(drawn.pixelColor(placeholder.left() - 3, placeholder.top() + 2), box);
    EXPECT_EQ(drawn.pixelColor(placeholder.left() + 2, placeholder.top() - 3), box);
}

// The picture shows blurred under the veil; it is blurred once per picture and size, not on every
// redraw of the generation's progress, nor for the next view of the same picture.
TEST_F(AIToolViewsTest, thePictureIsBlurredOncePerPictureAndSize)
{
    const QString path = TestSupport::dataDir() + "/style.png";
    // Black on the left and white on the right give a single hard edge at column 50, where a blur
    // is easy to tell.
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 100; ++y)
            picture.setPixelColor(x, y, Qt::black);
    ASSERT_TRUE(picture.save(path));
    useEngine(AIEngineKind::stable_diffusion);
    setState(EnumAIState::Generating, 0.1);
    // The counter is shared by all views of the process, so only its growth says anything here.
    const int before = AILoadingUI::blursMade();
    auto view = loadingView(path, {400, 400});
    // Waits in real time, turning the loop: the virtual clock does not move while a picture is
    // loaded and blurred.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->blurredPicture().isNull(); }, 10000));
    EXPECT_EQ(AILoadingUI::blursMade(), before + 1);
    // The hard edge in the middle is soft now: grey values between black and white across it.
    const QImage &blurred = view->blurredPicture();
    const int middle = blurred.width() / 2;
    const int y = blurred.height() / 2;
    // An unblurred picture would have 0 or 255 here; the two bounds rule out both.
    EXPECT_GT(qGray(blurred.pixel(middle, y)), 20);
    EXPECT_LT(qGray(blurred.pixel(middle, y)), 235);
    // The progress goes from 0.1 to 0.5, and each step makes the open view read the state again.
    for (int tick = 1; tick <= 5; ++tick)
        setState(EnumAIState::Generating, 0.1 * tick);
    // Its picture is there without a wait, and the count has not moved, so it was taken over from
    // the first view.
    auto again = loadingView(path, {400, 400});
    EXPECT_FALSE(again->blurredPicture().isNull());
    EXPECT_EQ(AILoadingUI::blursMade(), before + 1);
}

// A picture view of a box with no width draws nothing, and does not divide by its size.
TEST_F(AIToolViewsTest, aPictureOfABoxWithoutWidthDrawsNothing)
{
    const QString path = TestSupport::dataDir() + "/red.png";
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    QWidget parent;
    parent.resize(100, 300);
    // Owned by `parent`, as the sized one below is. The box is 0 wide and 300 high.
    auto *image = new RenderImage(path, {0, 300}, std::nullopt, nullptr, &parent);
    parent.show();
    // Waits for the loading to end in any way, so that a failed load shows in the next check as a
    // wrong state and not as a time-out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return image->picture()->state() != PictureView::State::loading; }, 10000));
    EXPECT_EQ(image->picture()->state(), PictureView::State::loaded);
    EXPECT_EQ(image->width(), 0);
    const QImage drawn = parent.grab().toImage();
    // The picture is red all over, so a look at every tenth pixel finds any painted patch of 10 x
    // 10 or more.
    for (int y = 0; y < drawn.height(); y += 10)
        for (int x = 0; x < drawn.width(); x += 10)
            ASSERT_NE(drawn.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;

    // A sized box shows the picture; the empty path shows nothing at all.
    auto *sized = new RenderImage(path, {80, 60}, std::nullopt, nullptr, &parent);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    sized->show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sized->picture()->state() == PictureView::State::loaded; }, 10000));
    EXPECT_EQ(sized->grab().toImage().pixelColor(sized->width() / 2, sized->height() / 2), QColor(Qt::red));
    EXPECT_EQ(RenderImage(QString(), {80, 60}, std::nullopt, nullptr).picture(), nullptr);
}

// The generate button by state: its look, its text, and what a tap does.
TEST_F(AIToolViewsTest, theGenerateButtonFollowsTheStateAndItsTapDoesWhatTheStateAllows)
{
    // Comes without a parent, so the pointer below owns it and deletes it before the bloc goes.
    auto *button = generateAIButton(*bloc, texts);
    std::unique_ptr<QWidget> owner(button);
    button->resize(300, 44);
    const struct {
        EnumAIState state;
        ButtonRules::ButtonLook look;
        LangKey text;
    } cases[] = {
        {EnumAIState::Normal, ButtonRules::ButtonLook::active, LangKey::generate},
        {EnumAIState::PushImage, ButtonRules::ButtonLook::active, LangKey::generate},
        {EnumAIState::GetImage, ButtonRules::ButtonLook::inactive, LangKey::state_ai_get_image},
        {EnumAIState::Uploading, ButtonRules::ButtonLook::inactive, LangKey::ai_processing},
        {EnumAIState::Generating, ButtonRules::ButtonLook::progress, LangKey::generating},
        {EnumAIState::Sorting, ButtonRules::ButtonLook::progress, LangKey::sorting},
    };
    for (const auto &c : cases) {
        // Sorting gets -1, the progress of a queue; the other states get a half, which the looks
        // without progress must not show in their text.
        setState(c.state, c.state == EnumAIState::Sorting ? -1 : 0.5);
        EXPECT_EQ(button->look(), c.look) << int(c.state);
        EXPECT_EQ(button->text(), text(c.text)) << int(c.state);
    }
    // A click too soon after the last one is ignored, and on the virtual clock no time passes
    // between two clicks, so each tap first moves one millisecond beyond the guard.
    const auto tap = [&] {
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    };
    // While uploading, a tap only explains itself: one toast and no other notice.
    setState(EnumAIState::Uploading, 0);
    tap();
    EXPECT_EQ(dialogs->shown, QStringList{"toast:" + text(LangKey::obtain_ps_area_tip)});
    // The question is answered no by default, so this tap cancels nothing.
    setState(EnumAIState::Generating, 0.5);
    tap();
    EXPECT_EQ(dialogs->asked, 1);
    setState(EnumAIState::Sorting, -1);
    EXPECT_EQ(button->progress(), -1) << "queued: nothing filled";
    // The count covers all three taps, so 1 also proves that the taps while uploading and
    // generating asked for no generation.
    setState(EnumAIState::PushImage, 0);
    tap();
    EXPECT_EQ(bloc->created, 1);
}

// The title bar of a generating window asks before it closes; confirmed, the generation ends
// and the window closes.
TEST_F(AIToolViewsTest, theTitleBarAsksBeforeClosingOverARunningGeneration)
{
    auto controller = std::make_shared<RecordingWindowController>(40);
    std::unique_ptr<QWidget> bar(aiWindowToolbar(*bloc, texts, controller, QStringLiteral("艺术融合")));
    bar->resize(600, 30);
    bar->show();
    QWidget *close = bar->findChild<QWidget *>(QStringLiteral("closeIcon"));
    ASSERT_TRUE(close);
    // More turns than the usual five, since a close passes through the question and its answer
    // before it reaches the controller.
    const auto tapClose = [&] {
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(close, Qt::LeftButton);
        drainEvents(20);
    };
    // Answered no each time, the window must stay open in all three busy states. `closed` is a
    // running count, so 0 holds for the rounds before as well.
    for (const EnumAIState state : {EnumAIState::Uploading, EnumAIState::Generating, EnumAIState::Sorting}) {
        setState(state, 0);
        dialogs->answer = false;
        const int asked = dialogs->asked;
        tapClose();
        EXPECT_EQ(dialogs->asked, asked + 1) << int(state);
        EXPECT_EQ(controller->closed, 0) << int(state);
    }
    // Sorting, the last state of the loop, still stands because the refusal changed nothing; now
    // the same tap is confirmed.
    dialogs->answer = true;
    tapClose();
    EXPECT_EQ(controller->closed, 1);
    EXPECT_EQ(holder->genState, EnumAIState::Normal);

    // With no generation running the window closes unasked. The controller only records, so the
    // bar is still there for another tap and the count goes from 1 to 2.
    setState(EnumAIState::PushImage, 0);
    const int asked = dialogs->asked;
    tapClose();
    EXPECT_EQ(controller->closed, 2);
    EXPECT_EQ(dialogs->asked, asked);
}

// The window's cancel question is the one dialog a finished generation closes: a dialog opened
// over it (an advanced dialog) stays.
TEST_F(AIToolViewsTest, dismissingTheCancelQuestionClosesNoOtherDialog)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto uix = std::make_shared<UIX>([&window] { return &window; }, texts);
    auto tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
    UixAIToolDialogs toolDialogs(uix, tips);
    // Empty until the question is answered, which tells an answer of no from none at all.
    std::optional<bool> answer;
    // A coroutine lambda's captures live in the lambda object and not in the coroutine, so it is
    // kept in a named variable that outlives the wait.
    const auto ask = [&]() -> QCoro::Task<> { answer = co_await toolDialogs.askCancelGeneration(); };
    auto asking = ask();
    // The coroutine runs up to its first wait within the call, so the question is already open
    // here without turning the loop.
    ASSERT_EQ(uix->openDialogs().size(), 1);
    DialogOverlay *question = uix->openDialogs().first();
    DialogOverlay *advanced = uix->showDialog(new QLabel(QStringLiteral("advanced")));
    // A second question while the first is open answers no at once.
    EXPECT_FALSE(TestSupport::runTask(toolDialogs.askCancelGeneration()));

    // The dismissed question must also be answered, or its asker would wait on; it is answered no,
    // so closing it never counts as a wish to cancel.
    toolDialogs.dismissCancelQuestion();
    drainEvents();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(question->isClosed());
    EXPECT_FALSE(advanced->isClosed());
    EXPECT_EQ(uix->openDialogs(), QList<DialogOverlay *>{advanced});
    // Nothing of its own open: nothing to close.
    toolDialogs.dismissCancelQuestion();
    // The question has gone by now, so a second dismissal must not fall on the dialog that is
    // left.
    drainEvents();
    EXPECT_FALSE(advanced->isClosed());
}

// The small controls: tabs, the insert button and the arrows.
TEST_F(AIToolViewsTest, tabsInsertButtonAndArrowsDrawTheirStateAndCallBack)
{
    QList<int> tapped;
    std::unique_ptr<AIWinTapBar> tabs(getAIWinTapBar(0, {LangKey::choose_merge_style, LangKey::fusion_record},
                                                     [&tapped](int i) { tapped.append(i); }, texts));
    tabs->resize(600, tabs->height());
    EXPECT_EQ(tabs->height(), qRound(sd(41)));
    EXPECT_EQ(tabs->titles(), (QStringList{text(LangKey::choose_merge_style), text(LangKey::fusion_record)}));
    QImage drawn = tabs->grab().toImage();
    const QRect first = tabs->tabRect(0).toRect();
    const QRect second = tabs->tabRect(1).toRect();
    // The lowest pixel row, where a tab has its bottom line or opens into the content; half of it
    // gives a row through the middle, used for the side lines and fills.
    const int bottom = drawn.height() - 1;
    EXPECT_EQ(drawn.pixelColor(first.left(), bottom / 2), AIWinTapBar::contentFill) << "no left line on the first tab";
    EXPECT_EQ(drawn.pixelColor(first.center().x(), bottom), AIWinTapBar::contentFill) << "opens into the content";
    EXPECT_EQ(drawn.pixelColor(second.center().x(), bottom), AIWinTapBar::line) << "the others have a bottom line";
    EXPECT_EQ(drawn.pixelColor(580, bottom), AIWinTapBar::line) << "so has the filler";
    EXPECT_EQ(drawn.pixelColor(580, bottom / 2), AIWinTapBar::tabFill);
    // The click reports the index, and the test then selects the tab itself. The callback's list
    // holds a single 1 afterwards, so setSelected() does not call back.
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, second.center());
    tabs->setSelected(1);
    drawn = tabs->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(second.left(), bottom / 2), AIWinTapBar::line) << "the selected second tab's left line";
    EXPECT_EQ(tapped, QList<int>{1});

    int inserts = 0;
    InsertBtn insert(texts, false, [&inserts] { ++inserts; });
    insert.show();
    EXPECT_EQ(insert.shown()->text(), text(LangKey::insert_ps));
    EXPECT_EQ(insert.shown()->faceRect().size().toSize(), QSize(qRound(sd(196)), qRound(sd(51))));
    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(insert.shown(), Qt::LeftButton);
    // shown() is asked again after the look changes instead of being kept, as the widget shown may
    // be another one.
    insert.setEnabledLook(true);
    EXPECT_TRUE(insert.shown()->isVisible());
    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(insert.shown(), Qt::LeftButton);
    EXPECT_EQ(inserts, 2) << "a tap calls back in both looks";

    // The chevron's tip points the way of the arrow.
    int scrolled = 0;
    for (const bool left : {false, true}) {
        Arrow arrow(left, [&scrolled] { ++scrolled; }, Qt::white);
        arrow.resize(arrow.sizeHint().width(), 40);
        EXPECT_EQ(arrow.width(), qRound(sd(20)));
        const QImage chevron = arrow.grab().toImage();
        // The middle row crosses the chevron at its tip, so its leftmost inked column lies in the
        // left half for a left arrow and in the right half for a right one. Pixels at half
        // strength or less are smoothing and do not count.
        int leftmost = chevron.width();
        for (int x = 0; x < chevron.width(); ++x)
            if (qAlpha(chevron.pixel(x, chevron.height() / 2)) > 128)
                leftmost = std::min(leftmost, x);
        EXPECT_EQ(leftmost < chevron.width() / 2, left) << left;
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(&arrow, Qt::LeftButton);
    }
    EXPECT_EQ(scrolled, 2);
}

// Whole percentages keep their decimal too: 0.99 gives "99.0%" and the two ends give "0.0%" and
// "100.0%".
TEST(AIToolViewRulesTest, percentagesHaveOneDecimal)
{
    const struct {
        double progress;
        const char *text;
    } cases[] = {{0.375, "37.5%"}, {0, "0.0%"}, {0.99, "99.0%"}, {1, "100.0%"}};
    for (const auto &c : cases)
        EXPECT_EQ(AIToolViewRules::percentText(c.progress), c.text) << c.progress;
}
