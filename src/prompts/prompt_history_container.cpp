#include "prompts/prompt_history_container.h"

#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_history_view.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "ui/dialogs/tip_dialog_widgets.h"

#include <QVBoxLayout>

PromptHistoryContainer::PromptHistoryContainer(PromptWordEditBloc &window, Services services, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_services(std::move(services))
{
    // The tab's columns keep their shares of the width whatever the batch bar holds.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_window, &BlocBase::stateChanged, this, &PromptHistoryContainer::follow);
    follow();
}

PromptHistoryContainer::~PromptHistoryContainer()
{
    delete m_view;
    if (m_bloc)
        m_bloc->close();
}

PromptHistoryView *PromptHistoryContainer::view() const
{
    return m_view;
}

void PromptHistoryContainer::follow()
{
    const bool historyTab = m_window.state().tagIndex == 1;
    if (historyTab == bool(m_bloc))
        return;
    if (!historyTab) {
        delete m_view;
        m_bloc->close();
        m_bloc.reset();
        return;
    }
    PromptHistoryBloc::Collaborators with;
    with.history = m_services.history;
    with.loadForbiddenWords = m_services.loadForbiddenWords;
    with.isForbidden = m_services.isForbidden;
    with.showToast = m_services.showToast;
    if (const std::shared_ptr<TipDialogWidgets> dialogs = m_services.dialogs) {
        with.confirmDelete = [dialogs](std::function<void()> confirmed) { dialogs->showDelHistoryDialog(std::move(confirmed)); };
        with.confirmBatchDelete = [dialogs](std::function<void()> confirmed) {
            dialogs->showBatchDeleteDialog(std::move(confirmed));
        };
    }
    m_bloc = std::make_unique<PromptHistoryBloc>(m_window.state().routeSettings.value_or(RouteSettings{}), std::move(with));
    PromptHistoryItem::Context rows;
    rows.texts = m_services.texts;
    rows.history = m_services.history;
    rows.showToast = m_services.showToast;
    m_view = new PromptHistoryView(*m_bloc, std::move(rows));
    layout()->addWidget(m_view);
    m_bloc->add(PromptHistoryInitEvent{});
}

#include "moc_prompt_history_container.cpp"
