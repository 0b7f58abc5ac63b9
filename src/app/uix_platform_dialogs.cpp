/*
 * Shows a two-button dialog and turns the way it closes into a DialogChoice. The button callbacks
 * write to a shared variable, which the coroutine reads once the dialog has closed.
 */
#include "app/uix_platform_dialogs.h"

#include "model/common_dialog_entity.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QPointer>

UixPlatformDialogs::UixPlatformDialogs(std::function<std::shared_ptr<UIX>()> uix, std::function<DialogTexts()> texts)
    : m_uix(std::move(uix))
    , m_texts(std::move(texts))
{
}

QCoro::Task<DialogChoice> UixPlatformDialogs::showQuitDialog(LangKey title, LangKey text, LangKey leftButton,
                                                             LangKey rightButton)
{
    // Without a supplier or a service there is nowhere to show the question, and the caller gets
    // the same answer as for a dialog closed without a choice.
    const std::shared_ptr<UIX> uix = m_uix ? m_uix() : nullptr;
    if (!uix)
        co_return DialogChoice::Dismissed;
    const DialogTexts texts = m_texts ? m_texts() : DialogTexts{};
    // Starts as Dismissed, so closing without a button needs no callback. It is shared because the
    // callbacks live in the dialog, apart from this coroutine's frame.
    auto choice = std::make_shared<DialogChoice>(DialogChoice::Dismissed);
    CommonDialogEntity entity =
        CommonDialogEntity::build()
            .setLeftButton(texts.of(leftButton), [choice] { *choice = DialogChoice::Left; })
            .setRightButton(texts.of(rightButton), [choice] { *choice = DialogChoice::Right; });
    entity.setTitle(texts.of(title));
    entity.desc = texts.of(text);
    QPointer<DialogOverlay> dialog =
        uix->showDialog(new CommonCenterDialog(std::move(entity), texts, TipDialogWidgets::closeTopOf(uix)));
    if (!dialog)
        co_return DialogChoice::Dismissed;
    auto closing = dialog->untilClosed();
    co_await closing;
    co_return *choice;
}
