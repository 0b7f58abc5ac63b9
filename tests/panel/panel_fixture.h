#pragma once

#include "core/event_bus.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_engine_kind.h"
#include "engine/generation_host.h"
#include "fleet/enum_window.h"
#include "generation_fixture.h"
#include "panel/index_bloc.h"
#include "panel/panel_ports.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_usage_log_sink.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

struct PanelDialogs : IPanelDialogs {
    void toast(const QString &text) override { shown.append("toast:" + text); }
    void bottomToast(const QString &text) override { shown.append("bottom toast:" + text); }
    void showAIFailDialog() override { shown.append("ai_fail"); }
    void showNoControlNetDialog() override { shown.append("no_controlnet"); }
    void showUploadFailDialog() override { shown.append("upload_fail"); }
    void showNoticeDialog(const QString &text) override { shown.append("notice:" + text); }
    QCoro::Task<bool> confirmChineseText() override
    {
        ++chineseQuestions;
        co_return confirmChinese;
    }
    QStringList shown;
    bool confirmChinese = true;
    int chineseQuestions = 0;
};

struct PanelWindows : IPanelWindows {
    void open(const EnumWindow &kind, std::optional<Json> arguments) override
    {
        opened.append({kind.windowName(), arguments.value_or(Json())});
    }
    bool isMinimized() const override { return minimized; }
    bool hasFocus() const override { return focused; }
    void minimize() override { calls.append("minimize"); }
    void focus() override { calls.append("focus"); }
    void restore() override { calls.append("restore"); }
    void setAlwaysOnTop(bool on) override { calls.append(on ? "top" : "not top"); }
    bool launchWeb(const QString &url) override
    {
        calls.append("web:" + url);
        return webOpens;
    }
    QList<std::pair<QString, Json>> opened;
    QStringList calls;
    bool minimized = false;
    bool focused = true;
    bool webOpens = true;
};

struct PanelLists : IPanelLists {
    QString filterForbidden(const QString &prompt) const override;
    QCoro::Task<> reloadForbiddenWords() override
    {
        ++reloads;
        co_return;
    }
    QCoro::Task<QString> reloadHotkeys() override
    {
        ++reloads;
        co_return hotkeyHint;
    }
    QString hotkeyHint;
    QStringList forbidden;
    int reloads = 0;
};

struct PhotoshopGate : IPhotoshopGate {
    QCoro::Task<bool> isEmptyConfig() override { co_return empty; }
    void showNoPhotoshopDialog() override { shown.append("no_ps"); }
    QCoro::Task<> showNotAnsweringDialog() override
    {
        shown.append("not_answering");
        co_return;
    }
    QCoro::Task<> check8li() override { co_return; }
    QCoro::Task<> reload() override { co_return; }
    bool empty = false;
    QStringList shown;
};

struct UsageLog : IUsageLogSink {
    void send(const QString &event, const QString &value) override { sent.append(event + ":" + value); }
    QStringList sent;
};

struct EngineSink : IPanelEngineSink {
    void engineTaken(const QString &reason, const std::optional<AIEngineItemEntity> &entry) override
    {
        taken.push_back({reason.toStdString(), entry ? entry->id.toStdString() : "none"});
    }
    void engineTested(const QString &reason, bool connected) override
    {
        tested.push_back({reason.toStdString(), connected});
    }
    // Reason and entry id; plain strings so a failure prints them readably.
    std::vector<std::pair<std::string, std::string>> taken;
    std::vector<std::pair<std::string, bool>> tested;
};

// Adds to the prompt history file of the test's data folder, as the main window does.
struct PromptHistoryFile : IPromptHistorySink {
    QCoro::Task<> addHistory(Json item) override;
};

// The generation panel's logic with the window's real engine list, engine factory, script client,
// generation state and task remover, against the Stable Diffusion web service double and the
// plug-in simulator, on the virtual clock (GenerationFixture).
class PanelFixture : public GenerationFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The panel, after its start-up, with an engine of this kind as the current one.
    void makePanel(AIEngineKind kind = AIEngineKind::stable_diffusion);
    // Adds the event and waits until the panel's generation state is idle again (the dialogs
    // shown so far must be cleared first: a new one also tells that the create ended).
    bool generate();

    // Waits for the insert, then checks that the document holds the picture of `aiImg` as a new
    // layer exactly over `selection`.
    void expectPlacedOver(const QRect &selection, const QString &aiImg);

    std::shared_ptr<PanelDialogs> dialogs = std::make_shared<PanelDialogs>();
    std::shared_ptr<PanelWindows> windows = std::make_shared<PanelWindows>();
    std::shared_ptr<PanelLists> lists = std::make_shared<PanelLists>();
    std::shared_ptr<PhotoshopGate> gate = std::make_shared<PhotoshopGate>();
    std::shared_ptr<UsageLog> usage = std::make_shared<UsageLog>();
    std::shared_ptr<EngineSink> engineSink = std::make_shared<EngineSink>();
    std::unique_ptr<IndexBloc> bloc;
    // What the panel's logic was made with, for a test that makes another one.
    IndexBloc::Collaborators collaborators;
};
