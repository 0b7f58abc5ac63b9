// The art fusion window's screen on a shown window, over the window's real logic against the
// doubles of Photoshop, the web service and the main window.
#include "art_merge_fixture.h"
#include "fusion_fixture.h"
#include "http_double_server.h"

#include "core/event_bus.h"
#include "core/i18n.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "fusion/advance_dialog.h"
#include "fusion/art_merge_view.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_picture.h"
#include "fusion/merge_panel.h"
#include "fusion/more_style_events.h"
#include "fusion/more_style_panel.h"
#include "model/model_events.h"
#include "net/picture_downloads.h"
#include "support/language_switch.h"
#include "support/test_support.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/insert_btn.h"
#include "toolwin/uix_ai_tool_dialogs.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/uix.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

namespace {

class ArtMergeViewTest : public ArtMergeFixture {
protected:
    void SetUp() override
    {
        ArtMergeFixture::SetUp();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        loader = std::make_shared<ImageLoaderX>(TestSupport::dataDir() + "/ImageCache", PictureDownloads::downloader(),
                                                [t = texts](const QString &asset) { return t->assetFile(asset); });
        host = std::make_unique<QWidget>();
        host->resize(1017, 720);
    }
    void TearDown() override
    {
        host.reset();
        TestSupport::settle();
        ValidHit::resetForTests();
        ArtMergeFixture::TearDown();
    }
    void showView()
    {
        ArtMergeView::Parts parts;
        parts.texts = texts;
        parts.images = loader;
        MoreStyleBloc::Collaborators &browser = parts.browser.browser;
        browser.styles = styles;
        browser.engines = engines;
        browser.factory = factory;
        browser.holder = m_holder;
        browser.ps = ps;
        browser.files = std::make_shared<EngineFileGate>(QStringList{usrPath});
        browser.ports = ports;
        parts.browser.texts = texts;
        parts.browser.images = loader;
        view = new ArtMergeView(*art, parts, host.get());
        view->resize(host->size());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    static void enter(QWidget *widget)
    {
        QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget *widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    std::shared_ptr<I18N> texts;
    std::shared_ptr<ImageLoaderX> loader;
    std::shared_ptr<RecordingBrowserPorts> ports = std::make_shared<RecordingBrowserPorts>();
    std::unique_ptr<QWidget> host;
    ArtMergeView *view = nullptr;
};

} // namespace

// Before its start the window shows only the loading screen; a window without an export shows the
// poster in the export panel.
TEST_F(ArtMergeViewTest, theLoadingScreenUntilTheStartAndThePosterWithoutAnExport)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    art.reset();
    ArtMergeBloc::Collaborators c;
    c.cycle = collaborators;
    c.styles = styles;
    art = std::make_unique<ArtMergeBloc>(ArtMergeBloc::stateFrom(std::nullopt), std::move(c));
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_TRUE(view->loadingScreenShown());
    EXPECT_EQ(view->exportPicture()->path(), texts->imgFile(LangImgKey::bg_poster));
    art->add(ArtMergeInitEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !view->loadingScreenShown(); }));
    EXPECT_EQ(view->resultShown(), "normal");
    EXPECT_FALSE(view->downloadIcon()->isVisibleTo(view));
}

// After a fusion the result shows with its download and compare icons; resting on the compare
// icon shows the export instead, and no insert button meanwhile; leaving it shows the result.
TEST_F(ArtMergeViewTest, theCompareIconShowsTheExportWhileThePointerRestsOnIt)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_EQ(view->exportPicture()->path(), art->artState().img);
    EXPECT_EQ(view->resultShown(), "normal");
    ASSERT_TRUE(fuse()) << said();
    ASSERT_TRUE(pumpUntil([&] { return view->resultShown() == "result"; }));
    const Params result = art->state().params;
    const QString resultPicture = result.outputFolder + result.ai_file_name;
    EXPECT_EQ(view->resultPicture()->path(), resultPicture);
    EXPECT_TRUE(view->downloadIcon()->isVisibleTo(view));
    EXPECT_TRUE(view->compareIcon()->isVisibleTo(view));

    enter(view->insertLayer());
    ASSERT_TRUE(pumpUntil([&] { return view->insertButton()->isVisibleTo(view); }));
    enter(view->compareIcon());
    ASSERT_TRUE(pumpUntil([&] { return view->resultPicture()->path() == art->artState().img; }));
    EXPECT_FALSE(view->insertButton()->isVisibleTo(view));
    leave(view->compareIcon());
    ASSERT_TRUE(pumpUntil([&] { return view->resultPicture()->path() == resultPicture; }));
    EXPECT_TRUE(view->insertButton()->isVisibleTo(view));
    leave(view->insertLayer());
    ASSERT_TRUE(pumpUntil([&] { return !view->insertButton()->isVisibleTo(view); }));
}

// While a fusion runs the result area shows the loading view and the record strip leads with the
// generating tile; a chosen record shows in the result area until a new fusion starts.
TEST_F(ArtMergeViewTest, aRunningFusionAndAChosenRecordInTheResultArea)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    ASSERT_TRUE(fuse()) << said();
    const ImageListItem first = styles->getHistoryList().first();
    MoreStylePanel *browser = view->browser();
    ASSERT_TRUE(pumpUntil([&] { return browser->tabBar()->titles().size() == 2; }));

    sd.setGenerationDelayMs(4000);
    const qsizetype sent = sd.requests(QStringLiteral("/sdapi/v1/txt2img")).size();
    art->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([&] { return view->resultShown() == "loading"; }));
    // Choosing a record only sticks once the run has left its preparation (which clears the
    // choice for the new result): wait until its request reached the service.
    ASSERT_TRUE(pumpUntil([&] { return sd.requests(QStringLiteral("/sdapi/v1/txt2img")).size() > sent; }));
    browser->bloc().add(ChangePanelEvent{1});
    ASSERT_TRUE(pumpUntil([&] { return browser->generatingTile() && browser->historyTiles().size() == 1; }));
    // The record under the pointer is history item 0 although the generating tile leads.
    enter(browser->historyTiles().first());
    ASSERT_TRUE(pumpUntil([&] { return browser->bloc().state().hoverIndex == 0; }));

    browser->bloc().selectHistoryItem(first);
    ASSERT_TRUE(pumpUntil([&] { return view->resultShown() == "result"; }));
    EXPECT_EQ(view->resultPicture()->path(), first.params.outputFolder + first.params.ai_file_name);
    EXPECT_TRUE(pumpUntil([&] { return browser->insertButton()->enabledLook(); }));
    // Seen while it ran: the service need not take the rest of its time.
    ASSERT_TRUE(pumpUntil([&] {
        server.answerDelayedNow();
        return ended();
    }, 60000, 50));
    // The next fusion returns the area to the generation.
    sd.setGenerationDelayMs(0);
    ASSERT_TRUE(fuse()) << said();
    ASSERT_TRUE(pumpUntil([&] { return view->resultPicture()->path().startsWith(art->state().params.outputFolder); }));
    EXPECT_FALSE(styles->selectedItem);
}

// The style band's buttons show whole, inside the window: the generate button's rounded right end
// is not cut off by the band's right part.
TEST_F(ArtMergeViewTest, theStyleBandsButtonsShowWholeInsideTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    const MoreStylePanel *browser = view->browser();
    for (QWidget *button : {browser->advancedButton(), browser->generateButton()}) {
        const QRect inWindow(button->mapTo(host.get(), QPoint()), button->size());
        EXPECT_TRUE(host->rect().contains(inWindow)) << button->objectName().toStdString();
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->objectName().toStdString();
    }
}

// A style picture from disk that reaches under the style panel's title (a square one fills the
// panel's height) puts the title on its dark chip, so the picture never covers it; a wide or a tall
// one that stays clear of it leaves the title plain.
TEST_F(ArtMergeViewTest, aStylePictureUnderThePanelsTitle_putsTheTitleOnItsChip)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    auto *panel = static_cast<MergePanel *>(view->styleArea()->parentWidget());
    auto *style = view->styleArea()->findChild<FusionPicture *>();
    ASSERT_TRUE(style);
    auto *title = panel->findChild<QLabel *>();
    ASSERT_TRUE(title);
    struct Case {
        const char *name;
        QSize picture;
        bool underTitle;
    };
    for (const Case &c : {Case{"square", {600, 600}, true}, Case{"wide", {900, 200}, false}, Case{"tall", {400, 800}, false}}) {
        SCOPED_TRACE(c.name);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(QColor(0xF0, 0xF0, 0xF0));
        const QString file = usrPath + QStringLiteral("/%1 style.png").arg(QString::fromLatin1(c.name));
        ASSERT_TRUE(picture.save(file));
        ports->picked = file;
        view->browser()->bloc().add(PickCustomStyleEvent{});
        ASSERT_TRUE(pumpUntil([&] { return style->path().endsWith(file) && !style->picture().isNull(); }));
        TestSupport::drainEvents();
        const QRectF shown = style->pictureRect().translated(style->mapTo(panel, QPoint()));
        const QRectF text = QRectF(title->geometry().marginsRemoved(title->contentsMargins()));
        EXPECT_EQ(shown.intersects(text), c.underTitle) << "the case does not show what it is named for";
        EXPECT_EQ(panel->titleOverPicture(), c.underTitle);
        EXPECT_TRUE(title->isVisible());
        // Above the picture, whichever way it is drawn.
        EXPECT_GT(panel->children().indexOf(title), panel->children().indexOf(view->styleArea()));
    }
}

// The style panel shows its one picture large: a progressive JPEG from the network (decoded whole
// to be shrunk) of 3600 px a side, past what a tile of a style sheet may take that way, shows there.
TEST_F(ArtMergeViewTest, aLargeProgressiveStylePictureFromTheNetworkShowsInTheStylePanel)
{
    QImage large(3600, 3600, QImage::Format_RGB32);
    large.fill(QColor(20, 40, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(large));
    large = QImage();
    ASSERT_GT(qint64(3600) * 3600 * 4, ImageLoaderX::wholeNetworkPictureBytes);
    HttpDoubleServer cdn;
    ASSERT_TRUE(cdn.listen());
    cdn.route(QStringLiteral("/mix_style/large.jpg"), [&jpeg](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "image/jpeg", jpeg};
    });

    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    auto *style = view->styleArea()->findChild<FusionPicture *>();
    ASSERT_TRUE(style);
    PicItem item = pickedStyle();
    item.picked = false;
    item.img = cdn.baseUrl() + QStringLiteral("/mix_style/large.jpg");
    sendEvent(SetInitPic{item.img, item});
    ASSERT_TRUE(pumpUntil([&] { return style->path() == item.img && !style->picture().isNull(); }))
        << "the style panel shows no picture";
    const QImage shown = style->picture();
    EXPECT_GT(shown.pixelColor(shown.width() / 2, shown.height() / 2).blue(), 180);
    EXPECT_LT(shown.width(), 3600) << "decoded at the panel's size, not whole";
}

// The result area's icons follow what it shows: a record chosen on the record tab stays shown when
// the style tab is chosen again, and download saves that record's picture, not the generation's.
TEST_F(ArtMergeViewTest, downloadSavesTheRecordTheResultAreaShows)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    ASSERT_TRUE(fuse()) << said();
    ASSERT_TRUE(fuse()) << said();
    const QList<ImageListItem> history = styles->getHistoryList();
    ASSERT_EQ(history.size(), 2);
    const ImageListItem older = history.at(1);
    ASSERT_NE(older.pid, art->state().resItem->pid);
    // The older result made unlike the newer, so that the saved copy tells them apart.
    const QString olderPicture = older.params.outputFolder + older.params.ai_file_name;
    QImage marked(16, 16, QImage::Format_RGB32);
    marked.fill(Qt::magenta);
    ASSERT_TRUE(marked.save(olderPicture));

    MoreStylePanel *browser = view->browser();
    ASSERT_TRUE(pumpUntil([&] { return browser->tabBar()->titles().size() == 2; }));
    const auto tapTab = [&](int index) {
        ValidHit::resetForTests();
        QTest::mouseClick(browser->tabBar(), Qt::LeftButton, {}, browser->tabBar()->tabRect(index).center().toPoint());
    };
    tapTab(1);
    ASSERT_TRUE(pumpUntil([&] { return browser->historyTiles().size() == 2 && browser->historyTiles().at(1)->isVisible(); }));
    QTest::mouseClick(browser->historyTiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return view->resultPicture()->path() == olderPicture; }));
    tapTab(0);
    ASSERT_TRUE(pumpUntil([&] { return browser->bloc().state().selectedTab == 0; }));
    TestSupport::drainEvents();
    EXPECT_EQ(view->resultPicture()->path(), olderPicture);
    ASSERT_TRUE(view->downloadIcon()->isVisibleTo(view));

    const QString target = usrPath + "/saved.png";
    saves->answer = target;
    ValidHit::resetForTests();
    QTest::mouseClick(view->downloadIcon(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(target); })) << said();
    EXPECT_EQ(QImage(target).pixelColor(0, 0), QColor(Qt::magenta));
}

// Over a result the veil covers the whole picture (which covers the area), and the record tiles
// sit in the middle of the record strip's band.
TEST_F(ArtMergeViewTest, theVeilCoversTheWholeResultAndTheRecordTilesSitInTheMiddleOfTheirBand)
{
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    ASSERT_NO_FATAL_FAILURE(showView());
    ASSERT_TRUE(fuse()) << said();
    ASSERT_TRUE(pumpUntil([&] { return view->resultShown() == "result"; }));
    const QWidget *picture = view->resultPicture();
    EXPECT_EQ(view->insertLayer()->geometry(), picture->geometry());
    EXPECT_EQ(picture->size(), picture->parentWidget()->size());

    MoreStylePanel *browser = view->browser();
    browser->bloc().add(ChangePanelEvent{1});
    ASSERT_TRUE(pumpUntil([&] { return !browser->historyTiles().isEmpty() && browser->historyTiles().first()->isVisible(); }));
    const QWidget *tile = browser->historyTiles().first();
    const QWidget *band = browser->historyScroll();
    const int tileMiddle = tile->mapTo(band, tile->rect().center()).y();
    EXPECT_LE(std::abs(tileMiddle - band->rect().center().y()), 1);
}

// A language switch while the window is open draws every text of the window again in the new
// language: the title bar, the panels, the empty result, both tabs of the style band with their
// buttons, a record over the result with its insert layer, and the dialogs open over it (the
// advanced dialog, the cancel question). The window then shows what a window opened in that
// language shows.
TEST_F(ArtMergeViewTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    pageTexts = texts;
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    // A record, so that the band has its record tab.
    ImageListItem record;
    record.pid = QStringLiteral("1700000000001");
    record.params.pid = record.pid;
    record.params.outputFolder = usrPath + QStringLiteral("/record/");
    record.params.ai_file_name = QStringLiteral("ai.png");
    QDir().mkpath(record.params.outputFolder);
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(record.aiImg()));
    ASSERT_TRUE(styles->insertHistory(record));

    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        showView();
        // The host shows already: a view made in it since shows once told to.
        view->show();
        MoreStylePanel *browser = view->browser();
        const auto reached = [&](const std::function<bool()> &done, const char *what) {
            const bool there = pumpUntil(done);
            EXPECT_TRUE(there) << what;
            return there;
        };
        if (!reached([&] { return browser->bloc().state().viewStat == ViewStat::INITED; }, "the style band started"))
            return std::nullopt;
        AdvanceDialog dialog(browser->bloc(), {texts, {}, {}, {}});
        dialog.show();
        // The cancel question, open over the window as its generation cycle asks it.
        auto uix = std::make_shared<UIX>([this] { return host.get(); }, texts);
        UixAIToolDialogs toolDialogs(uix, std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr));
        auto asking = toolDialogs.askCancelGeneration();
        if (uix->openDialogs().size() != 1) {
            ADD_FAILURE() << "the cancel question did not open";
            return std::nullopt;
        }
        const QPointer<DialogOverlay> question = uix->openDialogs().first();
        if (!switchTo.isEmpty())
            LanguageSwitch::send(40, switchTo);
        TestSupport::drainEvents(20);
        QList<PaintedTexts> seen{PaintedTexts(host.get())};
        // The record over the result, the pointer on it.
        browser->bloc().selectHistoryItem(styles->getHistoryList().first());
        browser->bloc().add(ChangePanelEvent{1});
        if (!reached([&] { return view->resultShown() == "result" && browser->insertButton()->isVisible(); },
                     "the record tab with the record"))
            return std::nullopt;
        enter(view->insertLayer());
        if (!reached([&] { return view->insertButton()->isVisible(); }, "the insert layer"))
            return std::nullopt;
        TestSupport::drainEvents(20);
        seen << PaintedTexts(host.get()) << PaintedTexts(&dialog) << PaintedTexts(question);
        toolDialogs.dismissCancelQuestion();
        // The shared store and logic as they were, for the next window.
        leave(view->insertLayer());
        browser->bloc().selectHistoryItem(std::nullopt);
        browser->bloc().add(ChangePanelEvent{0});
        if (!reached([&] { return !view->insertButton()->isVisible() && browser->bloc().state().selectedTab == 0; },
                     "the style tab again"))
            return std::nullopt;
        delete view;
        view = nullptr;
        TestSupport::settle();
        return seen;
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"style tab",
          {LangKey::art_merge, LangKey::origin_pic, LangKey::fusion_style, LangKey::fusion_result,
           LangKey::click_to_generate, LangKey::start_your_fusion, LangKey::choose_merge_style, LangKey::fusion_record,
           LangKey::custom, LangKey::more_style, LangKey::advanced, LangKey::generate}},
         {"record tab",
          {LangKey::art_merge, LangKey::fusion_result, LangKey::choose_merge_style, LangKey::fusion_record,
           LangKey::insert_ps}},
         {"advanced dialog",
          {LangKey::advanced, LangKey::model_select, LangKey::model_canny, LangKey::model_canny_instructions,
           LangKey::model_softEdge, LangKey::model_softEdge_instructions, LangKey::model_depth,
           LangKey::model_depth_instructions, LangKey::style_strength, LangKey::detail_strength,
           LangKey::advance_introduction}},
         {"cancel question", {LangKey::tip_wx, LangKey::cancel_gen_tip, LangKey::think_more, LangKey::confirm}}},
        shown);
}
