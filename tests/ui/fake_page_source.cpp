/*
 * Records the request at once, takes that page's next scripted answer, waits out its delay, then
 * returns the page or throws.
 */
#include "ui/fake_page_source.h"

#include "core/timer_service.h"

#include <stdexcept>

QCoro::Task<FakePage> FakePageSource::load(int page)
{
    asked << page;
    std::deque<Answer> &queue = m_answers[page];
    // Copied, since the pop destroys the queued one; an unscripted page comes back empty after 100
    // ms.
    const Answer answer = queue.empty() ? Answer{QStringList{}} : queue.front();
    if (!queue.empty())
        queue.pop_front();
    co_await TimerService::instance().sleep(answer.delayMs);
    if (const auto *kind = std::get_if<PageLoadFailure::Kind>(&answer.outcome))
        throw PageLoadFailure(*kind, "scripted failure");
    if (const auto *other = std::get_if<std::string>(&answer.outcome))
        throw std::logic_error(*other);
    co_return FakePage{std::get<QStringList>(answer.outcome)};
}
