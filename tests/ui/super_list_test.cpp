/*
 * Tests the paged list's state machine: how answers to first-page, load-more and reset requests
 * change the controller's state, items and page number, the refresh and load statuses, and the
 * widget shown. A scripted source supplies answers with delays on a virtual clock, so a test can
 * stop between request and answer and look at the state in between. Opening the list queues its
 * first load, and moving the clock completes it. The view logs the states it builds, which shows
 * states that were passed through as well as the last one.
 */
#include "ui/controls/scale_tap.h"
#include "ui/lists/common_list_view_x.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/lists/load_more_footer.h"
#include "ui/lists/super_list_view_wrapper.h"
#include "ui/loading/loading_box.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "net/netx_exception.h"
#include "support/test_support.h"
#include "ui/fake_page_source.h"
#include "ui/list_view_test_base.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A list of texts: its items as one label when it has any, the state pages otherwise.
class FakeListView : public CommonListViewX<FakePage, QString> {
public:
    FakeListView(std::shared_ptr<FakePageSource> source, std::shared_ptr<I18N> texts,
                 std::shared_ptr<Controller> controller = nullptr)
        : CommonListViewX(std::move(texts), std::move(controller))
        , m_source(std::move(source))
    {
    }

    // Grows with every build, so a test can tell that a state was never shown, which the final
    // body alone could not prove.
    QList<SuperListState> builtStates;

protected:
    QCoro::Task<FakePage> getItemData(int page) override { return m_source->load(page); }
    QList<QString> dataSource(const FakePage &data) override { return data.list; }
    QWidget *childBuilder(SuperListState state) override
    {
        builtStates << state;
        // Both retry callbacks given to the builder do the same thing: load the first page again.
        const auto reload = [this] { this->reload(); };
        return SuperListViewWrapper(texts()).builder(
            state, [this] { return new QLabel(controller()->itemList.join(QLatin1Char(','))); }, reload, reload, {});
    }

private:
    std::shared_ptr<FakePageSource> m_source;
};

class SuperListTest : public ListViewTestBase {
protected:
    void TearDown() override
    {
        // The view is deleted while the base fixture is still up.
        view.reset();
        ListViewTestBase::TearDown();
    }

    // Builds the list; its first load starts on the next turn of the event loop.
    void open(std::shared_ptr<FakeListView::Controller> controller = nullptr)
    {
        // Without a controller argument the view still ends up with one, which the accessors below
        // rely on.
        view = std::make_unique<FakeListView>(source, texts, std::move(controller));
        view->resize(600, 800);
        TestSupport::drainEvents();
    }

    FakeListView::Controller &controller() { return *view->controller(); }
    RefreshController::LoadStatus loadStatus() { return view->refreshController()->loadStatus(); }

    // Null when the slot is empty or holds another kind of widget, so a test can check for absence
    // as well as presence.
    template<typename W>
    W *shown(QWidget *slot)
    {
        return qobject_cast<W *>(slot);
    }

    // What the list's body shows: "loading", the text of a state page, or "items: " and the items.
    QString bodyShows()
    {
        // Anything that is not one of the three known widgets, an empty body included, falls
        // through to \"nothing\".
        if (shown<LoadingBox>(view->body()))
            return QStringLiteral("loading");
        if (auto *page = shown<EmptyStateWidget>(view->body()))
            return page->textLabel()->text();
        if (auto *items = shown<QLabel>(view->body()))
            return QStringLiteral("items: ") + items->text();
        return QStringLiteral("nothing");
    }

    std::shared_ptr<FakePageSource> source = std::make_shared<FakePageSource>();
    std::unique_ptr<FakeListView> view;
};

struct FirstPageCase {
    const char *label;
    Answer answer;
    SuperListState state;
    RefreshController::RefreshStatus refresh;
    // The body's text, when not a language text.
    QString shows;
    // Left unset for the case with items, which has its text in shows; the others name a language
    // text here.
    std::optional<LangKey> showsText = std::nullopt;
};

TEST_F(SuperListTest, theFirstPageDecidesTheListsState)
{
    using Refresh = RefreshController::RefreshStatus;
    // An empty page is a completed refresh and not a failed one. A time-out has a state of its
    // own, while the other failures, a cancelled request among them, all end as ERROR.
    const FirstPageCase cases[] = {
        {"items", {QStringList{"a", "b"}}, SuperListState::COMPLETED, Refresh::completed, "items: a,b"},
        {"no items", {QStringList{}}, SuperListState::EMPTY_DATA, Refresh::completed, {}, LangKey::content_empty},
        {"time-out", {NetXErrorType::timeout}, SuperListState::TIMEOUT, Refresh::failed, {}, LangKey::load_timeout},
        {"server error", {NetXErrorType::incorrect}, SuperListState::ERROR, Refresh::failed, {}, LangKey::now_error},
        {"unknown failure", {NetXErrorType::unknown}, SuperListState::ERROR, Refresh::failed, {}, LangKey::now_error},
        {"cancelled", {NetXErrorType::interrupt}, SuperListState::ERROR, Refresh::failed, {}, LangKey::now_error},
    };
    for (const FirstPageCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own source, so the recorded requests hold just this case's single
        // load.
        source = std::make_shared<FakePageSource>();
        source->script(1, c.answer);
        open();
        // The load has started but the clock has not moved, so this is the state before any
        // answer.
        EXPECT_EQ(controller().state, SuperListState::LOADING);
        EXPECT_EQ(bodyShows(), "loading");

        advance(100);
        EXPECT_EQ(source->asked, QList<int>{1});
        EXPECT_EQ(controller().state, c.state);
        EXPECT_EQ(view->refreshController()->refreshStatus(), c.refresh);
        EXPECT_EQ(view->builtStates.last(), c.state);
        EXPECT_EQ(bodyShows(), c.showsText ? texts->text(*c.showsText) : c.shows);
    }
}

TEST_F(SuperListTest, aStatePagesButtonLoadsTheFirstPageAgain)
{
    // The answers for page 1 are used in order, so the first load fails and the button's load
    // succeeds.
    source->script(1, {NetXErrorType::timeout});
    source->script(1, {QStringList{"back"}});
    open();
    advance(100);
    auto *page = shown<EmptyStateWidget>(view->body());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->button(), nullptr);
    QTest::mouseClick(page->button(), Qt::LeftButton);
    TestSupport::drainEvents();
    EXPECT_EQ(controller().state, SuperListState::LOADING);
    advance(100);
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
    EXPECT_EQ(controller().itemList, QStringList{"back"});
    EXPECT_EQ(source->asked, (QList<int>{1, 1}));
}

TEST_F(SuperListTest, loadMoreAppendsPagesUntilOneComesBackEmpty)
{
    source->script(1, {QStringList{"a", "b"}});
    source->script(2, {QStringList{"c"}});
    source->script(3, {QStringList{}});
    open();
    advance(100);

    view->refreshController()->requestLoading();
    // No events are handled in between: the request sets the status and the footer at once, which
    // is what lets the second request below be recognised as a repeat.
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::loading);
    EXPECT_EQ(shown<LoadMoreFooter>(view->footer())->status(), RefreshController::LoadStatus::loading);
    // A second request while the page loads asks for nothing more.
    view->refreshController()->requestLoading();
    advance(100);
    EXPECT_EQ(controller().itemList, (QStringList{"a", "b", "c"}));
    // The page number moves on only once the page has brought items.
    EXPECT_EQ(controller().page, 2);
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::idle);

    view->refreshController()->requestLoading();
    advance(100);
    // Page 3 was asked for but came back empty, so the number stays at the last page that had
    // items.
    EXPECT_EQ(controller().page, 2);
    EXPECT_EQ(controller().itemList, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::noMore);
    EXPECT_EQ(shown<LoadMoreFooter>(view->footer())->status(), RefreshController::LoadStatus::noMore);
    // No more pages: further requests ask nothing.
    view->refreshController()->requestLoading();
    advance(100);
    // Four load-more requests were made but only two reached the source: the one during a load and
    // the one after the end were dropped.
    EXPECT_EQ(source->asked, (QList<int>{1, 2, 3}));
    // Load-more never shows the loading state.
    EXPECT_EQ(view->builtStates.count(SuperListState::LOADING), 1);
}

TEST_F(SuperListTest, aFailedLoadMoreKeepsTheItemsAndRetriesFromTheFooter)
{
    source->script(1, {QStringList{"a"}});
    source->script(2, {NetXErrorType::incorrect});
    source->script(2, {QStringList{"b"}});
    open();
    advance(100);
    view->refreshController()->requestLoading();
    advance(100);
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
    EXPECT_EQ(controller().itemList, QStringList{"a"});
    // A failed page leaves the number at 1, so the retry works out page 2 again and skips nothing.
    EXPECT_EQ(controller().page, 1);
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::failed);

    auto *footer = shown<LoadMoreFooter>(view->footer());
    ASSERT_NE(footer, nullptr);
    auto *retry = footer->findChild<ScaleTap *>();
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    advance(100);
    EXPECT_EQ(controller().itemList, (QStringList{"a", "b"}));
    EXPECT_EQ(controller().page, 2);
    EXPECT_EQ(source->asked, (QList<int>{1, 2, 2}));
}

TEST_F(SuperListTest, overlappingLoadsLeaveTheItemsOfTheOneThatFinishedLast)
{
    // Two loads of page 1 overlap: the first one started answers after 2000 ms, the second after
    // 500 ms.
    source->script(1, {QStringList{"slow"}, 2000});
    source->script(1, {QStringList{"fast"}, 500});
    open();
    bool resetDone = false;
    // The reset is started without waiting for it, so that the test can go on to move the clock
    // while both loads are pending. It writes to a local variable and is finished by the 500 ms
    // step below.
    ErrorGuard::spawn("test reset", [&]() -> QCoro::Task<> {
        co_await controller().resetData();
        resetDone = true;
    });
    advance(500);
    EXPECT_TRUE(resetDone);
    EXPECT_EQ(controller().itemList, QStringList{"fast"});
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
    // The clock is now at 500 + 1500 = 2000 ms, when the older load ends and overwrites the newer
    // items. What counts is the order of finishing, not of starting.
    advance(1500);
    EXPECT_EQ(controller().itemList, QStringList{"slow"});
    EXPECT_EQ(source->asked, (QList<int>{1, 1}));
}

TEST_F(SuperListTest, aResetReloadsTheFirstPageWithoutShowingTheLoadingState)
{
    source->script(1, {QStringList{"a"}});
    source->script(2, {QStringList{"b"}});
    source->script(1, {QStringList{}});
    open();
    advance(100);
    view->refreshController()->requestLoading();
    advance(100);
    ASSERT_EQ(controller().page, 2);

    // Marks the end of the log before the reset, as the first load has already put a LOADING entry
    // in it.
    const qsizetype builds = view->builtStates.size();
    TestSupport::runTask([&]() -> QCoro::Task<> {
        auto reset = controller().resetData();
        // The page number goes back to 1 as soon as the reset starts, before its answer is in.
        EXPECT_EQ(controller().page, 1);
        // The clock moves while the reset is pending; awaiting it first would leave nothing to
        // release the answer.
        clock.advance(100);
        co_await std::move(reset);
    }());
    EXPECT_EQ(source->asked, (QList<int>{1, 2, 1}));
    EXPECT_EQ(controller().state, SuperListState::EMPTY_DATA);
    EXPECT_TRUE(controller().itemList.isEmpty());
    // An empty first page also ends the list, so load-more has nothing left to ask for.
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::noMore);
    EXPECT_FALSE(view->builtStates.mid(builds).contains(SuperListState::LOADING));
}

TEST_F(SuperListTest, aLoadThatEndsAfterTheViewWentChangesNothing)
{
    // Holding the controller here keeps it alive after the view is deleted, so its fields can
    // still be read.
    auto kept = std::make_shared<FakeListView::Controller>();
    source->script(1, {QStringList{"first"}});
    source->script(1, {QStringList{"late"}, 1000});
    open(kept);
    advance(100);
    ErrorGuard::spawn("test reset", [kept]() -> QCoro::Task<> { co_await kept->resetData(); });
    // The view goes while the second load still has 1000 ms to run.
    view.reset();
    EXPECT_EQ(kept->view(), nullptr);
    // The late answer arrives now, with no view to take it, and \"late\" must not replace
    // \"first\".
    advance(1000);
    EXPECT_EQ(source->asked, (QList<int>{1, 1}));
    EXPECT_EQ(kept->itemList, QStringList{"first"});
    EXPECT_EQ(kept->state, SuperListState::COMPLETED);

    // Without a view, a reset only moves back to the first page.
    kept->page = 3;
    TestSupport::runTask(kept->resetData());
    EXPECT_EQ(kept->page, 1);
    // Still the two requests from before: a reset without a view asks the source for nothing.
    EXPECT_EQ(source->asked.size(), 2);
}

TEST_F(SuperListTest, aFailureOutsideTheRequestLayerReachesTheErrorHandler)
{
    QStringList reports;
    ErrorGuard::setHandler([&](const QString &report) { reports << report; });
    // A plain text as answer stands for a failure that is not one of the network error types.
    source->script(1, {std::string("page parser broke")});
    open();
    advance(100);
    // Checked with ASSERT because first() on an empty list is not allowed.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("page parser broke"));
    // Such a failure goes to the handler and does not become a state page, so the list stays as it
    // was when the load began.
    EXPECT_EQ(controller().state, SuperListState::LOADING);
}

TEST_F(SuperListTest, theListHandsItsControllersToItsController)
{
    open();
    EXPECT_EQ(controller().refreshController, view->refreshController());
    EXPECT_EQ(controller().scrollController, view->scrollArea());
    EXPECT_EQ(controller().view(), view.get());
    // The fields are written directly, which by itself redraws nothing; the refresh call is what
    // makes the view build from them.
    view->controller()->itemList = {"x", "y"};
    view->controller()->state = SuperListState::COMPLETED;
    view->controller()->refresh();
    TestSupport::drainEvents();
    EXPECT_EQ(bodyShows(), "items: x,y");
}

} // namespace
