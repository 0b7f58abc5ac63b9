#pragma once

#include "engine/enum_ai_state.h"
#include "model/ai_params_entity.h"
#include "model/image_list_item.h"
#include "model/lang_lookup.h"
#include "photoshop/i_generation_state_source.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class EventBus;
class TimerHandle;

// What the generation that runs in one window shares between the objects of that window: its
// state and progress, the hint under the progress bar with its slow-generation timer, the
// parameters and the results. The run itself (its task, timers and cancel token) is the
// GenerationRun's.
// One per window process, filed in the window's registry; the cycles and views read and write its
// fields directly, on the UI thread only. The main window's event service reads it too.
class AIPanelManager : public IGenerationStateSource {
public:
    static constexpr const char *serviceName = "AIPanelManager";

    // Sends one JSX script to the plug-in (JsxClient::docommand): true once the plug-in answered.
    using JsxSender = std::function<QCoro::Task<bool>(QString)>;

    // The hint while nothing is slow, and once the slow-generation timer fired.
    static const QString fastHint;
    static const QString slowHint;
    static constexpr int slowGenerationMs = 60'000;

    // `bus` receives TimerRefresh when the slow-generation timer fires; `lang` gives the texts of
    // language keys; `sendJsx` may be empty (no plug-in link), which makes every probe fail.
    AIPanelManager(EventBus &bus, LangLookup lang, JsxSender sendJsx);
    ~AIPanelManager() override;
    AIPanelManager(const AIPanelManager &) = delete;
    AIPanelManager &operator=(const AIPanelManager &) = delete;

    bool isOpenTipDialog = false;
    EnumAIState genState = EnumAIState::Normal;
    // 0..1 while generating, 1 after a success, -1 while queued.
    double genProgress = 0;
    int waitCount = 0;
    bool hasPSRect = false;
    bool showGenAgain = false;
    // Newest first; the items are shared with the tiles that show them.
    QList<std::shared_ptr<ImageListItem>> imgList;
    AIParamsEntity aiParams;
    // The account whose results and prompts these are; none before the first panel showed.
    std::optional<QString> resultsOwner;
    bool checkPsState = false;
    QString startTargetPs;
    QString genTip = fastHint;

    // Sets the state and, by the new state, the hint and the slow-generation timer. The caller
    // sets genProgress itself.
    void setGenState(EnumAIState state);
    // Arms the slow-generation timer unless one is held (fired or not): once per generation.
    void startServerTimer();
    void cancelTimer();
    bool hasSlowGenTimer() const { return m_slowGenTimer != nullptr; }

    // Generating, Uploading or Sorting; reading from and writing to Photoshop do not count.
    bool isStateGenerating() const;
    // Whether the plug-in answers a probe script. Never fails: a missing link or an error is false.
    QCoro::Task<bool> checkPSIsStarted();

    // IGenerationStateSource: what the main window's event service tells the tool windows.
    bool isGenerating() const override;
    QString currentAIOperate() const override;

private:
    EventBus &m_bus;
    LangLookup m_lang;
    JsxSender m_sendJsx;
    std::unique_ptr<TimerHandle> m_slowGenTimer;
};
