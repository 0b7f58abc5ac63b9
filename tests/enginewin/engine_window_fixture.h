#pragma once

#include "core/event_bus.h"
#include "core/global_events.h"
#include "engine/ai_engine_item_entity.h"
#include "enginewin/ai_conn_settings_bloc.h"
#include "enginewin/engine_window_services.h"
#include "winkit/i_engine_window_link.h"
#include "http_double_server.h"
#include "sd_webui_double.h"
#include "support/virtual_timer_service.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class AIEngineManager;
class AIFactory;
class DialogOverlay;
class I18N;
class LoadingManager;
class TipDialogWidgets;
class UIX;

// What the engine windows sent to the other windows, and the main window's answer.
class RecordingEngineLink : public IEngineWindowLink {
public:
    struct Call {
        int windowId;
        QString method;
        Json args;
    };

    QCoro::Task<bool> checkAIIsGenerating() override;
    void sendAliLog(const QString &event, const QString &value) override;
    void callWindow(int windowId, const QString &method, const Json &args) override;

    bool generating = false;
    std::vector<std::pair<QString, QString>> usageEvents;
    std::vector<Call> calls;
};

// A shown window with the packaged texts, its dialogs and loading layer, the engine list of the
// test's data folder, real Stable Diffusion engines and the web service double they talk to, and
// a virtual clock.
class EngineWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "ai_cfg.json" with these entries (the trial engine first when `withTrial`).
    void writeList(const QList<AIEngineItemEntity> &entries);
    Json storedList() const;
    QString engineFile(const QString &id) const;
    static AIEngineItemEntity sdEntry(const QString &id, const QString &host, bool current = false,
                                      std::optional<QString> nickname = std::nullopt);
    AIEngineItemEntity trialEntry(bool current) const;

    AiConnSettingsBloc::Collaborators dialogCollaborators() const;
    // The engine windows' services of this test (no main window to confirm a close).
    EngineWindowServices windowServices() const;

    // A tap after the tap guard of the previous one has passed.
    void tap(QWidget *widget);
    // The text of the toast showing now, empty without one.
    QString toastText() const;
    int sdModelRequests() const;

    VirtualTimerService clock;
    HttpDoubleServer server;
    SdWebuiDouble sd{server};
    QString usrPath;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<I18N> texts;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<LoadingManager> loading;
    std::shared_ptr<TipDialogWidgets> dialogs;
    std::shared_ptr<AIEngineManager> engines;
    std::shared_ptr<AIFactory> factory;
    std::shared_ptr<RecordingEngineLink> link = std::make_shared<RecordingEngineLink>();
    std::vector<RefreshEngineListEvent> refreshes;
    std::vector<AIConnectStateEvent> connected;

private:
    Subscription m_refreshes;
    Subscription m_connected;
};
