// The crop and expand window's screen on its real logic: the work area's choice between editor
// and result, the result's box and pill, the first-use guide and the window's resizes.
#include "crop_window_fixture.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "expand/crop_advance_dialog.h"
#include "expand/crop_guide_overlay.h"
#include "expand/crop_image_view.h"
#include "expand/crop_result_view.h"
#include "expand/edit_data.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_page.h"
#include "expand/extend_image_panel_view.h"
#include "expand/extend_prompt_box.h"
#include "expand/get_crop_frame_ui.h"
#include "expand/uix_crop_window_ports.h"
#include "platform/screen_adapter2.h"
#include "support/language_switch.h"
#include "support/test_support.h"
#include "support/whole_texts.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "winkit/advance_slider.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QTest>
#include <QWidget>

// The result's box keeps the aspect of its "size_ai"; without a usable one, the picture's own.
// The window's save dialog answers however it is left: the download of a history item waits for
// it, and a dialog that deletes itself on closing must not take the answer with it.
TEST(CropWindowSaveDialog, answersTheChosenPath_orNothingWhenCancelled)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    UixCropWindowPorts::Parts parts;
    parts.window = [&window] { return &window; };
    UixCropWindowPorts ports(parts);
    const QString target = TestSupport::dataDir() + QStringLiteral("/expanded.png");
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        std::optional<std::optional<QString>> answer;
        auto asking = [&]() -> QCoro::Task<> { answer = co_await ports.pickSaveTarget(QStringLiteral("pixvane_9.png")); };
        auto running = asking();
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (dialog = window.findChild<QFileDialog *>()) && dialog->isVisible(); }));
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/pixvane_9.png")));
        if (accept) {
            // As the user types a whole path into the name field.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(target);
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); })) << "the question was never answered";
        EXPECT_EQ(*answer, accept ? std::optional<QString>(target) : std::nullopt);
    }
}

TEST(CropResultBox, keepsTheResultsAspectInTheArea)
{
    struct Case {
        const char *what;
        QSizeF available;
        QList<double> sizeAi;
        QSize picture;
        QSizeF box;
    };
    const Case cases[] = {
        {"wide result in a tall area fills the width", {400, 800}, {2048, 512}, {}, {400, 100}},
        {"tall result fills the height", {400, 800}, {512, 2048}, {}, {200, 800}},
        {"tall result in a wide area fills the height", {1200, 600}, {512, 2048}, {}, {150, 600}},
        {"0 x 0 takes the picture's aspect", {400, 800}, {0, 0}, {800, 600}, {400, 300}},
        {"missing takes the picture's aspect", {1200, 600}, {}, {300, 600}, {300, 600}},
        {"one entry takes the picture's aspect", {1200, 600}, {512}, {600, 600}, {600, 600}},
        {"nothing known fills the area", {1200, 600}, {}, {}, {1200, 600}},
    };
    for (const Case &c : cases) {
        const QSizeF box = CropResultView::pictureBox(c.available, c.sizeAi, c.picture);
        EXPECT_NEAR(box.width(), c.box.width(), 0.01) << c.what;
        EXPECT_NEAR(box.height(), c.box.height(), 0.01) << c.what;
    }
}

// The prompt tabs and the generate-again pill in each language, on a 1920 x 1056 display and on a
// 1366 x 768 one: every text shows whole inside its own control, the tabs side by side, and the
// Chinese controls keep their design sizes.
TEST(CropWindowTexts, thePromptTabsAndTheAgainPill_holdTheirWholeTextsInEveryLanguage)
{
    SP::init();
    struct Scale {
        double factor = ScreenAdapter2::uiFactor();
        ~Scale() { ScreenAdapter2::setUiFactor(factor); }
    } restore;
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    TestSupport::runTask(texts->LoadLangCfg());
    for (const double scale : {1.0, 1366.0 / 1920.0}) {
        ScreenAdapter2::setUiFactor(scale / ScreenAdapter2::scale());
        for (const char *lang : {"zh_CN", "zh_HK", "en_US"}) {
            SCOPED_TRACE(std::string(lang) + " at " + std::to_string(scale));
            TestSupport::runTask(texts->reloadLang(QString::fromLatin1(lang)));
            ExtendPromptBox box(texts, {});
            box.resize(DesignPixels::d(400), DesignPixels::d(200));
            const QFontMetrics tabFont(Font_Regular_400(Qt::white, 12).font);
            const QWidget *positive = box.tab(false);
            const QWidget *negative = box.tab(true);
            EXPECT_GE(negative->x(), positive->geometry().right() + 1) << "the tabs overlap";
            for (const auto &[tab, key] : {std::pair{positive, LangKey::positive}, std::pair{negative, LangKey::negative}}) {
                const int text = tabFont.horizontalAdvance(texts->text(key));
                EXPECT_LT(text, tab->width()) << texts->text(key).toStdString() << " is cut";
                if (std::string(lang) != "en_US") {
                    EXPECT_EQ(tab->width(), DesignPixels::d(41));
                }
            }

            CropResultView result(texts, nullptr, {});
            const QWidget *pill = result.againPill();
            const int text = QFontMetrics(Font_Regular_400(Qt::white, 16).font).horizontalAdvance(texts->text(LangKey::generate_again));
            // The icon, its gap and the text, clear of the pill's rounded ends.
            EXPECT_LE(DesignPixels::d(17) + DesignPixels::d(6) + text, pill->width() - pill->height())
                << texts->text(LangKey::generate_again).toStdString() << " is cut";
            if (std::string(lang) != "en_US") {
                EXPECT_EQ(pill->width(), DesignPixels::d(124));
            }
        }
    }
}

class CropImageViewTest : public CropWindowFixture {
protected:
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(makeWindow());
        view = std::make_unique<CropImageView>(*bloc, nullptr, CropImageView::Services{});
        view->resize(1271, 900);
        view->show();
        ASSERT_TRUE(pumpUntil([this] { return state().viewStat == ViewStat::INITED && state().editData->hasFrame(); }));
    }
    // The window with the packaged language tables, past its guide.
    void openInItsLanguage()
    {
        SP::init();
        texts = std::make_shared<I18N>(std::make_shared<SP>());
        texts->initCurrentLang();
        TestSupport::runTask(texts->LoadLangCfg());
        guide = 4;
        ASSERT_NO_FATAL_FAILURE(open());
    }
    void TearDown() override
    {
        view.reset();
        CropWindowFixture::TearDown();
    }
    void settle() { pumpUntil([] { return false; }, 60); }
    void tapGuideButton()
    {
        const QPoint at = view->guide()->buttonRect().center();
        QTest::mouseClick(view->guide(), Qt::LeftButton, {}, at);
        settle();
    }
    // Where the editor's rectangle `r` lies in the guide's coordinates.
    QRect inGuide(const QRectF &r) const
    {
        return state().editData->toEditor(r).translated(view->editor()->mapTo(view->guide()->parentWidget(), QPoint()))
            .toAlignedRect();
    }

    std::unique_ptr<CropImageView> view;
};

// First start: the guide's hole lies on the picture, then (its button) on the frame; the next tap
// ends it for good. Moving the picture hides the picture step.
TEST_F(CropImageViewTest, theGuideWalksFromThePictureToTheFrame_andEnds)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(pumpUntil([this] { return view->guide()->isVisible(); }));
    EXPECT_EQ(view->guide()->hole(), inGuide(state().editData->imgRect));
    ASSERT_EQ(view->guide()->bands().size(), 4);
    for (const QRect &band : view->guide()->bands())
        EXPECT_FALSE(band.intersects(view->guide()->hole().adjusted(1, 1, -1, -1)));

    tapGuideButton();
    EXPECT_EQ(guide, 2);
    ASSERT_TRUE(pumpUntil([this] { return view->guide()->isVisible(); }));
    const double grow = state().editData->handleSize.height() / 2;
    EXPECT_EQ(view->guide()->hole(), inGuide(state().editData->cropRect->adjusted(-grow, -grow, grow, grow)));

    tapGuideButton();
    EXPECT_EQ(guide, 4);
    ASSERT_TRUE(pumpUntil([this] { return !view->guide()->isVisible(); }));

    for (int step : {1, 3, 5})
        EXPECT_FALSE(CropGuideOverlay::showsStep(step)) << step;
}

// The guide darkens everything below the title bar but its hole, to the window's edges: no strip
// of the window's margin stays light around the editor.
TEST_F(CropImageViewTest, theGuidesBandsAndHoleCoverTheWindowBelowItsTitleBar)
{
    ASSERT_NO_FATAL_FAILURE(open());
    for (int step : {0, 2}) {
        guide = step;
        bloc->refresh();
        ASSERT_TRUE(pumpUntil([this] { return view->guide()->isVisible(); }));
        settle();
        const CropGuideOverlay &shown = *view->guide();
        const QRect below = shown.rect().adjusted(0, view->toolbar()->height(), 0, 0);
        QRegion bands;
        for (const QRect &band : shown.bands()) {
            EXPECT_FALSE(bands.intersects(band)) << step;
            bands += band;
        }
        EXPECT_EQ(bands + shown.hole().intersected(below), QRegion(below)) << step;
        EXPECT_FALSE(bands.intersects(QRect(0, 0, shown.width(), view->toolbar()->height()))) << step;
    }
}

// The advanced dialog over the window: its title over two columns apart; a tap beside it leaves it
// open, and its close icon closes it, so the next close request is the window's.
TEST_F(CropImageViewTest, theAdvancedDialogShowsItsTitleOverTwoColumns_andClosesByItsIconAlone)
{
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    TestSupport::runTask(texts->LoadLangCfg());
    UixCropWindowPorts::Parts parts;
    parts.uix = uix;
    parts.texts = texts;
    parts.store = store;
    screenPorts = std::make_shared<UixCropWindowPorts>(parts);
    guide = 4;
    ASSERT_NO_FATAL_FAILURE(open());
    sendEvent(HotkeyAdvance{});
    ASSERT_TRUE(pumpUntil([this] { return screen->findChild<CropAdvanceDialog *>() != nullptr; }));
    settle();
    const QPointer<CropAdvanceDialog> dialog = screen->findChild<CropAdvanceDialog *>();
    ASSERT_TRUE(store->dialogOpen);

    const auto *title = dialog->findChild<QLabel *>(QStringLiteral("advancedTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), texts->text(LangKey::advanced));
    ASSERT_TRUE(dialog->modelDropdown());
    const auto inDialog = [&](const QWidget *widget) { return QRect(widget->mapTo(dialog, QPoint()), widget->size()); };
    const QRect left = inDialog(dialog->modelDropdown());
    const QRect right = inDialog(dialog->samplerDropdown());
    EXPECT_GE(right.left() - left.right(), ::sd(10)) << "the columns touch";
    EXPECT_GE(left.left(), ::sd(10));
    EXPECT_LE(right.right(), dialog->width() - ::sd(10));

    auto *overlay = qobject_cast<DialogOverlay *>(dialog->parentWidget());
    ASSERT_TRUE(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    EXPECT_TRUE(dialog && dialog->isVisible());
    QTest::mouseClick(dialog->closeIcon(), Qt::LeftButton, {}, dialog->closeIcon()->rect().center());
    EXPECT_TRUE(pumpUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_FALSE(store->dialogOpen);
    sendEvent(CloseSubWindow{});
    EXPECT_TRUE(pumpUntil([this] { return window->closed == 1; }));
}

// A window whose picture has no size (opened before it was known, or a picture of 0 x 0) lays
// its editor out once, not again and again; once the picture's size is known it lays out.
// Generate with the frame on the picture shows the hint, and its question waits for an answer.
// The window closing under it (its logic closed, the window gone) answers it: the waiting
// coroutine ends then, and nothing is left waiting when the window's process ends.
TEST_F(CropImageViewTest, closingTheWindowWhileTheCropHintShows_endsTheHintsWait)
{
    UixCropWindowPorts::Parts parts;
    parts.uix = uix;
    parts.tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts{}, nullptr);
    parts.store = store;
    screenPorts = std::make_shared<UixCropWindowPorts>(parts);
    guide = 4;
    const int idle = ErrorGuard::running();
    ASSERT_NO_FATAL_FAILURE(open());
    settle();
    // What the opening started (the picture's load, slow under the sanitizers) ends first, so that
    // the count below moves by the hint alone.
    pumpUntil([idle] { return ErrorGuard::running() == idle; }, 10000);
    const int before = ErrorGuard::running();
    bloc->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return !uix->openDialogs().isEmpty(); })) << "no hint";
    settle();
    ASSERT_EQ(ErrorGuard::running(), before + 1) << "the hint waits for its answer";

    view.reset();
    bloc->close();
    screen.reset();
    EXPECT_TRUE(pumpUntil([before] { return ErrorGuard::running() == before; }));
}

TEST_F(CropImageViewTest, withoutAPictureSize_theEditorTriesOnce_andLaysOutWhenTheSizeComes)
{
    guide = 4;
    startPhotoshop(selection);
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices());
    auto [params, config] = exportSelection();
    const QList<double> size = config.size;
    config.size = {0, 0};
    ASSERT_NO_FATAL_FAILURE(openWindow(params, config));
    int redraws = 0;
    QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] { ++redraws; });
    view = std::make_unique<CropImageView>(*bloc, nullptr, CropImageView::Services{});
    view->resize(1271, 900);
    view->show();
    for (int turn = 0; turn < 500; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(state().editData->hasFrame());
    EXPECT_LT(redraws, 20);

    state().editData->psConfig.size = size;
    bloc->refresh();
    EXPECT_TRUE(pumpUntil([this] { return state().editData->hasFrame(); }));
}

// The result view shows on the history tab only; the settings tab shows the editor with the item
// still selected. The generate-again pill marks only the result of this window's latest run.
TEST_F(CropImageViewTest, theResultShowsOnTheHistoryTab_withThePillForTheLatestRunOnly)
{
    guide = 4;
    store->insertHistory(storedExpandResult(QStringLiteral("20260101000001")));
    ASSERT_NO_FATAL_FAILURE(open());
    widenFrame();
    ASSERT_TRUE(generate());
    ASSERT_TRUE(pumpUntil([this] { return state().selectedTab == 1 && state().selectedItem; }));
    ASSERT_TRUE(pumpUntil([this] { return view->resultView()->isVisible(); }));
    EXPECT_FALSE(view->editor()->isVisible());
    EXPECT_TRUE(view->resultView()->againPill()->isVisible());

    bloc->selectItem(store->getHistoryList().last());
    ASSERT_TRUE(pumpUntil([this] { return state().selectedItem->pid == QStringLiteral("20260101000001"); }));
    settle();
    EXPECT_TRUE(view->resultView()->isVisible());
    EXPECT_FALSE(view->resultView()->againPill()->isVisible());

    bloc->add(SelectTabEvent{{}, 0});
    ASSERT_TRUE(pumpUntil([this] { return view->editor()->isVisible(); }));
    EXPECT_FALSE(view->resultView()->isVisible());
    EXPECT_TRUE(state().selectedItem.has_value());
}

// A frameless window's resize lays the editor out again only when it ends: the steps before keep
// the user's frame, whatever order the content's layout and the window's event come in.
TEST_F(CropImageViewTest, aFramelessResize_keepsTheFrameUntilItEnds)
{
    grips = true;
    guide = 4;
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(state().isDragResizeEnabled);
    widenFrame(60);
    const QRectF frame = *state().editData->cropRect;
    const QSizeF canvas = state().editData->canvasSize;
    for (int step = 1; step <= 4; ++step) {
        // Qt lays the content out first; the window system's event follows.
        view->resize(1271 + 40 * step, 900 + 20 * step);
        view->onWindowResize();
        settle();
        ASSERT_TRUE(state().editData->cropRect.has_value()) << step;
        EXPECT_EQ(*state().editData->cropRect, frame) << step;
    }
    view->onWindowResized();
    ASSERT_TRUE(pumpUntil([&] { return state().editData->canvasSize != canvas; }));
    EXPECT_EQ(state().editData->canvasSize, QSizeF(view->editor()->size()));
    EXPECT_EQ(state().editData->resizing, 0);
}

// A window with its system frame lays out on every size; moving any window redraws it, and a
// focus asks for the engine list again.
TEST_F(CropImageViewTest, aFramedWindowRelaysAtOnce_aFocusRefreshesTheEngines)
{
    guide = 4;
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_FALSE(state().isDragResizeEnabled);
    const QSizeF canvas = state().editData->canvasSize;
    view->onWindowResize();
    view->resize(1400, 1000);
    settle();
    EXPECT_NE(state().editData->canvasSize, canvas);
    EXPECT_EQ(state().editData->resizing, 0);

    int refreshes = 0;
    Subscription listening = registerGlobalEvent<RefreshEngineListEvent>([&](const RefreshEngineListEvent &event) {
        EXPECT_FALSE(event.fromUser);
        ++refreshes;
    });
    view->onWindowFocus();
    EXPECT_TRUE(pumpUntil([&] { return refreshes == 1; }));
    listening.cancel();
}

// The number boxes of the advanced dialog at display scales 1, 1.0227 (1920 x 1080) and 1.5, in
// each language: every value of the box's range shows whole, and its hint; the boxes are at least
// their design sizes, and the rows and sliders keep theirs.
TEST_F(CropImageViewTest, theAdvancedDialogsNumberBoxesShowEveryValueOfTheirRangeWhole)
{
    ASSERT_NO_FATAL_FAILURE(openInItsLanguage());
    const auto range = [](int min, int max) {
        QStringList values;
        for (int value = min; value <= max; ++value)
            values.append(QString::number(value));
        return values;
    };
    WholeTexts::acrossScalesAndLanguages(*texts, [&](double) {
        CropAdvanceDialog dialog(*bloc, texts, nullptr);
        dialog.show();
        settle();
        const struct {
            const char *box;
            QLineEdit *input;
            QStringList values;
        } boxes[] = {
            {"steps", dialog.stepsInput(), range(1, 150)},
            {"text strength", dialog.strengthInput(), range(1, 30)},
            {"seed", dialog.seedInput(), {QStringLiteral("-1"), QStringLiteral("9999999999"), QStringLiteral("-999999999")}},
        };
        for (const auto &box : boxes) {
            SCOPED_TRACE(box.box);
            EXPECT_EQ(WholeTexts::cut(*box.input, box.values), "");
        }
        const QWidget *stepsBox = dialog.stepsInput()->parentWidget();
        EXPECT_GE(stepsBox->width(), DesignPixels::d(56));
        EXPECT_EQ(stepsBox->height(), DesignPixels::d(29));
        EXPECT_GE(dialog.seedInput()->width(), DesignPixels::d(150));
        EXPECT_EQ(dialog.stepsSlider()->width(), DesignPixels::d(242));
        EXPECT_EQ(stepsBox->parentWidget()->width(), DesignPixels::d(340));
    });
}

// A language switch while the window is open draws every text of the window again in the new
// language: the title bar, the guide, the settings tab (the prompt box, its tabs and the buttons),
// the history tab with the latest result under the pointer, and the dialogs open over it (the
// advanced dialog, the crop hint). The window then shows what a window opened in that language
// shows.
TEST_F(CropImageViewTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    ASSERT_NO_FATAL_FAILURE(openInItsLanguage());
    view.reset();
    // The window's latest result, for the history tab and its generate-again pill.
    widenFrame();
    ASSERT_TRUE(generate());
    ASSERT_TRUE(pumpUntil([this] { return state().selectedTab == 1 && state().selectedItem; }));
    guide = 0;

    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        view = std::make_unique<CropImageView>(*bloc, nullptr, CropImageView::Services{texts, nullptr, nullptr, {}, {}});
        view->resize(1271, 900);
        view->show();
        // The advanced dialog and the crop hint, open over the window as its screen shows them.
        UixCropWindowPorts::Parts parts;
        parts.uix = uix;
        parts.tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
        parts.texts = texts;
        parts.store = store;
        UixCropWindowPorts windowPorts(parts);
        windowPorts.openAdvancedDialog(*bloc);
        windowPorts.showCropHint();
        if (uix->openDialogs().size() != 2) {
            ADD_FAILURE() << "the dialogs did not open";
            return std::nullopt;
        }
        const QPointer<DialogOverlay> advanced = uix->openDialogs().first();
        const QPointer<DialogOverlay> hint = uix->openDialogs().last();
        if (!switchTo.isEmpty())
            LanguageSwitch::send(CropImageBloc::windowId, switchTo);
        const auto reached = [&](const std::function<bool()> &done, const char *what) {
            const bool there = pumpUntil(done);
            EXPECT_TRUE(there) << what;
            settle();
            return there;
        };
        bloc->add(SelectTabEvent{{}, 0});
        if (!reached([this] { return view->panel()->view()->shownBody() == 0 && view->guide()->isVisible(); },
                     "the settings tab with the guide"))
            return std::nullopt;
        QList<PaintedTexts> seen{PaintedTexts(view.get())};
        bloc->add(SelectTabEvent{{}, 1});
        bloc->add(ChangeResultLayerOnMouseStateEvent{});
        if (!reached([this] { return view->resultView()->isVisible() && state().resultLayerHover == 1; },
                     "the history tab with the result under the pointer"))
            return std::nullopt;
        seen << PaintedTexts(view.get()) << PaintedTexts(advanced) << PaintedTexts(hint);
        bloc->add(ChangeResultLayerOnMouseStateEvent{});
        if (!reached([this] { return state().resultLayerHover != 1; }, "the pointer off the result"))
            return std::nullopt;
        hint->dismiss();
        windowPorts.closeAdvancedDialog();
        view.reset();
        TestSupport::settle();
        return seen;
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"settings tab",
          {LangKey::expand_pic, LangKey::tab_extend_img_setting, LangKey::tab_extend_img_list, LangKey::positive,
           LangKey::negative, LangKey::prompt_tip, LangKey::advanced, LangKey::generate, LangKey::extend_guide_1_1,
           LangKey::extend_guide_2_1}},
         {"history tab",
          {LangKey::expand_pic, LangKey::tab_extend_img_setting, LangKey::tab_extend_img_list, LangKey::insert_ps,
           LangKey::generate_again}},
         {"advanced dialog",
          {LangKey::advanced, LangKey::model, LangKey::sampling_method, LangKey::sampling_steps, LangKey::text_strength,
           LangKey::random_seed, LangKey::advance_introduction}},
         {"crop hint", {LangKey::tip_wx, LangKey::cancel, LangKey::confirm}}},
        shown);
}
