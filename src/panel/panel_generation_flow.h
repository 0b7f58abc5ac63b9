#pragma once

#include "engine/generation_driver.h"
#include "panel/index_bloc.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PSCmdResponseEntity;

// The generation panel's generate action: the checks before a run (an engine connected, none
// running, Photoshop answering, Chinese text confirmed), the Photoshop steps that export the
// selection, the request map of the operation, and its hand-over to the generation driver (or to
// the art-fusion and expand windows). Its waits end with the panel's logic.
class PanelGenerationFlow {
public:
    // `current`: the panel's state to change (the prompt word lists a generation stores).
    PanelGenerationFlow(IndexBloc &page, IndexBloc::Collaborators collaborators, GenerationDriver &driver,
                        std::function<IndexState &()> current);

    QCoro::Task<> create();
    // Generates again from the last generation's exported pictures, in a new folder.
    QCoro::Task<> createAgain();
    // Whether an engine is connected; a toast says so when none is.
    bool checkConnected() const;
    // The operation the next start of the panel begins with.
    void storeLastOperate() const;
    QString opName() const;

private:
    bool checkIdle() const;
    // The window's text refusing the typed text-to-picture size; nothing while it is not typed or
    // fits (GenerationRules::typedSizeRefusalKey).
    std::optional<QString> typedSizeRefusal() const;
    QCoro::Task<> startGenerate(std::shared_ptr<GenerationDriver::Run> run, bool psStarted, std::optional<QString> pid);
    bool checkResponse(const QString &command, const std::optional<PSCmdResponseEntity> &response);
    QCoro::Task<> translateAndSavePromptHistory();
    QString text(const char *key) const;

    IndexBloc &m_page;
    IndexBloc::Collaborators m_c;
    GenerationDriver &m_driver;
    std::function<IndexState &()> m_current;
};
