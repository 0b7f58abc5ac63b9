#include "ui/list_load_footer.h"
#include "ui/list_state_view.h"
#include "ui/scale_tap.h"
#include "ui/super_list_view_x.h"
#include "ui/valid_hit.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "net/netx_exception.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <variant>

namespace {

struct FakePage {
    QStringList list;
};

// What the fake source answers for one request: a page of items, a failure of the request layer
// of some kind, or another failure; after `delayMs` on the virtual clock.
struct Answer {
    std::variant<QStringList, NetXErrorType, std::string> outcome;
    int delayMs = 100;
};

// Pages scripted per page number, in request order; records every page asked for. Shared with the
// view, so a load still running when the view goes keeps its source.
class FakePageSource {
public:
    void script(int page, Answer answer) { m_answers[page].push_back(std::move(answer)); }

    QCoro::Task<FakePage> load(int page)
    {
        asked << page;
        std::deque<Answer> &queue = m_answers[page];
        const Answer answer = queue.empty() ? Answer{QStringList{}} : queue.front();
        if (!queue.empty())
            queue.pop_front();
        co_await TimerService::instance().sleep(answer.delayMs);
        if (const auto *kind = std::get_if<NetXErrorType>(&answer.outcome)) {
            switch (*kind) {
            case NetXErrorType::timeout:
                throw NetXTimeoutError(NetXException::timeoutCode, QStringLiteral("timed out"));
            case NetXErrorType::incorrect:
                throw NetXServerError(500, QStringLiteral("bad answer"));
            case NetXErrorType::unknown:
                throw NetXUnknownError(NetXException::unknownCode, QStringLiteral("unknown"));
            case NetXErrorType::interrupt:
                throw NetXInterruptError(NetXException::interruptCode, QStringLiteral("cancelled"));
            }
        }
        if (const auto *other = std::get_if<std::string>(&answer.outcome))
            throw std::logic_error(*other);
        co_return FakePage{std::get<QStringList>(answer.outcome)};
    }

    QList<int> asked;

private:
    std::map<int, std::deque<Answer>> m_answers;
};

// A list of texts: its items as one label when it has any, the state pages otherwise.
class FakeListView : public SuperListViewX<FakePage, QString> {
public:
    FakeListView(std::shared_ptr<FakePageSource> source, std::shared_ptr<I18N> texts,
                 std::shared_ptr<Controller> controller = nullptr)
        : SuperListViewX(std::move(controller))
        , m_source(std::move(source))
        , m_texts(std::move(texts))
    {
    }

    QList<SuperListState> builtStates;

protected:
    QCoro::Task<FakePage> getItemData(int page) override { return m_source->load(page); }
    QList<QString> dataSource(const FakePage &data) override { return data.list; }
    QWidget *childBuilder(SuperListState state) override
    {
        builtStates << state;
        if (state == SuperListState::COMPLETED)
            return new QLabel(controller()->itemList.join(QLatin1Char(',')));
        return new ListStateView(state, m_texts, [this] { reload(); });
    }
    QWidget *loadMoreFooter(RefreshController::LoadStatus status) override
    {
        return new ListLoadFooter(status, m_texts, [this] { refreshController()->requestLoading(); });
    }

private:
    std::shared_ptr<FakePageSource> m_source;
    std::shared_ptr<I18N> m_texts;
};

class SuperListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.install();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
    }
    void TearDown() override
    {
        view.reset();
        TestSupport::drainEvents();
        ErrorGuard::resetHandler();
        SP::closeForTests();
    }

    // Builds the list; its first load starts on the next turn of the event loop.
    void open(std::shared_ptr<FakeListView::Controller> controller = nullptr)
    {
        view = std::make_unique<FakeListView>(source, texts, std::move(controller));
        view->resize(600, 800);
        TestSupport::drainEvents();
    }

    void advance(qint64 ms)
    {
        clock.advance(ms);
        TestSupport::drainEvents();
    }

    FakeListView::Controller &controller() { return *view->controller(); }
    RefreshController::LoadStatus loadStatus() { return view->refreshController()->loadStatus(); }

    template<typename W>
    W *shown(QWidget *slot)
    {
        return qobject_cast<W *>(slot);
    }

    VirtualTimerService clock;
    std::shared_ptr<I18N> texts;
    std::shared_ptr<FakePageSource> source = std::make_shared<FakePageSource>();
    std::unique_ptr<FakeListView> view;
};

struct FirstPageCase {
    const char *label;
    Answer answer;
    SuperListState state;
    RefreshController::RefreshStatus refresh;
};

TEST_F(SuperListTest, theFirstPageDecidesTheListsState)
{
    using Refresh = RefreshController::RefreshStatus;
    const FirstPageCase cases[] = {
        {"items", {QStringList{"a", "b"}}, SuperListState::COMPLETED, Refresh::completed},
        {"no items", {QStringList{}}, SuperListState::EMPTY_DATA, Refresh::completed},
        {"time-out", {NetXErrorType::timeout}, SuperListState::TIMEOUT, Refresh::failed},
        {"server error", {NetXErrorType::incorrect}, SuperListState::ERROR, Refresh::failed},
        {"unknown failure", {NetXErrorType::unknown}, SuperListState::ERROR, Refresh::failed},
        {"cancelled", {NetXErrorType::interrupt}, SuperListState::ERROR, Refresh::failed},
    };
    for (const FirstPageCase &c : cases) {
        SCOPED_TRACE(c.label);
        source = std::make_shared<FakePageSource>();
        source->script(1, c.answer);
        open();
        EXPECT_EQ(controller().state, SuperListState::LOADING);
        ASSERT_NE(shown<ListStateView>(view->body()), nullptr);
        EXPECT_EQ(shown<ListStateView>(view->body())->state(), SuperListState::LOADING);

        advance(100);
        EXPECT_EQ(source->asked, QList<int>{1});
        EXPECT_EQ(controller().state, c.state);
        EXPECT_EQ(view->refreshController()->refreshStatus(), c.refresh);
        EXPECT_EQ(view->builtStates.last(), c.state);
        if (c.state == SuperListState::COMPLETED)
            EXPECT_EQ(shown<QLabel>(view->body())->text(), "a,b");
        else
            EXPECT_EQ(shown<ListStateView>(view->body())->state(), c.state);
    }
}

TEST_F(SuperListTest, aStatePagesButtonLoadsTheFirstPageAgain)
{
    source->script(1, {NetXErrorType::timeout});
    source->script(1, {QStringList{"back"}});
    open();
    advance(100);
    auto *page = shown<ListStateView>(view->body());
    ASSERT_NE(page, nullptr);
    auto *button = page->findChild<QWidget *>(QStringLiteral("stateButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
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
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::loading);
    EXPECT_EQ(shown<ListLoadFooter>(view->footer())->status(), RefreshController::LoadStatus::loading);
    // A second request while the page loads asks for nothing more.
    view->refreshController()->requestLoading();
    advance(100);
    EXPECT_EQ(controller().itemList, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(controller().page, 2);
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::idle);

    view->refreshController()->requestLoading();
    advance(100);
    EXPECT_EQ(controller().page, 2);
    EXPECT_EQ(controller().itemList, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::noMore);
    EXPECT_EQ(shown<ListLoadFooter>(view->footer())->status(), RefreshController::LoadStatus::noMore);
    // No more pages: further requests ask nothing.
    view->refreshController()->requestLoading();
    advance(100);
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
    EXPECT_EQ(controller().page, 1);
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::failed);

    auto *footer = shown<ListLoadFooter>(view->footer());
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
    source->script(1, {QStringList{"slow"}, 2000});
    source->script(1, {QStringList{"fast"}, 500});
    open();
    bool resetDone = false;
    ErrorGuard::spawn("test reset", [&]() -> QCoro::Task<> {
        co_await controller().resetData();
        resetDone = true;
    });
    advance(500);
    EXPECT_TRUE(resetDone);
    EXPECT_EQ(controller().itemList, QStringList{"fast"});
    EXPECT_EQ(controller().state, SuperListState::COMPLETED);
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

    const qsizetype builds = view->builtStates.size();
    TestSupport::runTask([&]() -> QCoro::Task<> {
        auto reset = controller().resetData();
        EXPECT_EQ(controller().page, 1);
        clock.advance(100);
        co_await std::move(reset);
    }());
    EXPECT_EQ(source->asked, (QList<int>{1, 2, 1}));
    EXPECT_EQ(controller().state, SuperListState::EMPTY_DATA);
    EXPECT_TRUE(controller().itemList.isEmpty());
    EXPECT_EQ(loadStatus(), RefreshController::LoadStatus::noMore);
    EXPECT_FALSE(view->builtStates.mid(builds).contains(SuperListState::LOADING));
}

TEST_F(SuperListTest, aLoadThatEndsAfterTheViewWentChangesNothing)
{
    auto kept = std::make_shared<FakeListView::Controller>();
    source->script(1, {QStringList{"first"}});
    source->script(1, {QStringList{"late"}, 1000});
    open(kept);
    advance(100);
    ErrorGuard::spawn("test reset", [kept]() -> QCoro::Task<> { co_await kept->resetData(); });
    view.reset();
    EXPECT_EQ(kept->view(), nullptr);
    advance(1000);
    EXPECT_EQ(source->asked, (QList<int>{1, 1}));
    EXPECT_EQ(kept->itemList, QStringList{"first"});
    EXPECT_EQ(kept->state, SuperListState::COMPLETED);

    // Without a view, a reset only moves back to the first page.
    kept->page = 3;
    TestSupport::runTask(kept->resetData());
    EXPECT_EQ(kept->page, 1);
    EXPECT_EQ(source->asked.size(), 2);
}

TEST_F(SuperListTest, aFailureOutsideTheRequestLayerReachesTheErrorHandler)
{
    QStringList reports;
    ErrorGuard::setHandler([&](const QString &report) { reports << report; });
    source->script(1, {std::string("page parser broke")});
    open();
    advance(100);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("page parser broke"));
    EXPECT_EQ(controller().state, SuperListState::LOADING);
}

TEST_F(SuperListTest, theListHandsItsControllersToItsController)
{
    open();
    EXPECT_EQ(controller().refreshController, view->refreshController());
    EXPECT_EQ(controller().scrollController, view->scrollArea());
    EXPECT_EQ(controller().view(), view.get());
    view->controller()->itemList = {"x", "y"};
    view->controller()->state = SuperListState::COMPLETED;
    view->controller()->refresh();
    TestSupport::drainEvents();
    EXPECT_EQ(shown<QLabel>(view->body())->text(), "x,y");
}

} // namespace
