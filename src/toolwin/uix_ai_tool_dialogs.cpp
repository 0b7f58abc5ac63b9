/*
 * Passes an AI tool's notices on to the toast and tip dialog services, and tracks the one cancel
 * question it has open. Both services are used without a null test, so they must be given.
 */
#include "toolwin/uix_ai_tool_dialogs.h"

#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/window/tool_bar.h"

UixAIToolDialogs::UixAIToolDialogs(std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> tips)
    : m_uix(std::move(uix))
    , m_tips(std::move(tips))
{
}

void UixAIToolDialogs::toast(const QString &text)
{
    m_uix->showToast(text);
}

void UixAIToolDialogs::centerToast(const QString &text)
{
    m_uix->showCenterToast(text);
}

void UixAIToolDialogs::showAIFailDialog()
{
    m_tips->showAIFailTipDialog();
}

void UixAIToolDialogs::showNoControlNetDialog()
{
    m_tips->showNoControlNetTipDialog();
}

void UixAIToolDialogs::showUploadFailDialog()
{
    m_tips->showUploadFailTipDialog();
}

QCoro::Task<bool> UixAIToolDialogs::askCancelGeneration()
{
    // Only one question stands at a time: a second request gets false at once. A question that is
    // closed but not yet deleted does not block a new one.
    if (m_question && !m_question->isClosed())
        co_return false;
    // The question is kept as it opens, before the first wait.
    auto asking = ToolBar::askCancelGeneration(m_tips, [this](DialogOverlay *question) { m_question = question; });
    co_return co_await asking;
}

void UixAIToolDialogs::dismissCancelQuestion()
{
    // The QPointer turns null when the overlay is deleted, so a late call does nothing.
    if (m_question)
        m_question->dismiss();
}
