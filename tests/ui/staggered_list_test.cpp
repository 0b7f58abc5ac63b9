/*
 * Tests a paged list that lays its items out as tiles in columns, from the scripted page source
 * through the controller's state to the widget in the list's body. A test scripts its answers
 * first, then opens the list, lets the event loop start the load and moves the clock so that the
 * answer arrives. The body then holds a grid, a loading box or a state page, and the tests tell
 * them apart by casting it. Tile heights come from the item texts, so the expected geometry can be
 * worked out by hand.
 */
#include "ui/controls/scale_tap.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/lists/header_and_footer_staggered_list_view.h"
#include "ui/lists/load_more_footer.h"
#include "ui/lists/staggered_grid.h"
#include "ui/loading/loading_box.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/fake_page_source.h"
#include "ui/list_view_test_base.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A grid list whose items are their own heights in pixels ("40" is a tile 40 high).
class FakeStaggeredList : public HeaderAndFooterStaggeredListView<FakePage, QString> {
public:
    struct Options {
        int columns = 2;
        ListViewScene scene = ListViewScene::CONN_LIST;
        int headerHeight = 0;
    };

    FakeStaggeredList(std::shared_ptr<FakePageSource> source, std::shared_ptr<I18N> texts, Options options)
        : HeaderAndFooterStaggeredListView(std::move(texts))
        , m_source(std::move(source))
        , m_options(options)
    {
    }

    // Null while the body is a loading box or a state page, so tests use it both to reach the grid
    // and to prove that there is none.
    StaggeredGrid *grid() const { return qobject_cast<StaggeredGrid *>(body()); }

protected:
    QCoro::Task<FakePage> getItemData(int page) override { return m_source->load(page); }
    // The item text serves as both label and height, so \"50\" gives a tile 50 pixels high that
    // can still be recognised by its text.
    QWidget *childItemBuilder(int index) override
    {
        const QString item = controller()->itemList.at(index);
        auto *tile = new QLabel(item);
        tile->setFixedHeight(item.toInt());
        return tile;
    }
    QWidget *headerView(int index) override
    {
        // Height 0 leaves the header to the base class. The grid still counts it as a tile, seen
        // in the expected geometry as a first rectangle of height 0.
        if (m_options.headerHeight == 0)
            return HeaderAndFooterStaggeredListView::headerView(index);
        auto *header = new QLabel(QStringLiteral("header"));
        header->setFixedHeight(m_options.headerHeight);
        return header;
    }
    int crossAxisCount() const override { return m_options.columns; }
    ListViewScene scene() const override { return m_options.scene; }

private:
    std::shared_ptr<FakePageSource> m_source;
    Options m_options;
};

class StaggeredListTest : public ListViewTestBase {
protected:
    void TearDown() override
    {
        // The list goes before the base fixture is taken down, so it is not left running on what
        // that fixture provides.
        list.reset();
        ListViewTestBase::TearDown();
    }

    // Builds the list at `width` pixels of content and lets its first page arrive.
    void open(FakeStaggeredList::Options options, int width = 700)
    {
        // Tests with several cases call this repeatedly: the new list is built first, and the
        // assignment then deletes the previous one.
        list = std::make_unique<FakeStaggeredList>(source, texts, options);
        // A visible scroll bar would take some of the width, and the columns would no longer
        // divide the full 700 pixels.
        list->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->resize(width, 900);
        list->show();
        // The first turn of the event loop starts the load; moving the clock by 100 ms then lets
        // the answer arrive. In the other order there would be no pending answer for the clock to
        // release.
        TestSupport::drainEvents();
        advance(100);
    }

    // Tile geometries once the grid is laid out.
    QList<QRect> tiles()
    {
        StaggeredGrid *grid = list->grid();
        if (!grid)
            return {};
        // Forces the pending layout to run now; otherwise the geometries could still be those from
        // before the last change.
        grid->layout()->activate();
        QList<QRect> rects;
        for (int i = 0; i < grid->tileCount(); ++i)
            rects << grid->tile(i)->geometry();
        return rects;
    }

    // The list takes a shared copy when it is opened, so a test that replaces the source has to do
    // so before calling open.
    std::shared_ptr<FakePageSource> source = std::make_shared<FakePageSource>();
    std::unique_ptr<FakeStaggeredList> list;
};

// The rectangles are in tile order with the header first, so three items give four entries.
struct ColumnCase {
    const char *label;
    int columns;
    QList<QRect> tiles;
};

TEST_F(StaggeredListTest, threeItemsMakeFourTilesUnderAHeaderOverEveryColumn)
{
    // The width of 700 is split evenly: 350 each for two columns, 100 each for seven. With two
    // columns the first two items both end at 50, and the tie goes to the left, so the third lands
    // at (0, 50). With seven columns all three fit in the first row and the rest stays empty.
    const ColumnCase cases[] = {
        {"two columns (the default)", 2, {{0, 0, 700, 0}, {0, 0, 350, 50}, {350, 0, 350, 50}, {0, 50, 350, 50}}},
        {"one column (the hotkey list)", 1, {{0, 0, 700, 0}, {0, 0, 700, 50}, {0, 50, 700, 50}, {0, 100, 700, 50}}},
        {"seven columns (the style grid)", 7, {{0, 0, 700, 0}, {0, 0, 100, 50}, {100, 0, 100, 50}, {200, 0, 100, 50}}},
    };
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.label);
        // A new source for each case keeps answers and recorded requests of the previous case out
        // of this one.
        source = std::make_shared<FakePageSource>();
        source->script(1, {QStringList{"50", "50", "50"}});
        open({.columns = c.columns});
        ASSERT_NE(list->grid(), nullptr);
        EXPECT_EQ(list->grid()->columnCount(), c.columns);
        EXPECT_EQ(list->grid()->tileCount(), 4);
        EXPECT_EQ(tiles(), c.tiles);
        // Tile 0 is the header, so tile 3 is the third item.
        EXPECT_EQ(list->grid()->tile(3)->property("text").toString(), "50");
    }
}

TEST_F(StaggeredListTest, eachTileGoesUnderTheColumnThatEndsHighestAndTheHeaderPushesThemDown)
{
    source->script(1, {QStringList{"100", "40", "40", "40", "30"}});
    open({.columns = 2, .headerHeight = 30});
    const QList<QRect> expected = {
        {0, 0, 700, 30},     // the header over both columns
        {0, 30, 350, 100},   // left column ends at 130
        {350, 30, 350, 40},  // right: 70
        {350, 70, 350, 40},  // right: 110
        {350, 110, 350, 40}, // right: 150, now below the left
        {0, 130, 350, 30},   // left again
    };
    EXPECT_EQ(tiles(), expected);
    // The height is that of the tallest column: the left ends at 130 + 30 = 160, the right at 150.
    EXPECT_EQ(list->grid()->heightForWidth(700), 160);
    // The scroll area gives the grid its whole height: nothing of it is cut off.
    EXPECT_GE(list->grid()->height(), 160);
}

TEST_F(StaggeredListTest, tilesFadeInWhenTheGridFirstShows)
{
    // The grid is built directly, without a list or a page source, so no load can rebuild it
    // during the fade.
    StaggeredGrid grid(2, 4, [](int) { return new QLabel(QStringLiteral("tile")); });
    grid.resize(400, 300);
    grid.show();
    // Shown, and no event handled yet: every tile starts see-through.
    for (int i = 0; i < grid.tileCount(); ++i) {
        auto *fading = qobject_cast<QGraphicsOpacityEffect *>(grid.tile(i)->graphicsEffect());
        ASSERT_NE(fading, nullptr);
        EXPECT_EQ(fading->opacity(), 0.0);
    }
    // The entrance runs on the animation clock; once through, no tile keeps an effect.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        for (int i = 0; i < grid.tileCount(); ++i)
            if (grid.tile(i)->graphicsEffect())
                return false;
        return true;
    }, 2000));
    // Shown again later, the grid does not fade again.
    grid.hide();
    // The first show put the effects on before any event was handled, so their absence straight
    // after this show is enough to prove that no second fade began.
    grid.show();
    EXPECT_EQ(grid.tile(1)->graphicsEffect(), nullptr);
}

// When text is set it gives the expected language text; otherwise fixedText is compared as it
// stands.
struct SceneCase {
    const char *label;
    ListViewScene scene;
    int columns;
    std::optional<LangKey> text;
    const char *fixedText;
};

TEST_F(StaggeredListTest, anEmptyListShowsTheEmptyPageOfItsSceneInPlaceOfTheWholeGrid)
{
    const SceneCase cases[] = {
        {"engine list", ListViewScene::CONN_LIST, 2, LangKey::empty_engine_list, ""},
        {"hotkey list", ListViewScene::CONN_LIST, 1, LangKey::empty_engine_list, ""},
        {"installations list", ListViewScene::PHOTOSHOP_LIST, 2, LangKey::empty_photoshop_list, ""},
        {"style grid", ListViewScene::MORE_STYLE, 7, std::nullopt, "加载超时"},
    };
    for (const SceneCase &c : cases) {
        SCOPED_TRACE(c.label);
        source = std::make_shared<FakePageSource>();
        source->script(1, {QStringList{}});
        // The header has a height here on purpose: the state page must replace it along with the
        // tiles.
        open({.columns = c.columns, .scene = c.scene, .headerHeight = 30});
        EXPECT_EQ(list->controller()->state, SuperListState::EMPTY_DATA);
        auto *page = qobject_cast<EmptyStateWidget *>(list->body());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->textLabel()->text(), c.text ? texts->text(*c.text) : QString::fromUtf8(c.fixedText));
        // An empty result is an answer and not a failure, so the page offers no button, unlike the
        // time-out page.
        EXPECT_EQ(page->button(), nullptr);
        EXPECT_EQ(list->grid(), nullptr);
    }
}

TEST_F(StaggeredListTest, aFirstLoadShowsTheGreyLoadingBoxAndATimeOutOffersAReloadOfTheFirstPage)
{
    // Answers scripted for the same page are used up in order: the first request times out and the
    // second brings an item.
    source->script(1, {NetXErrorType::timeout});
    source->script(1, {QStringList{"40"}});
    // The list is built here and not through open, which would move the clock past the loading box
    // that this test has to see.
    list = std::make_unique<FakeStaggeredList>(source, texts, FakeStaggeredList::Options{});
    list->show();
    TestSupport::drainEvents();
    // The load has begun but the clock stands still, so the answer is pending and the box stays
    // up.
    auto *loading = qobject_cast<LoadingBox *>(list->body());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->background(), QColor(0xFF535353));

    advance(100);
    auto *page = qobject_cast<EmptyStateWidget *>(list->body());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->textLabel()->text(), texts->text(LangKey::load_timeout));
    ASSERT_NE(page->button(), nullptr);
    QTest::mouseClick(page->button(), Qt::LeftButton);
    TestSupport::drainEvents();
    EXPECT_NE(qobject_cast<LoadingBox *>(list->body()), nullptr);
    advance(100);
    EXPECT_EQ(source->asked, (QList<int>{1, 1}));
    ASSERT_NE(list->grid(), nullptr);
    // The header and the one item.
    EXPECT_EQ(list->grid()->tileCount(), 2);
}

TEST_F(StaggeredListTest, aFailedFurtherPageKeepsTheGridAndItsFooterLoadsThatPageAgain)
{
    source->script(1, {QStringList{"40", "40"}});
    source->script(2, {NetXErrorType::incorrect});
    source->script(2, {QStringList{"60"}});
    open({});
    // Asks for the next page directly, which spares the test from scrolling to the end.
    list->refreshController()->requestLoading();
    advance(100);
    ASSERT_NE(list->grid(), nullptr);
    EXPECT_EQ(list->grid()->tileCount(), 3);
    auto *footer = qobject_cast<LoadMoreFooter *>(list->footer());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text()->text(), texts->text(LangKey::load_fail_retry));
    // The footer keeps its own height under the list: its text is not squeezed out.
    footer->parentWidget()->layout()->activate();
    EXPECT_EQ(footer->height(), qRound(sd(LoadMoreFooter::heightUnits)));

    auto *retry = footer->findChild<ScaleTap *>();
    ASSERT_NE(retry, nullptr);
    tap(retry);
    advance(100);
    // The failed page does not count as loaded, so the retry asks for page 2 again and not for
    // page 3.
    EXPECT_EQ(source->asked, (QList<int>{1, 2, 2}));
    EXPECT_EQ(list->controller()->itemList, (QStringList{"40", "40", "60"}));
    ASSERT_NE(list->grid(), nullptr);
    EXPECT_EQ(list->grid()->tileCount(), 4);
    // The footer is fetched anew because the load may have replaced the earlier widget; after a
    // successful load it carries no text.
    EXPECT_EQ(qobject_cast<LoadMoreFooter *>(list->footer())->text(), nullptr);
}

TEST_F(StaggeredListTest, aStatePageStandsAloneWithoutTheFooterOfTheListItReplaced)
{
    // Page 1 brings an item, page 2 is empty and so ends the list, and the second answer for page
    // 1 makes the reset time out.
    source->script(1, {QStringList{"40"}});
    source->script(2, {QStringList{}});
    source->script(1, {NetXErrorType::timeout});
    open({});
    list->refreshController()->requestLoading();
    advance(100);
    ASSERT_EQ(qobject_cast<LoadMoreFooter *>(list->footer())->text()->text(), texts->text(LangKey::load_bottom));

    TestSupport::runTask([&]() -> QCoro::Task<> {
        // The reset is started and kept, then the clock is moved, then the result is awaited.
        // Awaiting it first would wait on a virtual clock that nothing moves on.
        auto reset = list->controller()->resetData();
        clock.advance(100);
        co_await std::move(reset);
    }());
    TestSupport::drainEvents();
    ASSERT_NE(qobject_cast<EmptyStateWidget *>(list->body()), nullptr);
    EXPECT_EQ(list->footer(), nullptr);

    // The loading box of a reload has no footer either.
    list->reload();
    TestSupport::drainEvents();
    ASSERT_NE(qobject_cast<LoadingBox *>(list->body()), nullptr);
    EXPECT_EQ(list->footer(), nullptr);
}

} // namespace
