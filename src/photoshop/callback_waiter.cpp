#include "photoshop/callback_waiter.h"

#include "core/json.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "net/cancel_token.h"
#include "photoshop/callback_file_watcher.h"
#include "photoshop/ui_completion.h"

#include <QFile>

CallbackWaiter::CallbackWaiter(int answerLimitMs)
    : m_answerLimitMs(answerLimitMs)
{
}

CallbackWaiter::~CallbackWaiter() = default;

QCoro::Task<std::optional<PSCmdResponseEntity>> CallbackWaiter::wait(QString callbackPath, QString tag,
                                                                      std::shared_ptr<CancelToken> cancel)
{
    using Answer = std::optional<PSCmdResponseEntity>;
    if (cancel && cancel->isCancelled())
        co_return std::nullopt;
    UiCompletion<Answer> done;
    auto finished = std::make_shared<bool>(false);
    auto finish = [done, finished](Answer answer) {
        if (*finished)
            return;
        *finished = true;
        done.complete(std::move(answer));
    };
    const qint64 start = TimerService::instance().nowMs();
    const int limitMs = m_answerLimitMs;
    // The poll and the watcher both look through here, so the limit, a half-written file and an
    // older answer are treated alike whichever of them noticed the change.
    auto look = [=] {
        if (*finished)
            return;
        try {
            if (TimerService::instance().nowMs() - start > limitMs) {
                finish(PSCmdResponseEntity::local(-2001));
                return;
            }
            QFile file(callbackPath);
            if (!file.exists())
                return;
            if (!file.open(QIODevice::ReadOnly)) {
                LogX::e(QStringLiteral("Error reading file: ") + file.errorString());
                finish(std::nullopt);
                return;
            }
            const QByteArray bytes = file.readAll();
            const Json json = JsonReader::readText(bytes).value;
            // The plug-in writes the file in place: a text that is not JSON yet is still being
            // written, and the next change or tick reads it again.
            if (json.is_discarded())
                return;
            PSCmdResponseEntity answer = PSCmdResponseEntity::fromJson(json);
            // Another tag is an older answer in the same folder.
            if (answer.callbackTag == tag)
                finish(std::move(answer));
        } catch (...) {
            LogX::e(QStringLiteral("读取ps回调文件异常"));
        }
    };
    // The watcher reads an answer as soon as it is written; the poll stays for the limit and for
    // file systems that report no changes (network shares).
    auto timer = TimerService::instance().start(pollIntervalMs, true, look);
    if (!m_watcher)
        m_watcher = std::make_unique<CallbackFileWatcher>();
    const auto watch = m_watcher->watch(callbackPath, look);
    QMetaObject::Connection cancelling;
    if (cancel)
        cancelling = QObject::connect(cancel.get(), &CancelToken::cancelled, [finish]() mutable { finish(std::nullopt); });
    // Written before the watch began (a fast plug-in answers before its gRPC reply arrives).
    look();
    Answer answer = co_await done;
    QObject::disconnect(cancelling);
    timer->stop();
    co_return answer;
}
