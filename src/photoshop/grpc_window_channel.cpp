/*
 * Turns each question to the main window into one named event on the PsEvent client, and the reply
 * into a typed value. Questions answered in JSON go through askJson and decode, with records()
 * picking out a list; the others use the reply's text as it stands. A missing reply gives each
 * method its own fallback, but a reply that is not JSON throws out of the awaited task, so callers
 * of the JSON questions must expect both.
 */
#include "photoshop/grpc_window_channel.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "model/history_list_item.h"
#include "model/typed_json.h"
#include "photoshop/i_art_style_categories.h"
#include "photoshop/ps_event.h"

namespace {

Json decode(const QString &name, const QString &text)
{
    JsonReader::Reading reading = JsonReader::readText(text.toUtf8());
    if (reading.value.is_discarded())
        throw std::runtime_error(name.toStdString() + ": the reply is not JSON: " + reading.error.toStdString());
    // A member of a local is not moved implicitly on return; without std::move the whole document
    // would be copied.
    return std::move(reading.value);
}

template<typename T>
QList<T> records(const Json &reply, const char *key)
{
    // end() stands for "not found", so a reply that is no object, lacks the key or holds something
    // other than an array there gives an empty list.
    const auto found = reply.is_object() ? reply.find(key) : reply.end();
    return found != reply.end() && found->is_array() ? TypedJson::records<T>(*found) : QList<T>();
}

} // namespace

GrpcWindowChannel::GrpcWindowChannel(std::shared_ptr<PsEvent> client, std::shared_ptr<IArtStyleCategories> styleCategories)
    : m_client(std::move(client))
    , m_styleCategories(std::move(styleCategories))
{
}

GrpcWindowChannel::~GrpcWindowChannel() = default;

QCoro::Task<std::optional<Json>> GrpcWindowChannel::askJson(QString name)
{
    // The pointer returned by client() is a temporary that lasts to the end of this full
    // expression, and so across the wait. `name` is taken by value because decode needs it
    // afterwards.
    const auto reply = co_await client()->onEvent(name);
    if (!reply)
        co_return std::nullopt;
    co_return decode(name, reply->msg);
}

QCoro::Task<bool> GrpcWindowChannel::checkAIIsGenerating()
{
    const auto reply = co_await askJson(QStringLiteral("checkIsGenerating"));
    // value() throws on anything but an object, hence the test before it. Only a JSON true counts:
    // 1 or "true" compares unequal.
    co_return reply && reply->is_object() && reply->value("isGenerating", Json()) == true;
}

void GrpcWindowChannel::sendAliLog(const QString &event, const QString &value)
{
    ErrorGuard::spawn("GrpcWindowChannel::sendAliLog", [this, event, value]() { return deliverAliLog(event, value); });
}

QCoro::Task<> GrpcWindowChannel::deliverAliLog(QString event, QString value)
{
    // Taken before the wait: the channel need not outlive the request.
    const std::shared_ptr<PsEvent> channel = client();
    // The nested braces form an object: event "open" with value "1" becomes {"e":"open","ev":"1"}.
    const QString data = QString::fromStdString(Json{{"e", event.toStdString()}, {"ev", value.toStdString()}}.dump());
    auto sending = channel->onEvent(QStringLiteral("sendAliLog"), data);
    co_await sending;
}

QCoro::Task<QString> GrpcWindowChannel::closeSubWindowWindowId(int windowId)
{
    const auto reply = co_await client()->onEvent(QStringLiteral("closeSubWindowWindowId"), QString::number(windowId));
    co_return reply ? reply->msg : QString();
}

QCoro::Task<QList<MixType>> GrpcWindowChannel::getMixStyleList()
{
    // Taken before the wait, which the channel need not outlive.
    const std::shared_ptr<IArtStyleCategories> categories = m_styleCategories;
    const auto reply = co_await askJson(QStringLiteral("getMixStyleList"));
    // Leaving here keeps this window's categories. A reply without a usable list goes on instead
    // and replaces them with an empty one.
    if (!reply)
        co_return QList<MixType>();
    QList<MixType> list = records<MixType>(*reply, "mixStyleList");
    if (categories)
        categories->replaceMixStyleList(list);
    co_return list;
}

QCoro::Task<Json> GrpcWindowChannel::getCommonParams()
{
    const auto reply = co_await askJson(QStringLiteral("commonParams"));
    if (!reply || !reply->is_object())
        co_return Json::object();
    // The parameters sit one level down, under a key named like the event; a reply without that
    // key gives an empty object.
    co_return reply->value("commonParams", Json::object());
}

QCoro::Task<QList<PromptTypeItem>> GrpcWindowChannel::getPromptTypeList()
{
    const auto reply = co_await askJson(QStringLiteral("promptTypeList"));
    if (!reply)
        co_return QList<PromptTypeItem>();
    co_return records<PromptTypeItem>(*reply, "promptTypeList");
}

QCoro::Task<AIOperateKey> GrpcWindowChannel::getCurrentAIOperate()
{
    const auto reply = co_await askJson(QStringLiteral("getCurrentAIOperate"));
    if (!reply)
        co_return AIOperateKey::text_to_pic;
    // A reply without a string here is looked up as an empty name, unlike a missing reply, which
    // has returned above. get<std::string>() would throw on another type.
    const Json name = reply->is_object() ? reply->value("currentAIOperate", Json()) : Json();
    co_return AIOperateKeyFromString(name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString());
}

QCoro::Task<QString> GrpcWindowChannel::getQiniuDomain()
{
    const auto reply = co_await client()->onEvent(QStringLiteral("getQiniuDomain"), QString(), m_startupDeadlineMs);
    // The built-in base stands in only for a missing reply; an empty text counts as an answer and
    // is returned.
    co_return reply ? reply->msg : Constants::qiniuDomain();
}

QCoro::Task<QString> GrpcWindowChannel::getPrivateHost()
{
    const auto reply = co_await client()->onEvent(QStringLiteral("getPrivateHost"), QString(), m_startupDeadlineMs);
    co_return reply ? reply->msg : QString();
}

QCoro::Task<bool> GrpcWindowChannel::saveSubWindowPrompt(HistoryListItem item)
{
    const QString data = QString::fromStdString(item.toJson().dump());
    const auto reply = co_await client()->onEvent(QStringLiteral("saveSubWindowPrompt"), data);
    // Any reply counts as taken; its text is not read.
    co_return reply.has_value();
}
