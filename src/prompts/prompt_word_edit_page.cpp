/*
 * Builds the logic object first and then the view that draws it, and takes them down in the
 * opposite order.
 */
#include "prompts/prompt_word_edit_page.h"

#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"
#include "prompts/prompt_word_edit_view.h"

#include <QVBoxLayout>

PromptWordEditPage::PromptWordEditPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                                       PromptWordEditBloc::Collaborators collaborators,
                                       PromptHistoryTab::PanelMaker historyPanel, QWidget *parent)
    : QWidget(parent)
{
    // Copied before the move below empties `collaborators`; the view needs it too.
    std::shared_ptr<I18N> texts = collaborators.texts;
    m_bloc = std::make_unique<PromptWordEditBloc>(
        route, controller ? std::make_shared<FleetWindowHandle>(controller) : nullptr, std::move(collaborators));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PromptWordEditView(*m_bloc, std::move(controller), std::move(texts), std::move(historyPanel), this);
    layout->addWidget(m_view);
    m_bloc->add(PromptWordEditInitEvent{});
}

PromptWordEditPage::~PromptWordEditPage()
{
    // Left to QWidget, the view would be deleted after m_bloc, to which it holds a reference.
    delete m_view;
    m_bloc->close();
}

#include "moc_prompt_word_edit_page.cpp"
