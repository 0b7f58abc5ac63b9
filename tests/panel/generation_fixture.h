#pragma once

#include "ai_machine_double.h"
#include "double_clock.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_engine_kind.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/generation_host.h"
#include "net/net_fixture.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "private_task_double.h"
#include "ps_simulator.h"
#include "sd_webui_double.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AssetsCloudStorage;
class GenerationRun;
class GenerationFixture;

// The ways the task servers end a task without a picture. Each window's profile sends its own
// usage event for it ("%1" the operation's name; empty: none), on its own route.
struct TaskFailureCase {
    const char *name;
    AIEngineKind kind;
    std::function<void(GenerationFixture &)> fault;
    QString panelUsage;
    QString toolUsage;
    UsageRoute toolRoute = UsageRoute::mainWindow;
};

// The states of a task in which a cancel comes: `when` is asked with the submissions the servers
// received so far (the cancel of an upload comes as the submission reaches its server, before it
// is answered).
struct TaskCancelCase {
    const char *name;
    AIEngineKind kind;
    std::function<bool(GenerationFixture &, int submits)> when;
};

struct ScriptInfo : IScriptBaseInfoSource {
    BaseInfo baseInfo() const override { return {}; }
    QString cdnDomain() const override { return QStringLiteral("https://cdn.invalid/"); }
};

// What every window that generates is made of, as its start-up makes it, against the doubles: the
// window's engine list (its current entry naming the Stable Diffusion web service double), the
// engine factory, the script client of the plug-in simulator (which runs the program's script
// library on a simulated document), the generation state and the task remover; the backend's
// task queue, the generation machine it assigns and a group's private task server, whose clocks
// follow the virtual one: a queue of 130 s takes 130 s of the window's timers.
class GenerationFixture : public NetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The plug-in simulator with one 1024 x 768 document and this selection (none when empty).
    // `port` 0: a free one; else the port of the simulator it replaces.
    void startPhotoshop(QRect selection, int port = 0, PsSimulator::Fault fault = PsSimulator::Fault::none);
    // The window's engine list with an engine of this kind as the current one, the factory, the
    // script client and the generation state.
    void makeGenerationServices(AIEngineKind kind = AIEngineKind::stable_diffusion);
    // An entry of this kind with this id, whose configuration file names the web service double.
    AIEngineItemEntity webServiceEntry(const QString &id, AIEngineKind kind = AIEngineKind::stable_diffusion);
    // Logs the demo user in and starts the machine and the group's server.
    void startTaskServers();
    // Moves the virtual clock (and the clocks that follow it) in steps of `stepMs`, letting real
    // replies in, until `done`; idle stretches are passed at once (see pumpTurn).
    bool pumpUntil(const std::function<bool()> &done, int realTimeoutMs = 30000, int stepMs = 10);
    // The plug-in simulator running a script counts as work under way.
    bool workUnderWay() const override;
    void moveClock(qint64 ms) override;

    // Whether the plug-in simulator ran a script call naming `call` to its end.
    bool ranCall(const QString &call) const;
    // Whether the server of `kind` holds the task as deleted (cloud) or cancelled (private).
    bool taskDeleted(AIEngineKind kind, const QString &taskId) const;
    // The delete requests the server of `kind` received.
    QList<RecordedRequest> deletes(AIEngineKind kind) const;
    // Every poll the task servers received.
    qsizetype polls() const;
    // Cloud tasks submitted from now on wait in the backend's queue, far past the window's short
    // wait, until releaseQueue(): every poll finds them queued, so a test acts on a task in the
    // queue however slowly the machine brings the run there.
    void holdQueue();
    void releaseQueue();
    // The run waits in the cloud queue and the backend has been polled about it.
    bool queuedAndPolled();
    // Whether a timer of `run` (a window's last run) still runs; none without a run.
    static bool ticking(const std::shared_ptr<GenerationRun> &run);
    // The task the server gave `run`; empty without a run.
    static QString taskOf(const std::shared_ptr<GenerationRun> &run);

    AIPanelManager &holder() { return *m_holder; }

    // The failures of the task servers, with the faults that make them; resetTaskFaults undoes
    // every case's fault.
    static const std::vector<TaskFailureCase> &taskFailureCases();
    void resetTaskFaults();
    // The moments of a cancel in the life of a task.
    static const std::vector<TaskCancelCase> &taskCancelCases();
    // Starts a generation with `start` and cancels it with `cancel` when case `c` says so (an
    // upload's cancel as its submission reaches the server); true once the window is Normal again.
    bool cancelAt(const TaskCancelCase &c, const std::function<void()> &start, const std::function<void()> &cancel);

    SdWebuiDouble sd{server};
    // The task doubles' clocks that move with the virtual one (their steps per poll set to 0).
    std::vector<DoubleClock *> followingClocks;
    std::unique_ptr<PsSimulator> photoshop;
    std::unique_ptr<AiMachineDouble> machine;
    std::unique_ptr<PrivateTaskDouble> group;
    std::shared_ptr<AIPanelManager> m_holder;
    std::shared_ptr<PSClient> ps;
    std::shared_ptr<AIEngineManager> engines;
    std::shared_ptr<AIFactory> factory;
    std::shared_ptr<AssetsCloudStorage> storage;
    std::shared_ptr<IAITaskRemover> remover;
    QString usrPath;
};

