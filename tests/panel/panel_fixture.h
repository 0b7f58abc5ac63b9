#pragma once

#include "core/event_bus.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_engine_kind.h"
#include "engine/generation_host.h"
#include "fleet/enum_window.h"
#include "double_clock.h"
#include "net/net_fixture.h"
#include "panel/index_bloc.h"
#include "panel/panel_ports.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "ps_simulator.h"
#include "sd_webui_double.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

struct PanelDialogs : IPanelDialogs {
    void toast(const QString &text) override { shown.append("toast:" + text); }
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
    // Reason and entry id; plain strings so a failure prints them readably.
    std::vector<std::pair<std::string, std::string>> taken;
};

// Adds to the prompt history file of the test's data folder, as the main window does.
struct PromptHistoryFile : IPromptHistorySink {
    QCoro::Task<> addHistory(Json item) override;
};

struct ScriptInfo : IScriptBaseInfoSource {
    BaseInfo baseInfo() const override { return {}; }
    QString cdnDomain() const override { return QStringLiteral("https://cdn.invalid/"); }
};

// The generation panel's logic with the window's real engine list, engine factory, script client,
// generation state and task remover, against the Stable Diffusion web service double and the
// plug-in simulator (running the program's script library on a simulated document), on the
// virtual clock. The window's network objects and the backend double are there for the cloud and
// private engines.
class PanelFixture : public NetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The plug-in simulator with one 1024 x 768 document and this selection (none when empty).
    // `port` 0: a free one; else the port of the simulator it replaces.
    void startPhotoshop(QRect selection, int port = 0, PsSimulator::Fault fault = PsSimulator::Fault::none);
    // The panel, after its start-up, with an engine of this kind as the current one.
    void makePanel(AIEngineKind kind = AIEngineKind::stable_diffusion);
    // An entry of this kind with this id, whose configuration file names the web service double.
    AIEngineItemEntity webServiceEntry(const QString &id, AIEngineKind kind = AIEngineKind::stable_diffusion);
    // Moves the virtual clock (and the clocks that follow it) in steps of `stepMs`, letting real
    // replies in, until `done`.
    bool pumpUntil(const std::function<bool()> &done, int realTimeoutMs = 30000, int stepMs = 10);
    // Adds the event and waits until the panel's generation state is idle again (the dialogs
    // shown so far must be cleared first: a new one also tells that the create ended).
    bool generate();

    // Whether the plug-in simulator ran a script call naming `call` to its end.
    bool ranCall(const QString &call) const;
    // Waits for the insert, then checks that the document holds the picture of `aiImg` as a new
    // layer exactly over `selection`.
    void expectPlacedOver(const QRect &selection, const QString &aiImg);

    AIPanelManager &holder() { return *m_holder; }

    SdWebuiDouble sd{server};
    // The task doubles' clocks that move with the virtual one (their steps per poll set to 0).
    std::vector<DoubleClock *> followingClocks;
    std::unique_ptr<PsSimulator> photoshop;
    std::shared_ptr<PanelDialogs> dialogs = std::make_shared<PanelDialogs>();
    std::shared_ptr<PanelWindows> windows = std::make_shared<PanelWindows>();
    std::shared_ptr<PanelLists> lists = std::make_shared<PanelLists>();
    std::shared_ptr<PhotoshopGate> gate = std::make_shared<PhotoshopGate>();
    std::shared_ptr<UsageLog> usage = std::make_shared<UsageLog>();
    std::shared_ptr<EngineSink> engineSink = std::make_shared<EngineSink>();
    std::shared_ptr<AIPanelManager> m_holder;
    std::shared_ptr<PSClient> ps;
    std::shared_ptr<AIEngineManager> engines;
    std::unique_ptr<IndexBloc> bloc;
    // What the panel's logic was made with, for a test that makes another one.
    IndexBloc::Collaborators collaborators;
    QString usrPath;
};
