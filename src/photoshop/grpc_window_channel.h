#pragma once

#include "core/json_fwd.h"
#include "core/window_links.h"
#include "model/ai_operate_key.h"
#include "net/i_main_window_params.h"
#include "net/mix_type.h"
#include "net/prompt_type_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class HistoryListItem;
class IArtStyleCategories;
class PsEvent;

// A tool window's requests to the main window, over the main window's event service. Every
// request has an answer for the case that the main window does not answer (gone, or refusing a
// window without this run's secret), so a tool window keeps working on its own.
class GrpcWindowChannel : public IMainWindowLink, public IMainWindowParams {
public:
    // Filed as itself too, beside the interfaces it serves.
    static constexpr const char *serviceName = "GrpcWindowChannel";

    // `client`: the window's client of the main window's event service. `styleCategories`: this
    // window's art-fusion style categories, which every answer of getMixStyleList replaces; null
    // where the window keeps none.
    explicit GrpcWindowChannel(std::shared_ptr<PsEvent> client, std::shared_ptr<IArtStyleCategories> styleCategories = nullptr);
    ~GrpcWindowChannel() override;

    // Whether the main window runs a generation; false without an answer.
    QCoro::Task<bool> checkAIIsGenerating();
    // Passes a usage event on; not awaited, lost when the main window does not answer.
    void sendAliLog(const QString &event, const QString &value);
    // The same, complete once the main window answered (or did not): for a window about to close.
    QCoro::Task<> deliverAliLog(QString event, QString value);
    // The id as decimal text when the main window agrees to the close, else empty.
    QCoro::Task<QString> closeSubWindowWindowId(int windowId) override;
    // The main window's style categories, which also replace this window's; empty without an
    // answer, leaving this window's as they are.
    QCoro::Task<QList<MixType>> getMixStyleList();
    // The main window's common request parameters; an empty map without an answer.
    QCoro::Task<Json> getCommonParams() override;
    QCoro::Task<QList<PromptTypeItem>> getPromptTypeList();
    // text_to_pic without an answer; repaint for a name no operation has.
    QCoro::Task<AIOperateKey> getCurrentAIOperate();
    // The two questions of a tool window's start-up; each has an answer by the start-up deadline.
    // The built-in CDN base without an answer.
    QCoro::Task<QString> getQiniuDomain();
    // Empty without an answer.
    QCoro::Task<QString> getPrivateHost();
    // How long the start-up questions wait for the main window. Long enough for a main window
    // busy with a heavy step (it answers once its UI thread is free again); a hung one does not
    // hold the questions for ever.
    static constexpr int defaultStartupDeadlineMs = 10000;
    void setStartupDeadline(int ms) { m_startupDeadlineMs = ms; }
    // True once the main window took the entry.
    QCoro::Task<bool> saveSubWindowPrompt(HistoryListItem item);

private:
    // A copy: the client stays alive while a request awaits it, even should the channel go.
    std::shared_ptr<PsEvent> client() const { return m_client; }
    // The decoded JSON of the reply, or nothing without one. Throws when a reply is not JSON.
    QCoro::Task<std::optional<Json>> askJson(QString name);

    std::shared_ptr<PsEvent> m_client;
    std::shared_ptr<IArtStyleCategories> m_styleCategories;
    int m_startupDeadlineMs = defaultStartupDeadlineMs;
};
