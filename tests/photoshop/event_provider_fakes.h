#pragma once

#include "core/json.h"
#include "photoshop/i_account_data_source.h"
#include "photoshop/i_art_style_categories.h"
#include "photoshop/i_common_params_source.h"
#include "photoshop/i_generation_state_source.h"
#include "photoshop/i_open_windows_source.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_event_providers.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <stdexcept>

// The main window's side of the event service, with fixed data: what its providers would give.

struct FakeUsageLog : IUsageLogSink {
    // Event and value pairs in the order of the calls, with repeats kept.
    QList<QPair<QString, QString>> sent;
    void send(const QString &event, const QString &value) override { sent.append({event, value}); }
};

struct FakeGeneration : IGenerationStateSource {
    // Changes isGenerating() alone: currentAIOperate() names the same operation even when this is
    // false.
    bool generating = true;
    bool isGenerating() const override { return generating; }
    QString currentAIOperate() const override { return QStringLiteral("line_draft_coloring"); }
};

struct FakeAccount : IAccountDataSource {
    // Set to false, it makes qiniuDomain() throw; the other getters answer as before.
    bool stored = true;
    Json artFontStyleList() const override { return Json::parse(R"([{"name":"Bold","id":7}])"); }
    Json promptTypeList() const override
    {
        // One category with a nested one, so that a caller has both levels to carry through: id 11
        // sits in the "sub" of id 1.
        return Json::parse(R"([{"id":1,"name":"人物","sub":[{"id":11,"name":"脸"}]}])");
    }
    QString qiniuDomain() const override
    {
        if (!stored)
            throw std::runtime_error("no stored login entity");
        return QStringLiteral("https://cdn.example.test/pv/");
    }
    QString privateHost() const override { return QStringLiteral("http://10.0.0.5:8001"); }
};

// The main window's style store, holding the categories of its login data.
struct FakeStyleCategories : IArtStyleCategories {
    QList<MixType> list{MixType{QStringLiteral("水墨"), 3}};
    // Replaces the whole list and merges nothing, so an empty argument also drops the initial
    // entry.
    void replaceMixStyleList(const QList<MixType> &replaced) override { list = replaced; }
    QList<MixType> mixStyleList() const override { return list; }
};

struct FakeCommonParams : ICommonParamsSource {
    Json commonParams() const override { return Json::parse(R"({"lang":"zh_CN","token":"tk-1","appversion":12})"); }
};

struct FakePromptHistory : IPromptHistorySink {
    QList<Json> added;
    QCoro::Task<> addHistory(Json item) override
    {
        // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller
        // at its co_await, not at the call. The rejected item is not added.
        if (!item.is_object())
            throw std::runtime_error("not a history entry");
        added.append(item);
        co_return;
    }
};

struct FakeOpenWindows : IOpenWindowsSource {
    QList<int> ids{40, 60};
    // A copy: QCoro's co_return moves from a non-const lvalue.
    QCoro::Task<QList<int>> openSubWindowIds() override { co_return QList<int>(ids); }
};

// A main window with every provider.
struct FakeMainWindow {
    std::shared_ptr<FakeUsageLog> usageLog = std::make_shared<FakeUsageLog>();
    std::shared_ptr<FakeGeneration> generation = std::make_shared<FakeGeneration>();
    std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    std::shared_ptr<FakeCommonParams> commonParams = std::make_shared<FakeCommonParams>();
    std::shared_ptr<FakePromptHistory> promptHistory = std::make_shared<FakePromptHistory>();
    std::shared_ptr<FakeOpenWindows> openWindows = std::make_shared<FakeOpenWindows>();
    std::shared_ptr<FakeStyleCategories> styleCategories = std::make_shared<FakeStyleCategories>();

    std::shared_ptr<PsEventProviders> providers() const
    {
        // Filled by position, so the order here must match the member order of PsEventProviders.
        // Each call makes a new bundle around the same fakes.
        return std::make_shared<PsEventProviders>(
            PsEventProviders{usageLog, generation, account, commonParams, promptHistory, openWindows, styleCategories});
    }
};
