#pragma once

#include "core/base_window_bloc.h"
#include "core/json_fwd.h"
#include "engine/enum_ai_state.h"
#include "engine/generation_collaborators.h"
#include "engine/generation_driver.h"
#include "model/ai_operate_key.h"
#include "model/lang_lookup.h"
#include "toolwin/base_ai_events.h"
#include "toolwin/base_ai_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

class AbsAIEngine;
class AIEngineManager;
class AIFactory;
class AIPanelManager;
class GrpcWindowChannel;
class I18N;
class IAIToolDialogs;
class IAITaskRemover;
class IUsageLogSink;

// The generation cycle every AI tool window runs (art fusion, crop and expand): the window's
// checks and preparation hooks, a fresh copy of the export folder after a finished result, the
// request map, and the generation itself, which runs in the same GenerationDriver as the main
// panel's, with the tool windows' profile (the result stays in the window: PushImage). It tests
// the engine's connection whenever the window gains the focus, and asks before the window closes
// over a running generation.
//
// A derived window gives its state (derived from BaseAIState), supplies the hooks and adds its own
// events; the shared views (AILoadingUI, generateAIButton) read this object and its state.
class BaseAIBloc : public BaseWindowBloc<BaseAIState> {
    Q_OBJECT
public:
    struct Collaborators : GenerationCollaborators {
        // The main window: its usage log, and its agreement to a close.
        std::shared_ptr<GrpcWindowChannel> channel;
        // The window's own usage log (the events of the cloud machine).
        std::shared_ptr<IUsageLogSink> ownLog;
        std::shared_ptr<IAIToolDialogs> dialogs;
        // Reloaded on "change_lang"; none keeps the language.
        std::shared_ptr<I18N> texts;
        int windowId = 0;
        // What the window generates. It is the window's own, whatever the main panel shows.
        AIOperateKey operation = AIOperateKey::art_fusion;
        // How long a closing window waits for an engine call on its way (a task's submission
        // names its task only in its answer). Past it the window closes all the same: the user
        // asked to.
        int closeWaitMs = 15000;
    };

    BaseAIBloc(std::unique_ptr<BaseAIState> initial, Collaborators collaborators);
    ~BaseAIBloc() override;

    // The generate action of every path (button, hot key, the window's own actions): refused with
    // a toast while a generation runs.
    virtual void onDoTaskAgain(bool isAgain);
    void onCancelTask();
    // Tests the current engine and sets the connection state; a failed test ends a running
    // generation. The window's start-up calls it, and every focus.
    QCoro::Task<> checkConnectionOnFocus();
    void startLoading();
    // Stops the timers of the cycle and cancels the engine test on its way, then the logic object.
    // A generation's requests are not cancelled here (see beforeClose).
    void close() override;

    // The cancel question of the views: a confirmation cancels the generation.
    QCoro::Task<> askCancelGeneration();
    // A tap on the generate button, by its look: generate while nothing runs, a hint while the
    // request is being prepared, the cancel question while the engine works.
    void onGenerateTap();
    // Asked before the window closes (its title bar, the close hot key): while a generation runs,
    // the cancel question; once confirmed the generation is cancelled. Then the engine call on its
    // way comes back (at most closeWaitMs) and the deletions of tasks are answered, so that no task
    // is left on a server for nobody, and the answer is true. A window with a dialog of its own to
    // close first overrides it.
    virtual QCoro::Task<bool> beforeClose();

    // The engine the running generation was handed to, which a focus may have replaced in the
    // state since; the state's engine while none runs or the run has not reached its engine yet.
    std::shared_ptr<AbsAIEngine> runningEngine() const;

    const AIPanelManager &holder() const { return *m_c.holder; }
    AIOperateKey operation() const { return m_c.operation; }
    GenerationDriver &driver() { return *m_driver; }

protected:
    // The window's hooks, in the order one generation calls them.

    // First: false stops the generation before anything changes.
    virtual QCoro::Task<bool> checkEnv();
    // Whether the generation works in a fresh copy of the export folder, from the state before
    // it: after a finished result (PushImage), so that every result keeps its folder.
    virtual bool needCopyFolder(EnumAIState previous) const;
    // Prepares the input files of the export folder and the geometry (params and psConfig of
    // the state); a failure (a throw) ends the run as a failure.
    virtual QCoro::Task<> preparedGenerate(bool isAgain);
    // Adds or replaces the operation's keys of the request map.
    virtual QCoro::Task<> initGenerateConfig(Json &map);
    // Records a result while the state's params and psConfig still describe its folder.
    virtual void onGenerateSuc();

    // The derived state this object was made with.
    template<typename T>
    T &currentAs()
    {
        return static_cast<T &>(current());
    }
    QString text(const char *langKey) const;

private:
    class Host;
    struct EngineCalls;

    QCoro::Task<> baseAICreateEvent(bool isAgain);
    QCoro::Task<> generate(std::shared_ptr<GenerationDriver::Run> run, bool isAgain, EnumAIState previous);
    void baseCancelAITask();
    // The base request map in the state's export folder.
    Json requestMap() const;

    Collaborators m_c;
    std::shared_ptr<Host> m_host;
    std::unique_ptr<GenerationDriver> m_driver;
    // Shared with the calls on their way, which may outlive this object.
    std::shared_ptr<EngineCalls> m_engineCalls;
    // The export folder of the latest finished result.
    QString m_resultFolder;
};
