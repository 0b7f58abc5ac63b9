#pragma once

#include "core/base_bloc.h"
#include "prompts/prompt_history_events.h"
#include "prompts/prompt_history_state.h"

#include <functional>

class PromptManager;

// The logic of the history tab: pages of five entries of the prompt history, newest first, or of
// the entries matching the window's history search; renaming (a forbidden name is stored empty),
// deleting one entry or a selection after a confirmation. Every page shown is read from the file
// again, and every change goes through the store's locked reload-change-save, so entries the main
// window adds meanwhile are kept.
class PromptHistoryBloc : public BaseBloc<PromptHistoryState> {
public:
    static constexpr const char *forbiddenNameText = "检测到违禁词";
    // The longest search text taken, a prompt's own limit: a longer text (a paste of megabytes)
    // finds nothing a prompt could hold, yet would hold the window up while every entry and tile
    // is searched for it.
    static constexpr int maxSearchLength = 700;

    struct Collaborators {
        // The window's prompt history; it outlives the panel.
        PromptManager *history = nullptr;
        // Makes the forbidden-word list ready; none: nothing to wait for.
        std::function<QCoro::Task<>()> loadForbiddenWords;
        // Whether a name is on the forbidden-word list as one whole entry.
        std::function<bool(const QString &)> isForbidden;
        std::function<void(const QString &)> showToast;
        // Ask the user; the action runs only on confirmation.
        std::function<void(std::function<void()>)> confirmDelete;
        std::function<void(std::function<void()>)> confirmBatchDelete;
    };

    PromptHistoryBloc(const RouteSettings &route, Collaborators collaborators);
    ~PromptHistoryBloc() override;

    void refresh() override;

    // The number of entries the panel counts: the hits while searching, else the whole history.
    int shownCount() const;

private:
    QCoro::Task<> init();
    void search(const QString &text);
    void pageChange(int page);
    void deletePrompt(const QString &time);
    void modifyName(const QString &time, QString name);
    void selectAll();
    void singleSelect(const QString &time, bool select);
    void batchDelete(const QList<HistoryListItem> &items);
    // After a deletion: the current page again, or the page before when this one is gone.
    void showAfterDeletion();
    QList<HistoryListItem> hits() const;
    void watchInput(FocusNode &focus);

    Collaborators m_c;
};
