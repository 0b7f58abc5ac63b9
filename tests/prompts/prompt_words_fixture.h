#pragma once

#include "model/prompt_manager.h"
#include "net/net_fixture.h"
#include "prompts/i_prompt_window_link.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "support/recording_window_controller.h"

#include <QWidget>

#include <memory>
#include <vector>

class I18N;
class PromptWordEditPage;
class UIX;

// What the prompt words window asked of the other windows, and the categories the main window
// answers with.
class RecordingPromptLink : public IPromptWindowLink {
public:
    struct Call {
        int windowId;
        QString method;
        Json args;
    };

    QCoro::Task<QList<PromptTypeItem>> getPromptTypeList() override;
    void sendAliLog(const QString &event, const QString &value) override;
    void callWindow(int windowId, const QString &method, const Json &args) override;

    QList<PromptTypeItem> categories;
    int categoryRequests = 0;
    std::vector<std::pair<QString, QString>> usageEvents;
    std::vector<Call> calls;
};

// The prompt words window against the loopback backend: its logic with the real prompt requests,
// the packaged texts, a shown window for its toasts, the prompt history in the test's data
// folder, a recorded clipboard and a virtual clock. The backend's library starts with one
// category "人物" of two sub-categories: 11 "表情" (words 1101...) and 12 "发型" (no words).
class PromptWordsTest : public NetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static QList<Json> words(qint64 subCategory, int count, const QString &stem = QStringLiteral("word"));
    static Json launch(bool isNegative, int openFrom, const QList<PromptWordListItem> &words = {},
                       const QList<PromptWordListItem> &negativeWords = {});
    static PromptWordListItem word(qint64 id, const QString &key, const QString &name = {}, int level = 0);

    PromptWordEditBloc::Collaborators collaborators();
    // The logic alone, started; answers once it is INITED.
    std::unique_ptr<PromptWordEditBloc> startBloc(const Json &args = nullptr);
    // The page in a window of the prompt words window's size, started and shown.
    std::unique_ptr<PromptWordEditPage> openPage(const Json &args = nullptr);

    // Runs the loop until `done`; false when it did not come true in time.
    bool until(const std::function<bool()> &done, int timeoutMs = 8000);
    // A tap after the tap guard of the previous one has passed.
    void tap(QWidget *widget, QPoint at = {});
    QString toastText() const;
    std::vector<QString> requestedPages(const QString &endpoint, const QString &key = QStringLiteral("page")) const;

    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<RecordingPromptLink> link = std::make_shared<RecordingPromptLink>();
    std::shared_ptr<RecordingWindowController> windowController = std::make_shared<RecordingWindowController>(50);
    std::unique_ptr<PromptManager> history;
    QStringList copied;
};
