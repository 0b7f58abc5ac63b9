#pragma once

#include "core/base_bloc.h"
#include "core/global_events.h"
#include "engine/generation_collaborators.h"
#include "engine/generation_driver.h"
#include "model/image_list_item.h"
#include "model/lang_lookup.h"
#include "panel/index_events.h"
#include "panel/index_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AbsAIEngine;
class AIEngineManager;
class AIFactory;
class AIPanelManager;
class AssetsCloudStorage;
class IAITaskRemover;
class IPanelDialogs;
class IPanelEngineSink;
class IPanelLists;
class IPanelWindows;
class IPhotoshopGate;
class IPromptHistorySink;
class IUsageLogSink;
class PanelGenerationFlow;
class PSClient;

// The logic of the main window's generation panel: the engine's connection, the operation, the
// prompts and size, and the results. The generate action up to the engine's request is its
// PanelGenerationFlow; the generation itself runs in the GenerationDriver, which the AI tool
// windows share.
class IndexBloc : public BaseBloc<IndexState> {
    Q_OBJECT
public:
    struct Collaborators : GenerationCollaborators {
        std::shared_ptr<PSClient> ps;
        std::shared_ptr<AssetsCloudStorage> storage;
        std::shared_ptr<IPhotoshopGate> photoshop;
        std::shared_ptr<IPanelDialogs> dialogs;
        std::shared_ptr<IPanelWindows> windows;
        std::shared_ptr<IPanelLists> lists;
        std::shared_ptr<IUsageLogSink> usage;
        std::shared_ptr<IPromptHistorySink> promptHistory;
        // Optional: told which engine entry the panel takes, and why.
        std::shared_ptr<IPanelEngineSink> engineSink;
        // The id of the logged-in account; optional.
        std::function<QString()> accountId;
    };

    static inline const QString defaultWidthHeight = QStringLiteral("512_512");

    explicit IndexBloc(Collaborators collaborators);
    ~IndexBloc() override;

    void refresh() override;

    GenerationDriver &driver() { return *m_driver; }
    // The engine the running generation was handed to, which a focus may have replaced in the
    // state since; the state's engine while none runs or the run has not reached its engine yet.
    std::shared_ptr<AbsAIEngine> runningEngine() const;

private:
    class Host;

    // Another account's results and prompts are not this one's to see or reuse.
    void forgetOtherAccountsResults();
    QCoro::Task<> init(QString reason);
    QCoro::Task<> checkConnectionOnFocus(QString reason);
    QCoro::Task<> handleWindowEvent(OnMultiWindowEvent event);
    void handleHotkeyEvent(HotKeyEnum action);
    void handleMacPSFocusEvent(const QString &text);
    void changeAIOperation(const QString &label);
    void setPsNotRect();
    void changeAmplify(const QString &text);
    void refreshSize();
    void advanced();
    void onPromptDialog();

    void insertToPreviewList(std::shared_ptr<ImageListItem> item);
    void openAdvancedWindow();

    Collaborators m_c;
    std::shared_ptr<Host> m_host;
    std::unique_ptr<GenerationDriver> m_driver;
    std::unique_ptr<PanelGenerationFlow> m_flow;
};
