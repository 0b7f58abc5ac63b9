#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

// Which of the Photoshop dialogs stands between the user and a generation or an insertion into
// Photoshop. The rule decides; the views (NoPsDialog, PsOpenDialog, PsRestartDialog,
// PixvaneDownloadDialog) live with the windows and are opened by the caller from the answer.
enum class PsGateDialog {
    none,             // go on
    noPs,             // no installation is configured: ask for the Photoshop executable
    pixvaneDownload,  // the plug-in does not answer and its file is missing
    psRestart,        // the plug-in does not answer, its file is present and Photoshop runs
    psOpen,           // the plug-in does not answer, its file is present and Photoshop does not run
};

// What the user is about to do; it decides which tests apply.
enum class PsGateAction {
    generation,                  // every generation that works on the Photoshop document
    generationWithoutPhotoshop,  // text to picture that does not follow the selection
    insert,                      // a result is put into Photoshop: no installation test
};

// The four facts the rule reads. A fact the rule does not reach for an action is never asked.
struct PsGateFacts {
    bool installationConfigured = false;
    bool pluginAnswers = false;
    bool pluginFilePresent = false;
    bool photoshopRunning = false;
};

// The rule before a generation and before an insertion. The probes are asked lazily and in the
// rule's order, so that a generation without a configured installation never probes the plug-in
// and an answering plug-in never costs a process listing.
class PsGate {
public:
    struct Probes {
        std::function<QCoro::Task<bool>()> installationConfigured;  // PhotoshopSettingManager::isEmptyConfig, negated
        std::function<QCoro::Task<bool>()> pluginAnswers;           // the panel's plug-in probe script
        std::function<QCoro::Task<bool>()> pluginFilePresent;       // PluginChecker::checkPlugFileExist
        std::function<QCoro::Task<bool>()> photoshopRunning;        // CmdUtils::checkPsProcess
    };

    explicit PsGate(Probes probes);

    // The rule over known facts.
    static PsGateDialog decide(PsGateAction action, const PsGateFacts &facts);

    // The rule over the probes; none of them may be empty.
    QCoro::Task<PsGateDialog> check(PsGateAction action) const;

private:
    Probes m_probes;
};
