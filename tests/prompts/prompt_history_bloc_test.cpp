/*
 * Runs PromptHistoryBloc against a real history file. A test seeds entries, calls start(), then
 * adds events directly or through the global bus and checks the resulting state and the file's
 * contents. Deletions stop at a recorded confirmation, which the test answers with confirm() or
 * drops. Seeding comes before start(), so the entries are there when the init event runs.
 */
#include "prompts/prompt_history_bloc.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/string_extensions.h"
#include "model/prompt_manager.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// The time is the key by which events and expectations name an entry. The word text makes "word 1"
// match entries 1, 10, 11 and 12 of twelve.
HistoryListItem entry(int n)
{
    HistoryListItem item;
    item.time = QString::number(1700000000000LL + n);
    PromptWordListItem word;
    word.id = n;
    word.key = QStringLiteral("word %1").arg(n);
    item.promptArr = {word};
    return item;
}

QString timeOf(int n)
{
    return entry(n).time;
}

QStringList timesOf(const QList<HistoryListItem> &items)
{
    QStringList out;
    for (const HistoryListItem &item : items)
        out.append(item.time);
    return out;
}

QStringList times(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out.append(timeOf(n));
    return out;
}

// The history logic on the window's prompt history file, with recorded toasts and confirmations
// that the test answers.
class PromptHistoryBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = StringExtensions::getNativePath(QStringLiteral("Usr")) + QStringLiteral("/prompt_history.json");
        // A file left by an earlier test would add entries to the expected lists, so it goes
        // before the manager is created.
        QFile::remove(path);
        history = std::make_unique<PromptManager>(path);
    }
    void TearDown() override
    {
        // The bloc goes first, as it holds a plain pointer to the history; settle() then lets
        // outstanding work finish while the fixture's other members still exist.
        bloc.reset();
        TestSupport::settle();
    }

    // Entries 1..count, entry `count` the newest.
    void seed(int count)
    {
        for (int n = 1; n <= count; ++n)
            ASSERT_TRUE(history->addHistory(entry(n)));
    }

    void start()
    {
        PromptHistoryBloc::Collaborators with;
        with.history = history.get();
        with.isForbidden = [](const QString &name) { return name == QStringLiteral("badword"); };
        with.showToast = [this](const QString &text) { toasts << text; };
        // Keeps the continuation instead of showing a dialog: running it means yes, dropping it
        // means no. The batch variant copies this function, so both kinds of request land in
        // pending.
        with.confirmDelete = [this](std::function<void()> confirmed) { pending.push_back(std::move(confirmed)); };
        with.confirmBatchDelete = with.confirmDelete;
        bloc = std::make_unique<PromptHistoryBloc>(RouteSettings{QStringLiteral("PROMPT_WORD"), nullptr}, std::move(with));
        bloc->add(PromptHistoryInitEvent{});
        // Waiting for INITED keeps the init's own state from being taken for the answer to the
        // first send().
        ASSERT_TRUE(waitUntil([&] { return bloc->state().viewStat == ViewStat::INITED; }));
    }

    const PromptHistoryState &state() const { return bloc->state(); }

    // Adds the event and waits until the state it leads to was emitted.
    template<typename E>
    void send(E event)
    {
        int emitted = 0;
        // Connected before the event is added, so that a state emitted right away is counted too;
        // disconnected at the end because the lambda refers to the local counter.
        const auto connection = QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] { ++emitted; });
        bloc->add(std::move(event));
        EXPECT_TRUE(waitUntil([&] { return emitted > 0; }));
        TestSupport::drainEvents();
        QObject::disconnect(connection);
    }

    // Adds an event that asks the user first: nothing is emitted until the answer.
    template<typename E>
    void ask(E event)
    {
        bloc->add(std::move(event));
        TestSupport::drainEvents();
    }

    void confirm()
    {
        ASSERT_EQ(pending.size(), 1u);
        // Taken out of pending before it runs, so a request made while it runs would not be wiped
        // with it.
        auto confirmed = std::move(pending.front());
        pending.clear();
        int emitted = 0;
        const auto connection = QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] { ++emitted; });
        confirmed();
        EXPECT_TRUE(waitUntil([&] { return emitted > 0; }));
        TestSupport::drainEvents();
        QObject::disconnect(connection);
    }

    // A fresh manager reads the file again, so the result shows what was saved and not what the
    // bloc holds.
    QStringList storedTimes() { return timesOf(PromptManager(path).getList()); }

    QString path;
    std::unique_ptr<PromptManager> history;
    std::unique_ptr<PromptHistoryBloc> bloc;
    QStringList toasts;
    std::vector<std::function<void()>> pending;
};

TEST_F(PromptHistoryBlocTest, twelveEntries_makePagesOfFiveFiveAndTwo_andPagesBeyondThemAreRefused)
{
    seed(12);
    start();
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 11, 10, 9, 8}));
    send(PageChangeEvent{2});
    EXPECT_EQ(state().historyPageIndex, 2);
    EXPECT_EQ(timesOf(state().currentHistoryList), times({2, 1}));
    for (int refused : {3, -1}) {
        // send() waits for an emission, so even a refused page has to emit a state, with index and
        // rows unchanged.
        send(PageChangeEvent{refused});
        EXPECT_EQ(state().historyPageIndex, 2) << refused;
        EXPECT_EQ(timesOf(state().currentHistoryList), times({2, 1})) << refused;
    }
    // The pager's page input counts from 1.
    int refreshes = 0;
    Subscription rows = registerGlobalEvent<PromptItemRefresh>([&](const PromptItemRefresh &) { ++refreshes; });
    sendEvent(HistoryPageChange{2});
    EXPECT_TRUE(waitUntil([&] { return state().historyPageIndex == 1 && refreshes == 1; }));
    EXPECT_EQ(timesOf(state().currentHistoryList), times({7, 6, 5, 4, 3}));
    rows.cancel();
}

TEST_F(PromptHistoryBlocTest, deletingTheLastRowOfAPage_showsThePageBefore_andCancellingChangesNothing)
{
    seed(11);
    start();
    send(PageChangeEvent{2});
    ASSERT_EQ(timesOf(state().currentHistoryList), times({1}));
    ask(DeletePromptEvent{timeOf(1)});
    pending.clear();  // "think more"
    EXPECT_EQ(storedTimes().size(), 11);
    ask(DeletePromptEvent{timeOf(1)});
    confirm();
    // Ten entries fill two pages, so index 2 no longer exists and the view moves back to index 1.
    EXPECT_EQ(state().historyPageIndex, 1);
    EXPECT_EQ(timesOf(state().currentHistoryList), times({6, 5, 4, 3, 2}));
    EXPECT_FALSE(storedTimes().contains(timeOf(1)));
}

TEST_F(PromptHistoryBlocTest, deletingTheOnlyEntry_leavesPageOneWithNothingToShow)
{
    seed(1);
    start();
    ask(DeletePromptEvent{timeOf(1)});
    confirm();
    // Stepping back stops at 0, so an empty history does not give index -1.
    EXPECT_EQ(state().historyPageIndex, 0);
    EXPECT_TRUE(state().currentHistoryList.isEmpty());
    EXPECT_EQ(bloc->shownCount(), 0);
}

TEST_F(PromptHistoryBlocTest, search_pagesTheHits_refusesPagesBeyondThem_andAnEmptyTextShowsTheWholeHistory)
{
    seed(12);
    start();
    // Leaving the first page beforehand makes the index 0 below proof that a search starts over.
    send(PageChangeEvent{1});
    // The search comes over the global bus and not through send(), so the test waits for the flag
    // in the state.
    sendEvent(SeacrhHistory{QStringLiteral("word 1")});
    ASSERT_TRUE(waitUntil([&] { return state().isSearch; }));
    TestSupport::drainEvents();
    EXPECT_EQ(state().historyPageIndex, 0);
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 11, 10, 1}));
    EXPECT_EQ(bloc->shownCount(), 4);
    // The whole history has a second page; the hits have not.
    send(PageChangeEvent{1});
    EXPECT_EQ(state().historyPageIndex, 0);
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 11, 10, 1}));

    sendEvent(SeacrhHistory{QString()});
    ASSERT_TRUE(waitUntil([&] { return !state().isSearch; }));
    TestSupport::drainEvents();
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 11, 10, 9, 8}));
    EXPECT_EQ(bloc->shownCount(), 12);
}

// A pasted text of megabytes is searched as far as a prompt could hold it: its first terms still
// find their entries, and the state (which every tile marks its matches with) keeps no more.
TEST_F(PromptHistoryBlocTest, aSearchTextLongerThanAPrompt_isCutToThePromptsLimit)
{
    seed(12);
    start();
    // 7 + 140000 * 12 = 1680007 characters. The cut keeps the front, and no entry contains
    // masterpiece, so the hits come from "word 1" alone.
    const QString pasted = QStringLiteral("word 1,") + QStringLiteral("masterpiece,").repeated(140000);
    sendEvent(SeacrhHistory{pasted});
    ASSERT_TRUE(waitUntil([&] { return state().isSearch; }));
    TestSupport::drainEvents();
    EXPECT_EQ(state().searchKey, pasted.left(PromptHistoryBloc::maxSearchLength));
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 11, 10, 1}));
}

TEST_F(PromptHistoryBlocTest, deletingWhileSearching_showsTheHitsThatAreLeft)
{
    seed(12);
    start();
    sendEvent(SeacrhHistory{QStringLiteral("word 1")});
    ASSERT_TRUE(waitUntil([&] { return state().isSearch; }));
    TestSupport::drainEvents();
    ask(DeletePromptEvent{timeOf(11)});
    confirm();
    // The search still holds after a delete: without it the first page would be 12, 10, 9, 8, 7.
    EXPECT_EQ(timesOf(state().currentHistoryList), times({12, 10, 1}));
}

TEST_F(PromptHistoryBlocTest, selectAllThenOneOff_countsOneLess_andSelectingItAgainSelectsAll_acrossBatchModeOffAndOn)
{
    seed(7);
    start();
    send(EditStateEvent{});
    EXPECT_TRUE(state().isEdit);
    send(SelectAllEvent{true});
    // Seven, not the five on the page: selecting all reaches beyond the rows shown.
    EXPECT_EQ(state().selectItems.size(), 7);
    send(SingleSelectEvent{timeOf(3), false});
    EXPECT_FALSE(state().selectAll);
    EXPECT_EQ(state().selectItems.size(), 6);
    EXPECT_FALSE(state().isSelected(timeOf(3)));
    send(EditStateEvent{});
    send(EditStateEvent{});
    // Two toggles leave batch mode on again with the six still chosen; adding the missing one then
    // makes selectAll true without a SelectAllEvent.
    EXPECT_EQ(state().selectItems.size(), 6);
    send(SingleSelectEvent{timeOf(3), true});
    EXPECT_TRUE(state().selectAll);
    EXPECT_EQ(state().selectItems.size(), 7);
    send(SelectAllEvent{false});
    EXPECT_TRUE(state().selectItems.isEmpty());
}

TEST_F(PromptHistoryBlocTest, selectAllWhileASearchShowsThreeOfTwenty_selectsAndDeletesAllTwenty)
{
    seed(20);
    start();
    // Terms may be divided by a full-width or an ordinary comma, and an entry matching one of them
    // is a hit.
    sendEvent(SeacrhHistory{QStringLiteral("word 20，word 19,word 18")});
    ASSERT_TRUE(waitUntil([&] { return state().isSearch; }));
    TestSupport::drainEvents();
    ASSERT_EQ(bloc->shownCount(), 3);
    send(SelectAllEvent{true});
    EXPECT_EQ(state().selectItems.size(), 20);
    ask(BatchDeleteEvent{{}});  // nothing chosen: no dialog
    EXPECT_TRUE(pending.empty());
    // The selection holds all twenty, so the delete is not limited to the three hits.
    ask(BatchDeleteEvent{state().selectItems});
    confirm();
    EXPECT_TRUE(storedTimes().isEmpty());
    EXPECT_TRUE(state().selectItems.isEmpty());
    EXPECT_TRUE(state().currentHistoryList.isEmpty());
}

TEST_F(PromptHistoryBlocTest, aForbiddenName_isStoredEmptyWithTheToast_andAnyOtherNameAsGiven)
{
    seed(2);
    start();
    send(ModifyNameEvent{timeOf(2), QStringLiteral("sunset")});
    EXPECT_EQ(PromptManager(path).getList().at(0).name, "sunset");
    EXPECT_TRUE(toasts.isEmpty());
    send(ModifyNameEvent{timeOf(2), QStringLiteral("badword")});
    // The forbidden name also replaces the earlier one: sunset is gone and not kept.
    EXPECT_EQ(PromptManager(path).getList().at(0).name, "");
    EXPECT_EQ(toasts, QStringList{QString::fromUtf8(PromptHistoryBloc::forbiddenNameText)});
}

TEST_F(PromptHistoryBlocTest, leavingThePagerInput_goesToThePageWrittenInIt_unlessItHoldsNoNumber)
{
    seed(12);
    start();
    for (const QString &text : {QString(), QStringLiteral("x")}) {
        state().tabInputCtrl->setText(text);
        state().tabEditFocusNode_after->setFocused(true);
        state().tabEditFocusNode_after->setFocused(false);
        TestSupport::drainEvents();
        EXPECT_EQ(state().historyPageIndex, 0) << text.toStdString();
    }
    // Both focus nodes work on the same text control. The written 3 counts from 1, so it leads to
    // index 2, the last of three pages.
    state().tabInputCtrl->setText(QStringLiteral("3"));
    state().tabEditFocusNode_before->setFocused(true);
    state().tabEditFocusNode_before->setFocused(false);
    EXPECT_TRUE(waitUntil([&] { return state().historyPageIndex == 2; }));
}

// The main window (a process of its own) adds entries while the history tab is open; each edit
// of the tab afterwards keeps them.
TEST_F(PromptHistoryBlocTest, entriesAnotherProcessAdds_surviveARenameADeleteAndABatchDelete)
{
    seed(6);
    start();
    auto mainWindowAdds = [](const QString &prefix) {
        QProcess mainWindow;
        mainWindow.setProcessChannelMode(QProcess::ForwardedChannels);
        // The helper adds one entry whose time is the prefix followed by 0, such as main0.
        // waitForFinished() returns false on a timeout or a failed start, so either one fails the
        // test.
        mainWindow.start(QStringLiteral(MODEL_TEST_HELPER), {QStringLiteral("add"), prefix, QStringLiteral("1")});
        return mainWindow.waitForFinished(30000) && mainWindow.exitCode() == 0;
    };

    ASSERT_TRUE(mainWindowAdds(QStringLiteral("main")));
    send(ModifyNameEvent{timeOf(6), QStringLiteral("renamed")});
    // The additions fall between the edits, so an edit that wrote back a list read earlier would
    // lose them.
    ASSERT_TRUE(mainWindowAdds(QStringLiteral("second")));
    ask(DeletePromptEvent{timeOf(5)});
    confirm();
    ASSERT_TRUE(mainWindowAdds(QStringLiteral("third")));
    ask(BatchDeleteEvent{{entry(4), entry(3)}});
    confirm();

    const QList<HistoryListItem> stored = PromptManager(path).getList();
    EXPECT_EQ(timesOf(stored), (QStringList{QStringLiteral("third0"), QStringLiteral("second0"), QStringLiteral("main0")}
                                + times({6, 2, 1})));
    // Three added entries come before it, so index 3 is entry 6, whose new name survived both
    // deletes.
    EXPECT_EQ(stored.at(3).name, "renamed");
}

} // namespace
