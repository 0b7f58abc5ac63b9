#include "ui/fake_page_source.h"

#include "core/timer_service.h"

#include <stdexcept>

QCoro::Task<FakePage> FakePageSource::load(int page)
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
