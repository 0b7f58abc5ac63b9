// The prompt words window's link to the other windows: the categories and the usage log from
// the window's sources, answered after a wait as the window channel answers.
#include "support/test_support.h"

#include "app/prompt_window_link.h"
#include "core/timer_service.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

// Asks the link for the categories and sends it one log entry, first with both sources set and
// then with neither. With sources, the list has to come through whole, sub-items included, and the
// log entry has to arrive unchanged. Without them, the list is empty and logging does nothing.
TEST(PromptWindowLink, answersTheCategoriesItsSourceAnswersAfterAWait_andNoneWithoutASource)
{
    PromptTypeItem people;
    people.id = 1;
    people.name = QStringLiteral("人物");
    people.sub = {PromptTypeSubItem{11, QStringLiteral("表情")}, PromptTypeSubItem{12, QStringLiteral("发型")}};
    PromptTypeItem scenery;
    scenery.id = 2;
    scenery.name = QStringLiteral("风景");
    std::vector<std::pair<QString, QString>> logged;
    PromptWindowLink::Sources sources;
    // The captured items live in the lambda object, not in the coroutine's frame, so that object
    // has to outlive the wait.
    sources.categories = [people, scenery]() -> QCoro::Task<QList<PromptTypeItem>> {
        // Suspends the source, so the link is tested with an answer that is not ready at once.
        co_await TimerService::instance().sleep(1);
        co_return QList<PromptTypeItem>{people, scenery};
    };
    sources.log = [&logged](const QString &event, const QString &value) { logged.emplace_back(event, value); };
    PromptWindowLink link(sources);

    const QList<PromptTypeItem> answered = runTask(link.getPromptTypeList());
    ASSERT_EQ(answered.size(), 2);
    EXPECT_EQ(answered[0].name, QStringLiteral("人物"));
    ASSERT_EQ(answered[0].sub.size(), 2);
    EXPECT_EQ(answered[0].sub[1].name, QStringLiteral("发型"));
    EXPECT_EQ(answered[1].id, 2);
    link.sendAliLog(QStringLiteral("select_prompt"), QString());
    EXPECT_EQ(logged, (std::vector<std::pair<QString, QString>>{{QStringLiteral("select_prompt"), QString()}}));

    PromptWindowLink bare(PromptWindowLink::Sources{});
    EXPECT_TRUE(runTask(bare.getPromptTypeList()).isEmpty());
    bare.sendAliLog(QStringLiteral("select_prompt"), QString());
}
