#include "core/json_task.h"

#include "core/future_result.h"

#include <QtConcurrent/QtConcurrentRun>

namespace JsonTask {

QCoro::Task<JsonReader::Reading> read(QByteArray text, JsonReader::Limits limits)
{
    if (text.size() < inlineBytes)
        co_return JsonReader::read(text, limits);
    auto reading = FutureResult::take(QtConcurrent::run(
        [](QByteArray bytes, JsonReader::Limits bounds) {
            JsonReader::Reading done = JsonReader::read(bytes, bounds);
            bytes = QByteArray();
            return done;
        },
        std::move(text), limits));
    co_return co_await reading;
}

} // namespace JsonTask
