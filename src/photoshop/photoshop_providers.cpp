/*
 * Adapts the services of a window to the small interfaces that the Photoshop link reads. The
 * adapters hold no data: each call goes to the live service, so an answer follows the current
 * login state. Two registration functions put them into the registry, and a main window needs
 * both, since registerForMainWindow leaves out the script base info.
 */
#include "photoshop/photoshop_providers.h"

#include "core/log_x.h"
#include "core/service_registry.h"
#include "model/history_list_item.h"
#include "model/typed_json.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/netx_manager.h"
#include "photoshop/i_account_data_source.h"
#include "photoshop/i_common_params_source.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/i_usage_log_sink.h"

namespace {

// Looked up anew on each call and used without a null check, so the account manager must be
// registered before an adapter is first asked, though not before the adapter is registered.
std::shared_ptr<AccountManager> account()
{
    return ServiceRegistry::instance().of<AccountManager>();
}

class AccountScriptBaseInfo : public IScriptBaseInfoSource {
public:
    BaseInfo baseInfo() const override
    {
        // Two types share this name: ::BaseInfo is the account's, while the plain name inside the
        // class is the interface's nested struct. Only the three fields the script client needs
        // are carried over.
        const ::BaseInfo info = account()->getBaseInfo();
        return BaseInfo{static_cast<int>(info.versionJsx), info.jsxList, info.cmds};
    }
    QString cdnDomain() const override { return account()->getQiniuToken().domain; }
};

class AccountData : public IAccountDataSource {
public:
    Json mixStyleList() const override { return TypedJson::toJsonList(account()->getMixStyleList()); }
    Json artFontStyleList() const override { return TypedJson::toJsonList(account()->getArtFontStyleList()); }
    Json promptTypeList() const override { return TypedJson::toJsonList(account()->getPromptType()); }
    QString qiniuDomain() const override { return account()->getQiniuToken().domain; }
    QString privateHost() const override
    {
        // There may be no login data, in which case the host is empty.
        const auto &data = account()->data();
        return data ? data->groupConfig.host : QString();
    }
};

class NetXCommonParams : public ICommonParamsSource {
public:
    Json commonParams() const override { return ServiceRegistry::instance().of<NetXManager>()->commonParams(); }
};

class AliLogSink : public IUsageLogSink {
public:
    void send(const QString &event, const QString &value) override
    {
        ServiceRegistry::instance().of<AliLog>()->Send(event, value);
    }
};

// Unlike the other adapters, this one reaches its service through PromptManager::instance(), not
// the registry.
class PromptManagerHistory : public IPromptHistorySink {
public:
    QCoro::Task<> addHistory(Json item) override
    {
        // Parsed before anything is stored, so an item that fails to parse throws out of the task
        // and adds nothing.
        HistoryListItem entry = HistoryListItem::fromJson(item);
        // Copied first, because `entry` is moved away in the next step and the log line below
        // still needs its time.
        const QString time = entry.time;
        auto adding = PromptManager::instance().addHistoryAsync(std::move(entry));
        // A failed save is only logged. The caller's task completes normally either way, so it
        // can't tell from the result.
        if (!co_await adding)
            LogX::e(QStringLiteral("提示词历史未保存，条目时间：") + time);
    }
};

} // namespace

namespace PhotoshopProviders {

void registerForEveryWindow()
{
    ServiceRegistry::instance().registerInstance<IScriptBaseInfoSource>(std::make_shared<AccountScriptBaseInfo>());
}

void registerForMainWindow()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerInstance<IAccountDataSource>(std::make_shared<AccountData>());
    registry.registerInstance<ICommonParamsSource>(std::make_shared<NetXCommonParams>());
    registry.registerInstance<IUsageLogSink>(std::make_shared<AliLogSink>());
    registry.registerInstance<IPromptHistorySink>(std::make_shared<PromptManagerHistory>());
}

} // namespace PhotoshopProviders
