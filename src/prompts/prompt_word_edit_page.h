#pragma once

#include "prompts/prompt_history_tab.h"
#include "prompts/prompt_word_edit_bloc.h"

#include <QWidget>

#include <memory>

class PromptWordEditView;
class WindowController;

// The prompt words window's page, as the window table builds it: its logic object, started at
// once, and its screen.
class PromptWordEditPage : public QWidget {
    Q_OBJECT
public:
    // `historyPanel` makes the history tab's panel (its rows and pager); none leaves its place empty.
    PromptWordEditPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                       PromptWordEditBloc::Collaborators collaborators, PromptHistoryTab::PanelMaker historyPanel = {},
                       QWidget *parent = nullptr);
    ~PromptWordEditPage() override;

    PromptWordEditBloc &bloc() const { return *m_bloc; }
    PromptWordEditView *view() const { return m_view; }

private:
    std::unique_ptr<PromptWordEditBloc> m_bloc;
    PromptWordEditView *m_view;
};
