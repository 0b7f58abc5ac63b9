/*
 * Sorts a reply body into three results: no answer, a bad answer, or the envelope's code, msg and
 * data. parse() reads at once and read() awaits the reading; both turn away an absent or empty
 * body themselves and leave the judging of the decoded JSON to of().
 */
#include "net/base_response.h"

#include "core/cancel_flag.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "net/answer_text.h"
#include "net/net_settings.h"

namespace Envelope {

namespace {

Parsed bad(const QString &reason)
{
    LogX::e(QStringLiteral("返回数据不是约定格式：") + reason);
    return Parsed{badAnswerCode, QString::fromLatin1(badAnswerMsg), std::nullopt};
}

Parsed noAnswer()
{
    return Parsed{noAnswerCode, QString::fromLatin1(noAnswerMsg), std::nullopt};
}

} // namespace

Parsed parse(const std::optional<QByteArray> &body)
{
    if (!body || body->isEmpty())
        return noAnswer();
    return of(AnswerText::readJsonNow(*body, NetSettings::maxReplyBytes()));
}

QCoro::Task<Parsed> read(std::optional<QByteArray> body, qint64 cap, std::shared_ptr<const CancelFlag> cancel)
{
    if (!body || body->isEmpty())
        co_return noAnswer();
    // The body is moved into the reading, so it must not be used after this line.
    auto reading = AnswerText::readJson(std::move(*body), cap, std::move(cancel));
    JsonReader::Reading done = co_await reading;
    co_return of(std::move(done));
}

Parsed of(JsonReader::Reading reading)
{
    Json &decoded = reading.value;
    // Asked before the value is looked at, so a cancelled reading counts as no answer and is not
    // logged as a malformed one.
    if (reading.cancelled)
        return noAnswer();
    if (decoded.is_discarded())
        return bad(reading.tooLarge ? reading.error : QStringLiteral("not JSON"));
    if (!decoded.is_object())
        return bad(QStringLiteral("not a JSON object"));

    Parsed parsed;
    // A missing or null code leaves parsed.code empty, and isOK() is then false.
    if (auto code = decoded.find("code"); code != decoded.end() && !code->is_null()) {
        // No conversion is made: 1 passes, while 1.0 and "1" make the whole answer bad.
        if (!code->is_number_integer())
            return bad(QStringLiteral("\"code\" is not an integer"));
        parsed.code = code->get<int>();
    }
    if (auto msg = decoded.find("msg"); msg != decoded.end() && !msg->is_null()) {
        if (!msg->is_string())
            return bad(QStringLiteral("\"msg\" is not a text"));
        parsed.msg = QString::fromStdString(msg->get<std::string>());
    }
    if (auto data = decoded.find("data"); data != decoded.end() && !data->is_null()
        && !(data->is_string() && data->get_ref<const std::string &>() == "null"))
        parsed.data = std::move(*data);
    return parsed;
}

void logBadData(const QString &reason)
{
    LogX::e(QStringLiteral("返回数据与记录不符：") + reason);
}

} // namespace Envelope
