// GenerationDriver: one generation run from its start to its end, whichever road it takes.

#pragma once

#include "core/json.h"
#include "engine/ai_engine_kind.h"
#include "engine/ai_result.h"
#include "engine/enum_ai_state.h"
#include "engine/generation_host.h"
#include "engine/generation_run.h"
#include "engine/i_run_controls.h"
#include "model/lang_lookup.h"
#include "model/params.h"
#include "model/ps_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AbsAIEngine;
class AIEngineItemEntity;
class AIPanelManager;
class AssetsCloudStorage;
class CloudMachineRoad;
class IAITaskRemover;
class IGenerationHost;
class ImageListItem;
class PrivateTaskRoad;
class PSClient;
class WebServiceRoad;

// One generation from the moment it is started until it ends: the engine's request, the
// simulated progress or the polls of the server's task, the cloud machine hand-over, the result's
// files, the insert into Photoshop and the end that puts the window back to Normal. The three
// kinds of engine differ only in the road taken (drive(): WebServiceRoad, CloudMachineRoad,
// PrivateTaskRoad, each with the polls it owns), which reaches the driver through IRunControls
// alone; the window's page adds its own checks and Photoshop steps around it and asks isOver()
// after each of its waits.
//
// Each run has an id and ends once: a reply, tick or download that arrives after its run ended
// (finished, failed or cancelled) or after a newer run began changes nothing. A run keeps the
// engine it was handed to: the window may take another engine meanwhile (a focus, a switch in the
// engine list), but a task lives on the server of the engine that submitted it.
//
// The main panel and the AI tool windows differ in a few points, which their Profile names.
class GenerationDriver : public IRunControls {
public:
    // A usage event's text ("%1" the operation's name, "%2" the detail) and where it goes.
    struct UsageRule {
        QString text;
        UsageRoute route = UsageRoute::mainWindow;
    };

    // What the windows that run generations do differently.
    struct Profile {
        // A finished picture is placed into the Photoshop document (PushImage while that runs,
        // then Normal).
        bool insertsIntoPhotoshop = true;
        // Without the insert: a success ends in PushImage, which tells the window's next
        // generation to work in a copy of the folder that now holds a result.
        bool keepsResult = false;
        // The cloud's results get a small copy for the history.
        bool cloudSmallCopy = true;
        // A machine poll without progress yet moves the bar by a simulated step; else it shows 0.
        bool machineIdleSteps = true;
        // The pause between the private server's last poll and the reading of its picture.
        int privateSettleMs = 0;
        // The usage event of each point; a point not listed sends none.
        std::map<UsagePoint, UsageRule> usage;

        // The main window's generation panel.
        static Profile mainPanel();
        // An AI tool window: its results stay in the window.
        static Profile toolWindow();
    };

    // The period of simulated progress; the roads own the periods of their polls.
    static constexpr int fakeProgressMs = 1000;
    // A queued task whose reported wait is shorter than this shows as generating.
    static constexpr int shortWaitSeconds = 120;
    // The file the windows name for the web service's picture, as the server roads write theirs.
    static inline const QString &tempPrefix = GenerationRun::tempPrefix;
    static inline const QString resizePrefix = QStringLiteral("resize_");
    static constexpr int smallCopyWidth = 150;

    struct Collaborators {
        std::shared_ptr<AIPanelManager> holder;
        // The window's engine when a run is handed over (drive()).
        std::function<std::shared_ptr<AbsAIEngine>()> engine;
        std::shared_ptr<IGenerationHost> host;
        std::shared_ptr<IAITaskRemover> remover;
        // Photoshop commands; none: results are never inserted.
        std::shared_ptr<PSClient> ps;
        std::shared_ptr<AssetsCloudStorage> storage;
        LangLookup lang;
        // The preference "last_ai_operate"; none reads as the current operation.
        std::function<QString()> lastOperate;
        Profile profile = Profile::mainPanel();
    };

    explicit GenerationDriver(Collaborators collaborators);
    ~GenerationDriver();
    GenerationDriver(const GenerationDriver &) = delete;
    GenerationDriver &operator=(const GenerationDriver &) = delete;

    // Starts a new run; a run still going is left to end unnoticed, its timers stopped. The new run
    // starts from the task detail the last one saw: the private server gets its figures back with
    // the next task's first poll.
    std::shared_ptr<Run> begin();
    // Whether `run` has ended or was replaced by a newer one.
    bool isOver(const std::shared_ptr<Run> &run) const;
    const std::shared_ptr<Run> &current() const { return m_run; }
    // The engine the running run was handed to; none while no run goes or it has not reached its
    // engine yet.
    std::shared_ptr<AbsAIEngine> runningEngine() const;
    // Whether the running run was handed to another engine than `entry`'s: a connection test of
    // that engine has no say over the run.
    bool runsOnAnotherEngine(const std::optional<AIEngineItemEntity> &entry) const;

    // Hands the prepared request of `run` to the window's engine, by its kind, and drives it to the
    // end.
    QCoro::Task<> drive(std::shared_ptr<Run> run, AIEngineKind kind, Json map, Params params, PSConfig config);

    // The user's cancel (or a failed connection test): stops the timers and the request, ends the
    // run without a message and deletes its task. The state returns to Normal even without a run.
    void cancel();
    // The window closes: the timers of the running run stop, and the run ends with the window.
    void stopTimers();

    // The end of every run and of every refused start: Normal, progress 1 or 0, and the message
    // as a dialog (the AI-failure and bitmap texts) or a toast.
    void onGenResult(bool success, const QString &message = {});
    void fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText) override;

    void refreshStateProgress(EnumAIState state, double progress) override;

    // Places the picture of `params` into the Photoshop document; PushImage while it runs.
    QCoro::Task<> insertIntoPS(Params params);

    QString failText() const override;

private:
    // The rest of the roads' controls: the roads see them through IRunControls only.
    void startFakeProgress(const std::shared_ptr<Run> &run) override;
    void fakeProgressStep() override;
    void queued(qint64 waitSeconds, std::optional<qint64> waitCount) override;
    QCoro::Task<std::optional<AITaskResult>> submitTask(std::shared_ptr<Run> run, Json map) override;
    void startTaskPolls(const std::shared_ptr<Run> &run, const char *where, Poll poll, int periodMs) override;
    void tick(const char *where, std::shared_ptr<Run> run, Poll poll) override;
    void finishSuccess(const std::shared_ptr<Run> &run) override;
    QCoro::Task<> finishFromServer(std::shared_ptr<Run> run) override;
    void failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail = {}) override;
    void report(UsagePoint point, const std::shared_ptr<Run> &run, const QString &detail = {}) override;
    void showNoControlNetDialog() override;
    void showUploadFailDialog() override;

    static std::shared_ptr<ImageListItem> itemOf(const std::shared_ptr<Run> &run);
    void deleteTask(const std::shared_ptr<Run> &run);
    QString opName(const std::shared_ptr<Run> &run) const;
    QString text(const char *langKey) const;
    static QString errorText(const std::exception &error);

    Collaborators m_c;
    std::shared_ptr<Run> m_run;
    quint64 m_nextId = 1;
    // Shared with the runs, which the coroutines hold past the driver's end.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<WebServiceRoad> m_webService;
    std::unique_ptr<CloudMachineRoad> m_cloudMachine;
    std::unique_ptr<PrivateTaskRoad> m_privateTask;
};
